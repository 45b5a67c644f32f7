#include "platform/endrequests.h"
#include "platform/startupprobe.h"
#include "updater/Form3.h"
#include "updater/diskqueue.h"
#include "updater/forms.h"
#include "updater/webupdate.h"

int main(int argc, char** argv) {
    using namespace ovalis::updater;
    // Once the run is over (the window gone), what the updater handed the
    // program folder's disk (the removal of an installer given up, the log's
    // last lines) is still done if the disk answers, and the process ends
    // then (or at a further request, which ends it with its signal).
    const DiskQueue::WaitAtEnd disksFinished;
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
