#include "platform/laterboxes.h"

#include <QCoreApplication>

#include <exception>

namespace ovalis {

namespace {

// An error out of the event loop would end the program: the handler stops there, the boxes after it still
// come.
template <class Step> void guarded(const Step& step) {
    try {
        step();
    } catch (const std::exception& error) {
        qWarning("A box's handler stopped on an error: %s", error.what());
    } catch (...) {
        qWarning("A box's handler stopped on an error");
    }
}

} // namespace

void LaterBoxes::add(Box box) {
    std::deque<Box>& boxes = m_waiting->boxes;
    if (!box.sameAs.isEmpty()) {
        for (Box& waiting : boxes) {
            if (waiting.sameAs != box.sameAs) continue;
            for (auto& answer : box.answers)
                waiting.answers.push_back(std::move(answer));
            return;
        }
    }
    boxes.push_back(std::move(box));
    if (m_waiting->posted || m_waiting->showing) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return showAll(m_waiting); // no event loop to wait for
    m_waiting->posted = true;
    QMetaObject::invokeMethod(
        app,
        [weak = std::weak_ptr<Waiting>(m_waiting)] {
            const std::shared_ptr<Waiting> waiting = weak.lock();
            if (!waiting) return;
            waiting->posted = false;
            showAll(waiting);
        },
        Qt::QueuedConnection);
}

void LaterBoxes::showAll(const std::shared_ptr<Waiting>& waiting) {
    if (waiting->showing) return;
    waiting->showing = true;
    while (!waiting->boxes.empty()) {
        // Off the queue before it shows: one asked for while it is up waits behind it, not in it.
        const Box box = std::move(waiting->boxes.front());
        waiting->boxes.pop_front();
        int answer = 0;
        guarded([&] { answer = box.show(); });
        for (const auto& then : box.answers)
            if (then) guarded([&] { then(answer); });
    }
    waiting->showing = false;
}

} // namespace ovalis
