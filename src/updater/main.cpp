#include "platform/endrequests.h"
#include "platform/startupprobe.h"
#include "updater/Form3.h"
#include "updater/forms.h"
#include "updater/webupdate.h"

int main(int argc, char** argv) {
    using namespace ovalis::updater;
    return ovalis::runProgram(argc, argv, programTitle(), programExeName(), [](ovalis::Program& program) {
        // Asked to end from outside, the updater gives up a download at
        // once (nothing of it is kept) and closes as its Close button does,
        // pressed during the download or after.
        const auto window = [&program] {
            return qobject_cast<Form3*>(program.registry().find(QStringLiteral("Form3")));
        };
        program.setEndRequestPath({[window] {
                                       Form3* form = window();
                                       if (form && form->ctlWebUpdate->running()) form->cmdcancel_Click();
                                   },
                                   [&program, window] {
                                       if (Form3* form = window())
                                           form->cmdcancel_Click();
                                       else
                                           ovalis::EndRequests::closeEveryWindow(program);
                                   }});
        // Tests end the updater from outside while the box its Update Now opens is up.
        ovalis::installStartupProbe(QStringLiteral("Form3"), {{"Form3.cmddownload", [&program] {
                                                                   forms(program).Form3().cmddownload_Click();
                                                               }}});
        forms(program).Form3().Show();
    });
}
