#include "app/forms.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/programicon.h"
#include "app/programinfo.h"
#include "platform/endrequests.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

// With OVALIS_STARTUP_PROBE set, the program says "shown" once the main
// window is up with every hidden window loaded, and ends: the start-up
// benchmark times a start this way. With the value "stay" it goes on
// running, for tests that then end it from outside, and says "message box"
// each time a message box opens, so they can count what the user met.
// Nothing else changes.
class StartupProbe : public QObject {
public:
    StartupProbe(bool stay, QObject* parent) : QObject(parent), m_stay(stay) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous() && m_stay &&
            qobject_cast<QMessageBox*>(watched)) {
            std::printf("message box\n");
            std::fflush(stdout);
        }
        if (event->type() == QEvent::Show && qobject_cast<ovalis::frmmain*>(watched) && !m_said) {
            m_said = true;
            std::printf("shown\n");
            std::fflush(stdout);
            if (!m_stay) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
        }
        return false;
    }

private:
    bool m_stay;
    bool m_said = false;
};

} // namespace

int main(int argc, char** argv) {
    return ovalis::runProgram(
        argc, argv, ovalis::mainProgramTitle(), ovalis::mainProgramExeName(), [](ovalis::Program& program) {
            if (qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE"))
                qApp->installEventFilter(new StartupProbe(qgetenv("OVALIS_STARTUP_PROBE") == "stay", qApp));
            // A kill, Ctrl+C, a closed terminal or the session's end
            // leave through the exit routine, which stores the run; what it
            // could not store it says, for a while only.
            new ovalis::EndRequests(
                [&program] {
                    ovalis::Forms f(program);
                    if (f.isLoaded(QStringLiteral("frmmain")))
                        f.frmmain().endOnRequest();
                    else
                        QCoreApplication::exit(0);
                },
                qApp);
            qApp->setWindowIcon(ovalis::programIcon());
            // The system check is where the process starts.
            ovalis::forms(program).frmLauncher();
        });
}
