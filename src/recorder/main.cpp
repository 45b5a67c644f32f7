#include "platform/endrequests.h"
#include "platform/startupprobe.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"
#include "recorder/recordingwriter.h"

int main(int argc, char** argv) {
    using namespace ovalis::recorder;
    const int status =
        ovalis::runProgram(argc, argv, programTitle(), programExeName(), [](ovalis::Program& program) {
            // Asked to end from outside, the recorder closes as its own close
            // button closes it: a recording under way is finished, so its file's
            // header agrees with its data, and the settings are stored.
            program.setEndRequestPath(
                {{}, [&program] {
                     if (auto* window =
                             qobject_cast<FRMMAIN*>(program.registry().find(QStringLiteral("FRMMAIN")))) {
                         // Gone from sight at once: the close's wind-down
                         // and a recording's finish need no window.
                         if (ovalis::Form* browser = program.registry().find(QStringLiteral("frmDRIVE")))
                             browser->hide();
                         window->hide();
                         window->chameleonButton1_Click();
                     } else
                         ovalis::EndRequests::closeEveryWindow(program);
                 }});
            // Tests end the recorder from outside with a recording under way,
            // and stop and record again.
            ovalis::installStartupProbe(
                QStringLiteral("FRMMAIN"),
                {{"FRMMAIN.cmdrecord", [&program] { forms(program).FRMMAIN().cmdrecord_Click(); }},
                 {"FRMMAIN.cmdstop", [&program] { forms(program).FRMMAIN().cmdstop_Click(); }}});
            forms(program).FRMMAIN().Show();
        });
    // The window has gone and the settings are stored. A recording whose disk
    // stalled is still being written: its file gets its header if the disk
    // answers again, and the process ends then (or at a further request,
    // which now takes its usual effect).
    RecordingWriter::waitForAllFinished();
    return status;
}
