#include "app/forms.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/programicon.h"
#include "app/programinfo.h"
#include "appearance/frmDemo.h"
#include "platform/endrequests.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// With OVALIS_STARTUP_PROBE set, the program says "shown" once the main
// window is up with every hidden window loaded, and ends: the start-up
// benchmark times a start this way. With the value "stay" it goes on
// running, for tests that then end it from outside, and says "message box"
// each time a message box opens, so they can count what the user met.
// With OVALIS_STARTUP_PROBE_CLICK naming one of the buttons below as well,
// that button is clicked once the main window is up, from the event loop, as
// the user would: tests end the program from outside while the box it opens
// is up. Each box's place on the screen follows its line ("box at
// 420x180+302+210"), so they can see it fits.
// Nothing else changes.
std::function<void()> probeClick(ovalis::Program& program, const QByteArray& name) {
    using ovalis::Forms;
    static const std::pair<const char*, void (*)(Forms&)> kButtons[] = {
        {"frmmain.chameleonButton15", [](Forms& f) { f.frmmain().chameleonButton15.onClick(); }},
        {"frmmain.chameleonButton7", [](Forms& f) { f.frmmain().chameleonButton7.onClick(); }},
        {"frmDemo.xpbs2", [](Forms& f) { f.frmDemo().xpbs2.onClick(); }},
    };
    for (const auto& button : kButtons)
        if (name == button.first)
            return [&program, click = button.second] {
                Forms f(program);
                click(f);
            };
    return {};
}

class StartupProbe : public QObject {
public:
    StartupProbe(bool stay, std::function<void()> click, QObject* parent)
        : QObject(parent), m_stay(stay), m_click(std::move(click)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous() && m_stay &&
            qobject_cast<QMessageBox*>(watched)) {
            std::printf("message box\n");
            std::fflush(stdout);
            // Once the box has taken its size and place.
            auto* box = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, box, [box] {
                const QRect place = box->frameGeometry();
                std::printf("box at %dx%d%+d%+d\n", place.width(), place.height(), place.x(), place.y());
                std::fflush(stdout);
            });
        }
        if (event->type() == QEvent::Show && qobject_cast<ovalis::frmmain*>(watched) && !m_said) {
            m_said = true;
            std::printf("shown\n");
            std::fflush(stdout);
            if (!m_stay) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
            if (m_stay && m_click) QTimer::singleShot(0, qApp, m_click);
        }
        return false;
    }

private:
    bool m_stay;
    std::function<void()> m_click;
    bool m_said = false;
};

} // namespace

int main(int argc, char** argv) {
    return ovalis::runProgram(
        argc, argv, ovalis::mainProgramTitle(), ovalis::mainProgramExeName(), [](ovalis::Program& program) {
            if (qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE"))
                qApp->installEventFilter(
                    new StartupProbe(qgetenv("OVALIS_STARTUP_PROBE") == "stay",
                                     probeClick(program, qgetenv("OVALIS_STARTUP_PROBE_CLICK")), qApp));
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
