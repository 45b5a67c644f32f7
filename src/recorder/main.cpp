#include "platform/endrequests.h"
#include "platform/settings.h"
#include "platform/startupprobe.h"
#include "recorder/FRMMAIN.h"
#include "recorder/capture.h"
#include "recorder/forms.h"
#include "recorder/recorderengine.h"
#include "recorder/recordingwriter.h"

namespace {

using std::chrono::milliseconds;
using namespace ovalis::recorder;

// What the recorder's close normally takes, each step at its longest: the
// recording's file finished (a disk that stalled is left to the writer after
// this), the capture's thread ended (a sound server that stopped answering
// is left after this), the settings stored (a few kilobytes written and
// renamed; another program holds their file no longer than the store's
// own tick waits for it), and the control's wind-down. A further request to
// end inside this time is part of the same close; one past it (and the end
// requests' grace) ends a close stuck in the kernel.
constexpr milliseconds kCloseTime = RecorderEngine::kFinishWait + StreamCapture::kCloseWait +
                                    milliseconds(ovalis::IniSettingsStore::kTickLockWaitMs) +
                                    milliseconds(FRMMAIN::kCloseWaitMs);

// The recorder's window while it is loaded.
FRMMAIN* recorderWindow(ovalis::Program& program) {
    return qobject_cast<FRMMAIN*>(program.registry().find(QStringLiteral("FRMMAIN")));
}

} // namespace

int main(int argc, char** argv) {
    // Once the run is over (the window gone, the settings stored), a
    // recording whose disk stalled is still being written: its file gets its
    // header if the disk answers again, and the process ends then (or at a
    // further request past the close's time, which ends it with its signal).
    // A recording that fails then, with no window to say so, is said on
    // standard error and fails the process.
    RecordingWriter::WaitAtEnd recordingsFinished;
    const int status =
        ovalis::runProgram(argc, argv, programTitle(), programExeName(), [](ovalis::Program& program) {
            // Asked to end from outside, the recorder closes as its own close
            // button closes it: a recording under way is finished, so its file's
            // header agrees with its data, and the settings are stored. Its
            // waits and its wind-down are its normal time, not a hung close.
            // The window is told of each request as it comes, before that
            // close, which runs once no box is up: a box the request closes
            // unanswered is said on standard error, and a close that waits
            // for a take's disk gives the take up.
            program.setEndRequestPath({[&program] {
                                           if (FRMMAIN* window = recorderWindow(program))
                                               window->endRequestCame();
                                       },
                                       [&program] {
                                           if (FRMMAIN* window = recorderWindow(program))
                                               window->closeOnEndRequest();
                                           else
                                               ovalis::EndRequests::closeEveryWindow(program);
                                       },
                                       kCloseTime});
            // Tests end the recorder from outside with a recording under way.
            ovalis::installStartupProbe(
                QStringLiteral("FRMMAIN"),
                {{"FRMMAIN.cmdrecord", [&program] { forms(program).FRMMAIN().cmdrecord_Click(); }},
                 {"FRMMAIN.cmdstop", [&program] { forms(program).FRMMAIN().cmdstop_Click(); }}});
            forms(program).FRMMAIN().Show();
        });
    return recordingsFinished.exitStatus(status);
}
