#include "app/forms.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/programicon.h"
#include "app/programinfo.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

// With OVALIS_STARTUP_PROBE set, the program says "shown" once the main
// window is up with every hidden window loaded, and ends: the start-up
// benchmark times a start this way. Nothing else changes.
class StartupProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<ovalis::frmmain*>(watched)) {
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    return ovalis::runProgram(argc, argv, ovalis::mainProgramTitle(), ovalis::mainProgramExeName(),
                              [](ovalis::Program& program) {
                                  if (qEnvironmentVariableIsSet("OVALIS_STARTUP_PROBE"))
                                      qApp->installEventFilter(new StartupProbe);
                                  qApp->setWindowIcon(ovalis::programIcon());
                                  // The system check is where the process starts.
                                  ovalis::forms(program).frmLauncher();
                              });
}
