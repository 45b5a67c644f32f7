#include "app/forms.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/programicon.h"
#include "app/programinfo.h"
#include "appearance/frmDemo.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "platform/endrequests.h"
#include "platform/startupprobe.h"

#include <QApplication>

int main(int argc, char** argv) {
    return ovalis::runProgram(
        argc, argv, ovalis::mainProgramTitle(), ovalis::mainProgramExeName(), [](ovalis::Program& program) {
            // The start-up benchmark times a start to the main window; tests
            // end the program from outside while the box one of these
            // buttons opens is up, or the scenario load one starts waits.
            using ovalis::Forms;
            ovalis::installStartupProbe(
                QStringLiteral("frmmain"),
                {{"frmmain.chameleonButton15",
                  [&program] { Forms(program).frmmain().chameleonButton15.onClick(); }},
                 {"frmmain.chameleonButton7",
                  [&program] { Forms(program).frmmain().chameleonButton7.onClick(); }},
                 {"frmDemo.xpbs2", [&program] { Forms(program).frmDemo().xpbs2.onClick(); }},
                 {"frmmain.xpbs25", [&program] { Forms(program).frmmain().xpbs25.onClick(); }},
                 {"frmmain.xpbs200", [&program] { Forms(program).frmmain().xpbs200.onClick(); }},
                 {"frmmain.xpbs24", [&program] { Forms(program).frmmain().xpbs24.onClick(); }},
                 {"frmmain.chameleonButton14",
                  [&program] { Forms(program).frmmain().chameleonButton14.onClick(); }},
                 {"frmmain.chameleonButton2",
                  [&program] { Forms(program).frmmain().chameleonButton2.onClick(); }},
                 {"frmmain.chameleonButton9",
                  [&program] { Forms(program).frmmain().chameleonButton9.onClick(); }},
                 {"frmmain.xpbs15", [&program] { Forms(program).frmmain().xpbs15.onClick(); }},
                 {"frmbackcustom.chameleonButton39",
                  [&program] { Forms(program).frmbackcustom().chameleonButton39_Click(); }},
                 {"Form2.chameleonButton7",
                  [&program] { Forms(program).Form2().chameleonButton7.onClick(); }}});
            // A kill, Ctrl+C, a closed terminal or the session's end
            // leave through the exit routine, which stores the run; what it
            // could not store it says, for a while only: its message's limit
            // is the time it normally runs.
            program.setEndRequestPath({{},
                                       [&program] {
                                           ovalis::Forms f(program);
                                           if (f.isLoaded(QStringLiteral("frmmain")))
                                               f.frmmain().endOnRequest();
                                           else
                                               ovalis::EndRequests::closeEveryWindow(program);
                                       },
                                       ovalis::frmmain::kUnsavedMessageTimeout});
            qApp->setWindowIcon(ovalis::programIcon());
            // The system check is where the process starts.
            ovalis::forms(program).frmLauncher();
        });
}
