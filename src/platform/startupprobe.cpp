#include "platform/startupprobe.h"

#include "platform/form.h"
#include "platform/screenarea.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace ovalis {

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class StartupProbe : public QObject {
public:
    StartupProbe(QString firstWindow, bool stay, std::function<void()> click, QString file, QObject* parent)
        : QObject(parent), m_firstWindow(std::move(firstWindow)), m_stay(stay), m_click(std::move(click)),
          m_file(std::move(file)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (m_stay && !event->spontaneous() && qobject_cast<QMessageBox*>(watched)) {
            say("message box");
            // Once the box has taken its size and place.
            auto* box = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, box, [box] {
                const QRect place = box->frameGeometry();
                std::printf("box at %dx%d%+d%+d\n", place.width(), place.height(), place.x(), place.y());
                std::fflush(stdout);
            });
        }
        if (!m_file.isEmpty() && !event->spontaneous())
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                const QPointer<QFileDialog> shown(dialog);
                QTimer::singleShot(0, dialog, [shown, file = m_file] {
                    if (!shown) return;
                    shown->selectFile(file);
                    QMetaObject::invokeMethod(shown, "accept");
                });
            }
        auto* form = qobject_cast<Form*>(watched);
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
            if (!m_stay) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
            if (m_stay && m_click) QTimer::singleShot(0, qApp, m_click);
        }
        return false;
    }

private:
    QString m_firstWindow;
    bool m_stay;
    std::function<void()> m_click;
    QString m_file;
    bool m_said = false;
};

} // namespace

void sayRunning() {
    if (qgetenv("OVALIS_STARTUP_PROBE") == "stay") say("running");
}

void installStartupProbe(const QString& firstWindow, std::vector<ProbeButton> buttons) {
    if (!qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE")) return;
    const QByteArray clickName = qgetenv("OVALIS_STARTUP_PROBE_CLICK");
    std::function<void()> click;
    for (ProbeButton& button : buttons)
        if (button.name == clickName) click = std::move(button.click);
    qApp->installEventFilter(new StartupProbe(firstWindow, qgetenv("OVALIS_STARTUP_PROBE") == "stay",
                                              std::move(click),
                                              qEnvironmentVariable("OVALIS_STARTUP_PROBE_FILE"), qApp));
}

} // namespace ovalis
