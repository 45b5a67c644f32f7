#pragma once
// The recorder window: records what the computer plays through its
// recording control `dxVU1`, shows the level, the status and the free space
// of the drive it records to, and plays the recording back.
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/handledrag.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "platform/desktophints.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/disk/poollookups.h"
#include "platform/disk/watchedpool.h"
#include "recorder/drives.h"
#include "recorder/recorderengine.h"

#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace ovalis::recorder {

// The values the recorder keeps program-wide (Program::shared).
struct RecorderValues {
    // The mount point whose free space is shown and guarded.
    QString MonitoredDrive;
};

// How the window measures a drive: statvfs unless a test puts its own
// measure here (it runs on the watched pool, off the window's thread).
struct DriveMeter {
    std::function<std::optional<DriveSpace>(const QString& mountPoint)> measure;
};

// Where the recorder window gets its capture source: the system's (sound
// server, else SDL2) unless a test or the screenshot tool puts a stand-in
// here before the window loads.
struct CaptureMaker {
    std::function<std::unique_ptr<CaptureSource>()> make;
};

// The progress line: the size so far ("512.00KB", "1.50MB") and the
// elapsed time (seconds, minutes, hours) as "00:01:05".
QString progressText(double bytes, const std::array<float, 3>& elapsed);

class FRMMAIN : public Form {
    Q_OBJECT

public:
    explicit FRMMAIN(Program& program);
    ~FRMMAIN() override;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    // A request from outside to end: the windows go from sight at once (the
    // close's wind-down and a recording's finish need none), then the close
    // runs as the button runs it.
    void closeOnEndRequest();
    // A request to end has come (its close runs once no box is up): a box
    // it closes, unanswered, is said on standard error, and a close that
    // waits for a take gives the take up.
    void endRequestCame();
    void ShowStatus(const QString& text);
    void RefreshDriveSpace();
    void PreparePlayback();
    void SyncQualityToFile();

    void cmdStartVU_Click();
    void cmdrecord_Click();
    void cmdstop_Click();
    void cmdplay_Click();
    void cmdstopplaying_Click();
    // Close ("X"): finishes a recording under way, stores the settings, lets
    // the control wind down for kCloseWaitMs and unloads the window. A take
    // not whole on its disk (its look, its creation or its writes held by
    // its disk), whether Stop or the close ends it, is kept as Stop keeps
    // it: the close waits, the window up and saying so, until the take is
    // whole on its disk or its loss said; a second close meanwhile (or a
    // request to end) gives it up. Asked while a box of the window's is up,
    // the close runs once the box is answered.
    void chameleonButton1_Click();
    // The close waits for the take stopped by it.
    bool closeWaitsForTake() const { return m_closeWaitsForTake; }
    static constexpr quint32 kCloseWaitMs = 2000;
    void chameleonButton2_Click();
    void picturebutton1_Click();
    void cmbQuality_Click();
    void chkDisableRender_Click();
    void hsCalibration_Change();
    void hsCalibration_Reset();
    void ucsPos_Change();
    void tmrMonPlayBack_Timer();
    void Picture_MouseDown(const MouseArgs& args);
    void Picture_MouseMove(const MouseArgs& args);

    // The tools.
    void chameleonButton3_Click(); // Edit
    void command1_Click();         // Open Mixer
    void command3_Click();         // MP3
    void command2_Click();         // Dir
    // The folder part of a path, with its final separator; "" without one.
    static QString GetPath(const QString& path);
    static bool Has_Space(const QString& text);

    void dxVU1_Progress(double bytes);
    void dxVU1_Error(int code, const QString& text);
    void dxVU1_State(int state);

    // The first device numbered 1.. whose name and type match; the device
    // count plus 1 when none does.
    int FindCaptureDevice(const QString& name, int type);
    // Takes the capture-device list's choice as the device to monitor.
    void SelectDriver();

    QString& MonitoredDrive();

    // Record's look at the chosen name (what stands there, whether the
    // recording may go into it, the drive it is on) is out on the pool:
    // Record goes on when it answers.
    bool recordLookOut() const { return m_recordLook != nullptr; }
    // Row 1 of LCD2: the free space and the drive's name, the name whole
    // or not at all within the row's 21 columns.
    static QString spaceRow(qint32 freeMB, const QString& drive);

    // The window's values.
    QString RecordState;
    QString LastRecording;
    bool ErrorRaised = false;
    qint16 DeviceIndex = 0;
    qint32 FreeSpaceMB = 0;
    bool FreeSpaceKnown = false;
    float Gain = 0;
    bool PositionUpdating = false;

    PictureBox Picture1;
    PictureBox Picture2;
    QWidget lcdFrame1;
    LCD LCD1;
    QWidget lcdFrame2;
    LCD LCD2;
    RecorderEngine dxVU1;
    Label lblPos;
    ucSlider ucsPos;
    chameleonButton cmdrecord;
    chameleonButton cmdstop;
    chameleonButton cmdstopplaying;
    chameleonButton cmdplay;
    chameleonButton chameleonButton3; // Edit
    chameleonButton command3;         // MP3
    chameleonButton command2;         // Dir
    Label lblTime;
    ComboBox cmBtime2record;
    Label lblSpace;
    ComboBox combo1;
    Label lblCalibration;
    ucSlider hsCalibration;
    chameleonButton command1;         // Open Mixer
    chameleonButton picturebutton1;   // Drive Space
    chameleonButton chameleonButton2; // minimise
    chameleonButton chameleonButton1; // close
    ComboBox cmBsounddriver;
    // Outside the window: never seen, as the design places them.
    ComboBox cmbQuality;
    ComboBox cmbStyle;
    CheckBox chkDisableRender;
    CheckBox chkDisAnalogVUs;
    chameleonButton cmdStartVU;
    chameleonButton cmdStopVU;
    chameleonButton Command4;
    QWidget picCont;
    CheckBox chkLoop;
    Label lblFactor;
    Timer tmrMonPlayBack;
    CommonDialog cDlg;
    CommonDialog CommonDialog2;
    CommonDialog CommonDialog4;

protected:
    // The desktop's close (the title bar's X, Alt+F4) is the window's own.
    void closeEvent(QCloseEvent* event) override;

private:
    struct RestoredSettings {
        bool any = false; // whether the store held the window's settings
        int driver = 0;   // the saved capture-device entry
    };
    RestoredSettings restoreSettings();
    // Fills the capture-device list from what the capture last found.
    void fillDeviceList();
    int m_restoredDriver = 1; // the stored device entry, for the list's first fill
    void saveSettings();

    // The number at the start of a list's text ("60" -> 60, "Unlimited" -> 0).
    static int leadingNumber(const QString& text);
    // What the window is doing, as its status row says unless no sound
    // comes in, the recording's disk has stalled or falls behind, or a
    // stopped take is still being written.
    enum class Activity { Stopped, Recording, Playing, FileFull };
    void showActivity(Activity activity);
    // Stop's work once past its guard; the status row then says `shown`
    // (once the take is whole on its disk).
    void endRecording(Activity shown);
    QString shownStatus() const;
    // A Record that does not start leaves everything as it was, so the next
    // press works at once.
    void giveUpRecord();
    void dropRecordLook();
    void writeStatus();
    bool lowSpace() const;
    QString lowSpaceMessage() const;
    void showStopButtons(bool stopOnTop);
    // The MP3 button's steps. The files chosen may sit on a share that stopped answering: each check of one
    // is a look-up on the pool, and the next step runs when it answers, the window answering meanwhile. A
    // new press of the button drops the steps of the one before.
    void chooseWaveToConvert();
    void chooseMp3Name(const QString& wave);
    void convertToMp3(const QString& wave, const QString& mp3);
    struct FileLook {
        bool isFile = false;
        bool exists = false;
    };
    void lookAtFile(const QString& name, std::function<void(const FileLook&)> then);
    // The same, for a step of the MP3 button's latest press only.
    void lookAtChosenFile(const QString& name, std::function<void(const FileLook&)> then);
    // The encoder has ended: the question, or why there is no MP3.
    void mp3Finished(const QString& mp3, int exitCode);
    int m_mp3Press = 0;

    QString m_status; // what ShowStatus was last given
    Activity m_activity = Activity::Stopped;
    struct RecordLook {
        QString whyNot;      // why no recording may go there; empty when one may
        bool exists = false; // it extends a file already there
        QString mountPoint;
    };
    void recordLooked(const RecordLook& look);
    // The take's sound is kept while Record's look is out (and after Stop,
    // until the look answers).
    bool takeWaitsForItsFile() const;
    std::shared_ptr<PoolLookups<RecordLook>::Pending> m_recordLook;
    QString m_recordPath;
    QString m_stateBeforeRecord;
    // The look has been out past the time a disk that answers takes: the
    // status row says the disk has stalled.
    QTimer m_lookStalled;
    bool m_lookStalledShown = false;
    int m_errorsSaid = 0;
    // What a box nobody sees becomes under a request to end: its text on
    // standard error, a loss of sound failing the process too; or nothing,
    // for a loss standard error was told of already.
    enum class Unseen { Said, SaidAsLoss, AlreadySaid };
    struct BoxDue {
        QString prompt;
        int style = 0;
        QString title;
        Unseen unseen = Unseen::Said;
    };
    // What the control reports from inside its pump waits for the event
    // loop: a box up there would stop the timer that takes the capture in.
    // Shown one at a time, in the order they came.
    void sayInBox(const BoxDue& box);
    void showBoxesDue();
    // Shows the box, or says it on standard error once asked to end, as it
    // does of a box the request closed before it was answered. False when the
    // window went while it was up.
    bool showBox(const BoxDue& box);
    void sayUnseen(const BoxDue& box);
    // The take the close stopped is still out: its name looked at, its file
    // being opened, or its sound or header not all on its disk, and no
    // failure of it said.
    bool closedTakeOut() const;
    std::deque<BoxDue> m_boxesDue;
    // showBox's boxes up (one inside another's event loop counts too); and a
    // close asked meanwhile, taken once the last is answered.
    int m_boxesUp = 0;
    bool m_closeAfterBox = false;
    // The desktop's close under such a box, which Qt drops, is noted too.
    ClosesUnderBoxes m_closesUnderBoxes{*this, [this] {
                                            if (m_boxesUp > 0) m_closeAfterBox = true;
                                        }};
    bool m_boxesPosted = false;
    bool m_boxDueUp = false;
    // A take not made (its file never opened) as the window closes: said in
    // a box, or on standard error once asked to end from outside, where no
    // box is seen; and the process's status says it.
    // `boxWhy` leads the box's text. A take whose file holds `kept` seconds
    // of it (its header counts them) is said to hold them, the `seconds`
    // past them lost. `after` closes what is said.
    void sayTakeLostAtClose(const QString& why, double seconds, const QString& boxWhy = {}, double kept = 0,
                            const QString& after = {});
    bool m_closeWaitsForTake = false;
    bool m_giveUpTake = false;
    HandleDrag m_drag;
    // The close has begun: a request to end that comes during its wind-down
    // (a signal after "X") does not start it again.
    bool m_closing = false;
    bool m_endRequested = false; // the close is an end request's: no box is seen

    // The free space as last answered, for the drive m_spaceOf; a look-up's
    // answer, taken when it comes.
    void takeDriveSpace(const QString& asked, const DriveFound& found);
    void showDriveSpace();
    QString m_spaceOf;
    // Last, so they go first: no late answer reaches a window being torn down.
    PoolLookups<RecordLook> m_recordLookups;
    PoolLookups<FileLook> m_fileLookups;
    DriveLookups m_driveLookups;
};

} // namespace ovalis::recorder
