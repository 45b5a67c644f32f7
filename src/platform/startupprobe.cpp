/*
 * With OVALIS_STARTUP_PROBE set, prints what the program's windows and boxes do as lines on
 * standard output and, on request, plays the user. installStartupProbe reads the environment and
 * puts an event filter on the application; show and hide events passing through it become the
 * lines, and presses and clicks follow from the event loop. With "stay", a notifier on standard
 * input takes in clicks, closes and answers, and hands an answer to the filter through a string
 * both share. The install has to come after the application object exists and before the first
 * window shows, or "shown" is missed.
 */
#include "platform/startupprobe.h"

#include "platform/filebox.h"
#include "platform/form.h"
#include "platform/screenarea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace ovalis {

namespace {

void say(const char* line) {
    // Standard output into a pipe is buffered in blocks: without the flush a waiting reader would
    // not see the line in time.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The probe stays: the program goes on running once its first window is up.
bool probeStays() {
    return qgetenv("OVALIS_STARTUP_PROBE") == "stay";
}

class StartupProbe : public QObject {
public:
    StartupProbe(QString firstWindow, bool stay, std::function<void()> click, QString file,
                 std::shared_ptr<QString> answer, QObject* parent)
        : QObject(parent), m_firstWindow(std::move(firstWindow)), m_stay(stay), m_click(std::move(click)),
          m_file(std::move(file)), m_answer(std::move(answer)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Spontaneous events come from the window system, a minimised window for example; only
        // what the program hides itself is said.
        if (event->type() == QEvent::Hide && m_stay && !event->spontaneous()) {
            auto* form = qobject_cast<Form*>(watched);
            if (form && form->isWindow())
                say(qPrintable(QStringLiteral("window %1 hidden").arg(form->formName())));
        }
        if (event->type() == QEvent::Hide && m_stay && !event->spontaneous() &&
            qobject_cast<FileBox*>(watched))
            say("file box closed");
        if (event->type() != QEvent::Show) return false;
        if (m_stay && !event->spontaneous() && qobject_cast<FileBox*>(watched)) say("file box");
        if (m_stay && !event->spontaneous() && qobject_cast<QMessageBox*>(watched)) {
            say("message box");
            sayBox(*static_cast<QMessageBox*>(watched));
            // Once the box has taken its size and place.
            auto* box = static_cast<QWidget*>(watched);
            // With the box as context the call is dropped if the box is destroyed first, so the
            // plain pointer is enough.
            QTimer::singleShot(0, box, [box] {
                const QRect place = box->frameGeometry();
                std::printf("box at %dx%d%+d%+d\n", place.width(), place.height(), place.x(), place.y());
                std::fflush(stdout);
            });
            // The exchange empties the shared string, so one answer serves one box and the next
            // box stays open unless another answer came.
            if (!m_answer->isEmpty()) answer(box, std::exchange(*m_answer, QString()));
        }
        if (!m_file.isEmpty() && !event->spontaneous())
            if (auto* box = qobject_cast<FileBox*>(watched)) {
                // As the user would: the path typed into the name, then Return.
                const QPointer<FileBox> shown(box);
                QTimer::singleShot(0, box, [shown, file = m_file] {
                    if (!shown) return;
                    auto* name = shown->findChild<QLineEdit*>(QStringLiteral("name"));
                    if (!name) return;
                    name->setFocus();
                    name->setText(file);
                    // sendEvent delivers before it returns, so the event can live on the stack;
                    // the press may close the box, and nothing touches it afterwards.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(name, &press);
                });
            }
        auto* form = qobject_cast<Form*>(watched);
        // Unlike the box lines, this one needs neither "stay" nor a show that came from the
        // program.
        if (form && form->isWindow())
            // Once the window has taken its place, frame included.
            QTimer::singleShot(0, form, [form] {
                const QRect place = frameOf(*form);
                std::printf("window %s %dx%d%+d%+d\n", qPrintable(form->formName()), place.width(),
                            place.height(), place.x(), place.y());
                std::fflush(stdout);
            });
        if (form && !m_said && form->formName() == m_firstWindow) {
            m_said = true;
            say("shown");
            // Posted because exit() does nothing while the event loop is not yet running, as when
            // the first window is shown before exec().
            if (!m_stay) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
            if (m_stay && m_click) QTimer::singleShot(0, qApp, m_click);
        }
        return false;
    }

private:
    // What the box says, on one line, after its icon: "box warning: The
    // update failed. / Failed: ...".
    static void sayBox(const QMessageBox& box) {
        const char* icon = QMetaEnum::fromType<QMessageBox::Icon>().valueToKey(box.icon());
        // Blank lines are dropped and the others joined, so a text of several lines still makes
        // one line of output.
        const QString text = box.text().split(u'\n', Qt::SkipEmptyParts).join(QStringLiteral(" / "));
        say(qPrintable(QStringLiteral("box %1: %2").arg(QString::fromLatin1(icon).toLower(), text)));
    }

    // Presses the box's button that reads `text` (its shortcut mark aside),
    // from the event loop once the box is up, as the user would.
    static void answer(QWidget* box, const QString& text) {
        const QPointer<QMessageBox> shown(static_cast<QMessageBox*>(box));
        QTimer::singleShot(0, box, [shown, text] {
            if (!shown) return;
            // "&Yes" matches "yes". The return leaves the loop right after the click, which may
            // close the box; with no match nothing is pressed and the answer is spent all the
            // same.
            for (QAbstractButton* button : shown->buttons())
                if (button->text().remove(u'&').compare(text, Qt::CaseInsensitive) == 0)
                    return button->click();
        });
    }

    QString m_firstWindow;
    bool m_stay;
    std::function<void()> m_click;
    QString m_file;
    // Written by the standard input handler, emptied by the filter; both run in the application's
    // thread, so it needs no lock. Empty means no answer waits.
    std::shared_ptr<QString> m_answer;
    bool m_said = false;
};

// Closes the window named as the desktop closes it (its close box, Alt+F4).
void closeWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form*>(widget); form && form->formName() == name) form->close();
}

// Clicks the buttons named on standard input, one a line, from the event
// loop, for as long as the input stays open. "answer <button>" keeps the
// button for the next message box to open.
void clickFromInput(std::map<QByteArray, std::function<void()>> buttons, std::shared_ptr<QString> answer) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    // Keeps an unfinished line between activations: "clo" in one read and "se FRMMAIN" with its
    // newline in the next still make one command.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, input, [input, pending, buttons, answer] {
        char chunk[256];
        // One read for each activation: another could block once the input is drained, and bytes
        // left over raise the notifier again.
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // At the end of the input the descriptor stays readable, so the notifier would fire
            // without pause if left on.
            input->setEnabled(false);
            return;
        }
        pending->append(chunk, qsizetype(got));
        for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
            const QByteArray name = pending->left(end).trimmed();
            pending->remove(0, end + 1);
            const auto button = buttons.find(name);
            // Posted rather than called: a click that opens a modal box would otherwise hold up
            // the remaining lines, an "answer" for that very box among them.
            if (button != buttons.end()) QTimer::singleShot(0, qApp, button->second);
            if (name.startsWith("close "))
                QTimer::singleShot(0, qApp,
                                   [window = QString::fromUtf8(name.mid(6))] { closeWindow(window); });
            // Taken at once, so a click on the same input after it finds it.
            if (name.startsWith("answer ")) *answer = QString::fromUtf8(name.mid(7));
        }
    });
}

} // namespace

void sayRunning() {
    if (probeStays()) say("running");
}

std::chrono::milliseconds probedBoxLimit(std::chrono::milliseconds limit) {
    // The environment is read once, at the first call. Zero stands for no probe limit: probe off,
    // or a value missing, unreadable or not positive.
    static const std::chrono::milliseconds probed = [] {
        if (!qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE")) return std::chrono::milliseconds::zero();
        bool ok = false;
        const qint64 ms = qEnvironmentVariable("OVALIS_STARTUP_PROBE_BOX_LIMIT").toLongLong(&ok);
        return std::chrono::milliseconds(ok && ms > 0 ? ms : 0);
    }();
    // Without this check a probe limit of zero would win the min() below. With 300 ms probed, a
    // limit of 10000 becomes 300 and one of 200 stays 200.
    if (limit <= std::chrono::milliseconds::zero() || probed <= std::chrono::milliseconds::zero()) return limit;
    return std::min(limit, probed);
}

void installStartupProbe(const QString& firstWindow, std::vector<ProbeButton> buttons) {
    if (!qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE")) return;
    const bool stay = probeStays();
    const QByteArray clickName = qgetenv("OVALIS_STARTUP_PROBE_CLICK");
    std::function<void()> click;
    std::map<QByteArray, std::function<void()>> byName;
    for (ProbeButton& button : buttons) {
        // Copied before the next line moves the function into the map; swapped, the copy would be
        // empty. Of two buttons with the same name the later one wins in both places.
        if (button.name == clickName) click = button.click;
        byName[button.name] = std::move(button.click);
    }
    auto answer = std::make_shared<QString>();
    // Without "stay" standard input is left unread.
    if (stay) clickFromInput(std::move(byName), answer);
    qApp->installEventFilter(new StartupProbe(firstWindow, stay, std::move(click),
                                              qEnvironmentVariable("OVALIS_STARTUP_PROBE_FILE"), answer,
                                              qApp));
}

void probeSay(const QString& line) {
    // Looked up once, since this may be called often; later changes to the environment go
    // unnoticed.
    static const bool staying = probeStays();
    if (staying) say(line.toUtf8().constData());
}

} // namespace ovalis
