#include "platform/laterboxes.h"

#include <QCoreApplication>

#include <algorithm>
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
    if (joined(box)) return;
    m_waiting->boxes.push_back(std::move(box));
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

void LaterBoxes::showNow(Box box) {
    if (joined(box)) return;
    const std::shared_ptr<Waiting> waiting = m_waiting; // this object may go under its own box
    showAndAnswer(*waiting, box);
}

bool LaterBoxes::joined(Box& box) {
    if (box.sameAs.isEmpty()) return false;
    const auto isSame = [&box](const Box& other) { return other.sameAs == box.sameAs; };
    Box* same = nullptr;
    const auto up =
        std::find_if(m_waiting->up.begin(), m_waiting->up.end(), [&](Box* b) { return isSame(*b); });
    if (up != m_waiting->up.end()) {
        same = *up;
    } else {
        const auto waiting = std::find_if(m_waiting->boxes.begin(), m_waiting->boxes.end(), isSame);
        if (waiting == m_waiting->boxes.end()) return false;
        same = &*waiting;
    }
    for (auto& answer : box.answers)
        same->answers.push_back(std::move(answer));
    return true;
}

void LaterBoxes::showWaiting() {
    showAll(m_waiting);
}

void LaterBoxes::showAll(const std::shared_ptr<Waiting>& waiting) {
    if (waiting->showing) return;
    waiting->showing = true;
    while (!waiting->boxes.empty()) {
        // Off the queue before it shows: one asked for while it is up joins it there, or waits behind it.
        Box box = std::move(waiting->boxes.front());
        waiting->boxes.pop_front();
        showAndAnswer(*waiting, box);
    }
    waiting->showing = false;
}

void LaterBoxes::showAndAnswer(Waiting& waiting, Box& box) {
    // Up for as long as it shows; its answers, the joined ones among them, run once it is down, so a report
    // of the same thing from one of them raises a box of its own.
    struct Up {
        std::vector<Box*>& up;
        Box* box;
        Up(std::vector<Box*>& up, Box* box) : up(up), box(box) { up.push_back(box); }
        ~Up() { std::erase(up, box); }
    };
    int answer = 0;
    {
        const Up shown(waiting.up, &box);
        guarded([&] { answer = box.show(); });
    }
    for (const auto& then : box.answers)
        if (then) guarded([&] { then(answer); });
}

} // namespace ovalis
