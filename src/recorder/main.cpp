#include "platform/endrequests.h"
#include "platform/startupprobe.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"
#include "recorder/recordingwriter.h"

int main(int argc, char** argv) {
    using namespace ovalis::recorder;
    // Once the run is over (the window gone, the settings stored), a
    // recording whose disk stalled is still being written: its file gets its
    // header if the disk answers again, and the process ends then (or at a
    // further request past the close's time, which ends it with its signal).
    const RecordingWriter::WaitAtEnd recordingsFinished;
    return ovalis::runProgram(argc, argv, programTitle(), programExeName(), [](ovalis::Program& program) {
        // Asked to end from outside, the recorder closes as its own close
        // button closes it: a recording under way is finished, so its file's
        // header agrees with its data, and the settings are stored. Its
        // wind-down is its normal time, not a hung close.
        program.setEndRequestPath({{},
                                   [&program] {
                                       if (auto* window = qobject_cast<FRMMAIN*>(
                                               program.registry().find(QStringLiteral("FRMMAIN"))))
                                           window->closeOnEndRequest();
                                       else
                                           ovalis::EndRequests::closeEveryWindow(program);
                                   },
                                   std::chrono::milliseconds(FRMMAIN::kCloseWaitMs)});
        // Tests end the recorder from outside with a recording under way.
        ovalis::installStartupProbe(
            QStringLiteral("FRMMAIN"),
            {{"FRMMAIN.cmdrecord", [&program] { forms(program).FRMMAIN().cmdrecord_Click(); }},
             {"FRMMAIN.cmdstop", [&program] { forms(program).FRMMAIN().cmdstop_Click(); }}});
        forms(program).FRMMAIN().Show();
    });
}
