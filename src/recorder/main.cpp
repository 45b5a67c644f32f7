#include "platform/endrequests.h"
#include "platform/startupprobe.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"

int main(int argc, char** argv) {
    using namespace ovalis::recorder;
    return ovalis::runProgram(argc, argv, programTitle(), programExeName(), [](ovalis::Program& program) {
        // Asked to end from outside, the recorder closes as its own close
        // button closes it: a recording under way is finished, so its file's
        // header agrees with its data, and the settings are stored. Its
        // wind-down is its normal time, not a hung close.
        program.setEndRequestPath({{},
                                   [&program] {
                                       if (auto* window = qobject_cast<FRMMAIN*>(
                                               program.registry().find(QStringLiteral("FRMMAIN"))))
                                           window->chameleonButton1_Click();
                                       else
                                           ovalis::EndRequests::closeEveryWindow(program);
                                   },
                                   std::chrono::milliseconds(FRMMAIN::kCloseWaitMs)});
        // Tests end the recorder from outside with a recording under way.
        ovalis::installStartupProbe(
            QStringLiteral("FRMMAIN"),
            {{"FRMMAIN.cmdrecord", [&program] { forms(program).FRMMAIN().cmdrecord_Click(); }}});
        forms(program).FRMMAIN().Show();
    });
}
