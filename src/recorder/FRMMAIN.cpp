#include "recorder/FRMMAIN.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/pathwalk.h"
#include "platform/printable.h"
#include "platform/program.h"
#include "platform/startupprobe.h"
#include "recorder/drives.h"
#include "recorder/forms.h"
#include "recorder/frmDRIVE.h"
#include "recorder/wavefile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <cstdio>
#include <limits>
#include <utility>

namespace ovalis::recorder {

namespace {

struct QualityEntry {
    const char* text;
    int bits;
};
// The quality list with the wave-format bits each entry stands for.
const QualityEntry kQualityList[] = {
    {"11KHz @ 8bit Mono", 1},     {"11KHz @ 16bit Mono", 4},     {"11KHz @ 8bit Stereo", 2},
    {"11KHz @ 16bit Stereo", 8},  {"22KHz @ 8bit Mono", 16},     {"22KHz @ 16bit Mono", 64},
    {"22KHz @ 8bit Stereo", 32},  {"22KHz @ 16bit Stereo", 128}, {"44KHz @ 8bit Mono", 256},
    {"44KHz @ 16bit Mono", 1024}, {"44KHz @ 8bit Stereo", 512},  {"44KHz @ 16bit Stereo", 2048},
};

const QString kRecording = QStringLiteral("recording");
const QString kStopped = QStringLiteral("stopped");
const QString kDontWarn = QStringLiteral("Don't warn");

constexpr std::int64_t kPanelButton = RGB(64, 64, 64);
constexpr std::int64_t kCornerButton = RGB(128, 128, 128);
constexpr std::int64_t kWhite = RGB(255, 255, 255);

QPixmap panelPicture(const QSize& size, QColor top, QColor bottom) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    painter.fillRect(picture.rect(), shade);
    return picture;
}

QWidget* blackFrame(QWidget& frame, QWidget* parent, double left, double top, double width, double height) {
    frame.setParent(parent);
    placeTwips(&frame, left, top, width, height);
    frame.setAutoFillBackground(true);
    setPaletteColor(&frame, QPalette::Window, RGB(0, 0, 0));
    return &frame;
}

} // namespace

QString progressText(double bytes, const std::array<float, 3>& elapsed) {
    const QString size = bytes < 1048576.0
                             ? QString::number(bytes / 1024.0, 'f', 2) + QStringLiteral("KB")
                             : QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral("MB");
    auto two = [](float v) { return QStringLiteral("%1").arg(int(v), 2, 10, QLatin1Char('0')); };
    return size + QStringLiteral(" / ") + two(elapsed[2]) + u':' + two(elapsed[1]) + u':' + two(elapsed[0]);
}

FRMMAIN::FRMMAIN(Program& program)
    : Form(program), dxVU1(program.sound()), cDlg(program, this), CommonDialog2(program, this),
      CommonDialog4(program, this) {
    setCaption(programTitle());
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(4800), twipsToPixels(5835));
    Move(4635, 3930);

    Picture1.setParent(this);
    placeTwips(&Picture1, 0, 0, 4800, 5835);
    Picture1.setBorderStyle(0);
    Picture1.setPicture(panelPicture(Picture1.size(), QColor(70, 72, 80), QColor(28, 28, 32)));
    Picture2.setParent(&Picture1);
    placeTwips(&Picture2, 120, 390, 4560, 5325);
    Picture2.setBorderStyle(1);
    Picture2.setPicture(panelPicture(Picture2.size(), QColor(52, 54, 60), QColor(40, 40, 46)));
    for (PictureBox* handle : {&Picture1, &Picture2}) {
        handle->onMouseDown = [this](const MouseArgs& a) { Picture_MouseDown(a); };
        handle->onMouseMove = [this](const MouseArgs& a) { Picture_MouseMove(a); };
    }

    QWidget* panel = &Picture2;
    LCD1.setParent(blackFrame(lcdFrame1, panel, 90, 90, 3615, 1095));
    placeTwips(&LCD1, 30, 30, 3555, 1035);
    LCD1.setLcdrow(3);
    LCD1.setLcdcol(21);
    LCD2.setParent(blackFrame(lcdFrame2, panel, 90, 1260, 3615, 435));
    placeTwips(&LCD2, 30, 30, 3555, 375);
    LCD2.setLcdrow(1);
    LCD2.setLcdcol(21);

    dxVU1.setParent(panel);
    placeTwips(&dxVU1, 4230, 150, 210, 5010);
    dxVU1.setQuality(2048);
    dxVU1.setNumvus(84);
    dxVU1.setBackgroundcolor(0);
    dxVU1.setDrawgrid(false);
    dxVU1.onProgress = [this](double bytes) { dxVU1_Progress(bytes); };
    dxVU1.onError = [this](int code, const QString& text) { dxVU1_Error(code, text); };
    dxVU1.onState = [this](int state) { dxVU1_State(state); };
    dxVU1.onHealth = [this] { writeStatus(); };
    dxVU1.onDevices = [this] { fillDeviceList(); };
    dxVU1.onStartRefused = [this] {
        giveUpRecord();
        showActivity(Activity::Stopped);
    };
    m_lookStalled.setSingleShot(true);
    m_lookStalled.setInterval(RecordingWriter::kStalledAfter);
    connect(&m_lookStalled, &QTimer::timeout, this, [this] {
        m_lookStalledShown = true;
        writeStatus();
    });
    auto& maker = program.shared<CaptureMaker>();
    dxVU1.setCaptureSource(maker.make ? maker.make() : makeSystemCapture());

    auto label = [&](Label& l, const QString& text, double left, double top, double width) {
        l.setParent(panel);
        placeTwips(&l, left, top, width, 255);
        l.setCaption(text);
        l.setBackStyle(0);
        l.setForeColor(kWhite);
    };
    label(lblPos, QStringLiteral("Playback Positioning"), 120, 1770, 3555);
    ucsPos.setParent(panel);
    placeTwips(&ucsPos, 120, 2010, 3555, 255);
    ucsPos.setMin(0);
    ucsPos.setMax(100);
    ucsPos.setValue(0);
    ucsPos.setTickfrequency(100);
    ucsPos.onChange = [this] { ucsPos_Change(); };

    auto button = [&](chameleonButton& b, QWidget* parent, const QString& caption, double left, double top,
                      double width, double height, std::int64_t face) {
        b.setParent(parent);
        placeTwips(&b, left, top, width, height);
        b.setCaption(caption);
        b.setBackColor(face);
        b.setBackOver(face == kPanelButton ? RGB(88, 88, 88) : RGB(150, 150, 150));
        b.setForeColor(kWhite);
    };
    // The transport symbols, as characters of the text font.
    button(cmdrecord, panel, QStringLiteral("\u25CF"), 120, 2400, 840, 480, kPanelButton);
    cmdrecord.setForeColor(RGB(230, 30, 30));
    cmdrecord.setToolTip(QStringLiteral("Select a filename and start the recording"));
    button(cmdstop, panel, QStringLiteral("\u25A0"), 1025, 2400, 840, 480, kPanelButton);
    button(cmdstopplaying, panel, QStringLiteral("\u25A0"), 1025, 2400, 840, 480, kPanelButton);
    button(cmdplay, panel, QStringLiteral("\u25B6"), 1930, 2400, 840, 480, kPanelButton);
    button(chameleonButton3, panel, QStringLiteral("Edit"), 2835, 2400, 840, 480, kPanelButton);
    chameleonButton3.setToolTip(QStringLiteral("Open the audio editor"));
    button(command3, panel, QStringLiteral("MP3"), 120, 2970, 1725, 375, kPanelButton);
    command3.setToolTip(QStringLiteral("Convert a Wav file to Mp3 format"));
    button(command2, panel, QStringLiteral("Dir"), 1950, 2970, 1725, 375, kPanelButton);
    command2.setToolTip(QStringLiteral("Open the directory containing the last recording"));
    for (chameleonButton* b : {&cmdrecord, &cmdstop, &cmdstopplaying, &cmdplay}) {
        QFont symbols = b->font();
        symbols.setPointSizeF(14);
        b->setFont(symbols);
    }
    cmdrecord.onClick = [this] { cmdrecord_Click(); };
    cmdstop.onClick = [this] { cmdstop_Click(); };
    cmdstopplaying.onClick = [this] { cmdstopplaying_Click(); };
    cmdplay.onClick = [this] { cmdplay_Click(); };
    cmdstopplaying.raise();
    chameleonButton3.onClick = [this] { chameleonButton3_Click(); };
    command3.onClick = [this] { command3_Click(); };
    command2.onClick = [this] { command2_Click(); };

    // The two list labels hold their list in a run of blanks; their text is
    // made small enough to keep the unit after the list on the line.
    auto fitOneLine = [](Label& l) {
        l.setWordWrap(false);
        QFont font = l.font();
        while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(l.Caption()) > l.width())
            font.setPointSizeF(font.pointSizeF() - 0.5);
        l.setFont(font);
    };
    label(lblTime, QStringLiteral("Limit recording to") + QString(41, u' ') + QStringLiteral("Min"), 120,
          3480, 3555);
    fitOneLine(lblTime);
    cmBtime2record.setParent(panel);
    placeTwips(&cmBtime2record, 1800, 3435, 1455, 315);
    cmBtime2record.setText(QStringLiteral("Unlimited"));
    label(lblSpace, QStringLiteral("Stop on low space") + QString(39, u' ') + QStringLiteral("MB"), 120, 3900,
          3555);
    fitOneLine(lblSpace);
    combo1.setParent(panel);
    placeTwips(&combo1, 1800, 3855, 1455, 315);
    combo1.setText(kDontWarn);
    for (ComboBox* list : {&cmBtime2record, &combo1})
        list->setEditable(false);

    label(lblCalibration, QStringLiteral("Recording Sensitivity"), 120, 4290, 3555);
    hsCalibration.setParent(panel);
    placeTwips(&hsCalibration, 120, 4530, 3555, 255);
    hsCalibration.setSmallchange(1);
    hsCalibration.setLargechange(10);
    hsCalibration.onChange = [this] { hsCalibration_Change(); };
    hsCalibration.onDblClick = [this] { hsCalibration_Reset(); };

    button(command1, panel, QStringLiteral("Open Mixer"), 120, 4875, 1725, 375, kPanelButton);
    button(picturebutton1, panel, QStringLiteral("Drive Space"), 1950, 4875, 1725, 375, kPanelButton);
    picturebutton1.setToolTip(QStringLiteral("View available drive space"));
    picturebutton1.onClick = [this] { picturebutton1_Click(); };
    command1.onClick = [this] { command1_Click(); };

    button(chameleonButton2, &Picture1, QStringLiteral("_"), 4035, 75, 330, 255, kCornerButton);
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
    button(chameleonButton1, &Picture1, QStringLiteral("X"), 4395, 75, 330, 255, kCornerButton);
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    chameleonButton1.setFont(bold);
    chameleonButton1.onClick = [this] { chameleonButton1_Click(); };

    // Only a sliver shows at the right edge; its list is kept and saved.
    cmBsounddriver.setParent(&Picture1);
    placeTwips(&cmBsounddriver, 4760, 2400, 1800, 315);
    cmBsounddriver.setText(QStringLiteral("Select"));

    // The controls that lie outside the window.
    cmbQuality.setParent(&Picture1);
    placeTwips(&cmbQuality, 5000, 600, 2400, 315);
    cmbQuality.setEditable(false);
    for (const QualityEntry& q : kQualityList)
        cmbQuality.AddItem(QString::fromLatin1(q.text));
    cmbQuality.onClick = [this] { cmbQuality_Click(); };
    cmbStyle.setParent(&Picture1);
    placeTwips(&cmbStyle, 5000, 1000, 2400, 315);
    cmbStyle.setEditable(false);
    cmbStyle.AddItem(QStringLiteral("VU Meters"));
    cmbStyle.AddItem(QStringLiteral("Oscilloscope"));
    chkDisableRender.setParent(&Picture1);
    placeTwips(&chkDisableRender, 5000, 1400, 2800, 255);
    chkDisableRender.setCaption(QStringLiteral("Disable Internal Rendering Engine"));
    chkDisableRender.setValue(1);
    chkDisableRender.onClick = [this] { chkDisableRender_Click(); };
    chkDisAnalogVUs.setParent(&Picture1);
    placeTwips(&chkDisAnalogVUs, 5000, 1700, 2800, 255);
    chkDisAnalogVUs.setCaption(QStringLiteral("Disable Analog VUs"));
    cmdStartVU.setParent(&Picture1);
    placeTwips(&cmdStartVU, 5000, 2000, 1200, 375);
    cmdStartVU.setCaption(QStringLiteral("&Start VU"));
    cmdStartVU.setToolTip(QStringLiteral("Start Monitoring"));
    cmdStartVU.onClick = [this] { cmdStartVU_Click(); };
    cmdStopVU.setParent(&Picture1);
    placeTwips(&cmdStopVU, 6300, 2000, 1200, 375);
    cmdStopVU.setCaption(QStringLiteral("S&top VU"));
    cmdStopVU.setToolTip(QStringLiteral("Stop Monitoring"));
    cmdStopVU.setEnabled(false);
    Command4.setParent(&Picture1);
    placeTwips(&Command4, 5000, 2800, 1200, 375);
    Command4.setCaption(QStringLiteral("invisible"));
    Command4.onClick = [this] { RefreshDriveSpace(); };
    picCont.setParent(&Picture1);
    placeTwips(&picCont, 5000, 3300, 2400, 800);
    picCont.hide();
    chkLoop.setParent(&picCont);
    placeTwips(&chkLoop, 0, 0, 1200, 255);
    chkLoop.setCaption(QStringLiteral("Loop"));
    chkLoop.setEnabled(false);
    lblFactor.setParent(&picCont);
    placeTwips(&lblFactor, 0, 300, 1200, 255);
    lblFactor.setCaption(QStringLiteral("(x2)"));

    tmrMonPlayBack.setInterval(100);
    tmrMonPlayBack.setEnabled(false);
    tmrMonPlayBack.onTimer = [this] { tmrMonPlayBack_Timer(); };
}

FRMMAIN::~FRMMAIN() = default;

QString& FRMMAIN::MonitoredDrive() {
    return program().shared<RecorderValues>().MonitoredDrive;
}

int FRMMAIN::leadingNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{1,9})"));
    const QRegularExpressionMatch m = digits.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void FRMMAIN::Form_Load() {
    // Playback needs the sound library; the recorder runs on its own, so it
    // starts the library on the desktop's default output (the silent driver
    // where there is none).
    SoundLibrary& sound = program().sound();
    if (sound.activeDriverName().empty()) {
        sound.SetBufferSize(100);
        sound.Init(44100, 32, 0);
    }
    for (const char* t : {"Unlimited", "1", "5", "10", "15", "30", "60"})
        cmBtime2record.AddItem(QString::fromLatin1(t));
    for (const char* t : {"Don't warn", "10", "50", "100", "250", "500", "1000"})
        combo1.AddItem(QString::fromLatin1(t));
    // Until a recording names its file, the drive of the program folder;
    // the refresh below finds its mount point off the window's thread.
    MonitoredDrive() = program().folder();
    combo1.setListIndex(0);
    cmBtime2record.setListIndex(0);
    RefreshDriveSpace();
    cmdStartVU_Click();
    cmbQuality.setListIndex(cmbQuality.ListCount() - 1);
    cmbStyle.setListIndex(0);
    cmBtime2record.setListIndex(0);
    showActivity(Activity::Stopped);

    const RestoredSettings restored = restoreSettings();

    m_restoredDriver = restored.driver;
    fillDeviceList();

    // The calibration comes back as it was saved; a first start has the
    // gain 1. (Raising it a step at every start made it creep upwards.)
    if (!restored.any) hsCalibration.setValue(10);
    // The gain follows what the slider shows: a restored value the slider
    // already held, or one that does not parse, raised no change.
    hsCalibration_Change();
}

void FRMMAIN::Form_Unload(int& Cancel) {
    (void)Cancel;
    saveSettings();
    tmrMonPlayBack.setEnabled(false);
}

void FRMMAIN::ShowStatus(const QString& text) {
    m_status = text;
    writeStatus();
}

void FRMMAIN::writeStatus() {
    const QString text = shownStatus();
    if (text == LCD1.rowText(2)) return;
    LCD1.write(text, 2);
    probeSay(QStringLiteral("status") + text);
}

void FRMMAIN::showActivity(Activity activity) {
    m_activity = activity;
    switch (activity) {
    case Activity::Stopped:
        return ShowStatus(QStringLiteral(" Status: Stopped"));
    case Activity::Recording:
        return ShowStatus(QStringLiteral(" Status: Recording"));
    case Activity::Playing:
        return ShowStatus(QStringLiteral(" Status: Playing"));
    case Activity::FileFull:
        return ShowStatus(QStringLiteral(" Status: File full"));
    }
}

QString FRMMAIN::shownStatus() const {
    // While nothing comes in, or nothing goes to the disk, the status row
    // says so rather than "Recording" over nothing; a playback needs neither.
    if (m_activity == Activity::Playing) return m_status;
    const bool stalled = dxVU1.diskStalled() || m_lookStalledShown;
    // A take stopped but not whole on its disk comes first: a user told
    // "Stopped" takes the stick out, or plays what is not there yet.
    if (dxVU1.writingOut() && !dxVU1.recording())
        return stalled ? QStringLiteral(" Status: Disk stalled") : QStringLiteral(" Status: Writing file");
    if (dxVU1.captureAway()) return QStringLiteral(" Status: No capture");
    if (stalled) return QStringLiteral(" Status: Disk stalled");
    if (dxVU1.diskBehind()) return QStringLiteral(" Status: Disk slow");
    if (m_activity == Activity::Recording && dxVU1.droppedFrames() > 0) return dxVU1.droppedStatus();
    return m_status;
}

void FRMMAIN::RefreshDriveSpace() {
    // Measured off the window's thread: a share that stopped answering holds
    // neither the window nor the progress reports. Until its answer comes,
    // the last one stands, and is what the low-space guard reads; a drive
    // never answered for is unknown, which the guard does not take for full.
    const QString asked = MonitoredDrive();
    const DriveMeter& meter = program().shared<DriveMeter>();
    const std::shared_ptr<DriveLookups::Pending> pending = m_driveLookups.start(asked, meter.measure);
    m_driveLookups.wait({pending});
    if (pending->answered())
        takeDriveSpace(asked, pending->found());
    else
        m_driveLookups.whenAnswered(pending, [this, asked](const DriveFound& found) {
            takeDriveSpace(asked, found);
            // A warning on the row stays until the next refresh.
            if (LCD2.rowText(1).startsWith(QLatin1String(" Space: "))) showDriveSpace();
        });
    showDriveSpace();
}

void FRMMAIN::takeDriveSpace(const QString& asked, const DriveFound& found) {
    // Another drive is watched now: this answer is not about it.
    if (asked != MonitoredDrive()) return;
    // Asked about a path, the answer names its drive.
    if (!found.mountPoint.isEmpty()) MonitoredDrive() = found.mountPoint;
    m_spaceOf = MonitoredDrive();
    FreeSpaceKnown = found.space.has_value();
    if (!found.space) return;
    const double mb = double(found.space->freeToUser) / 1000000.0;
    FreeSpaceMB = mb >= double(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max()
                                                                   : wholeNumber(mb);
}

void FRMMAIN::showDriveSpace() {
    if (m_spaceOf != MonitoredDrive()) FreeSpaceKnown = false;
    if (!FreeSpaceKnown) {
        LCD2.write(QStringLiteral(" Space: unknown"), 1);
        return;
    }
    LCD2.write(spaceRow(FreeSpaceMB, MonitoredDrive()), 1);
}

QString FRMMAIN::spaceRow(qint32 freeMB, const QString& drive) {
    // A mount point is often longer than the row: its last name stands for
    // it, then the label goes, and a name that fits in no way is left out
    // rather than cut to a piece of itself.
    constexpr int kColumns = 21;
    const QString last = QFileInfo(drive).fileName();
    const QString name = last.isEmpty() ? drive : last;
    const QString space = QStringLiteral(" Space: %1MBs").arg(freeMB);
    for (const QString& row :
         {space + QStringLiteral(" (%1)").arg(drive), space + QStringLiteral(" (%1)").arg(name),
          QStringLiteral(" %1MBs (%2)").arg(freeMB).arg(name)})
        if (row.size() <= kColumns) return row;
    return space;
}

bool FRMMAIN::lowSpace() const {
    // An unmeasurable drive is not taken for a full one.
    return combo1.Text() != kDontWarn && FreeSpaceKnown && FreeSpaceMB <= leadingNumber(combo1.Text());
}

QString FRMMAIN::lowSpaceMessage() const {
    const QString drive = program().shared<RecorderValues>().MonitoredDrive;
    return QStringLiteral(
               "Recording Cancelled - The available space warning threshold has been exceeded. Please "
               "select another drive, or increase the low disk space warning threshold. ") +
           QStringLiteral("\n\nYou selected drive ") + drive +
           QStringLiteral(" \nAvailable space on the selected "
                          "drive is: ") +
           QString::number(FreeSpaceMB) + QStringLiteral("MBs\nDisk space threshold is set at: ") +
           combo1.Text() + QStringLiteral("MBs");
}

void FRMMAIN::cmdStartVU_Click() {
    showActivity(Activity::Stopped);
    dxVU1.setDeviceIndex(DeviceIndex);
    dxVU1.StartMonitoring();
    if (ErrorRaised)
        ErrorRaised = false;
    else
        cmdStopVU.setEnabled(true);
    Gain = dxVU1.gain();
}

void FRMMAIN::showStopButtons(bool stopOnTop) {
    if (stopOnTop) {
        cmdstopplaying.hide();
        cmdstop.show();
    } else {
        cmdstop.hide();
        cmdstopplaying.show();
        cmdrecord.show();
    }
}

void FRMMAIN::cmdrecord_Click() {
    showStopButtons(true);
    if (RecordState == kRecording) return;
    // One take at a time waits for its file to be chosen for good: a new one
    // lets the stopped one go, when the user says so.
    if (takeWaitsForItsFile() &&
        program().MsgBox(
            QStringLiteral("The take stopped before its file opened (%1 seconds) still waits for "
                           "its disk. Record a new take, and let that one go?")
                .arg(dxVU1.heldSeconds(), 0, 'f', 2),
            vbYesNo + vbQuestion, programTitle(), this) == vbNo)
        return showStopButtons(false);
    // The box ran events: the stopped take may have been made meanwhile.
    if (takeWaitsForItsFile()) {
        dropRecordLook();
        dxVU1.dropHeld();
    }
    m_stateBeforeRecord = RecordState;
    RecordState = kRecording;

    cDlg.Filter = QStringLiteral("Wave Files|*.wav");
    cDlg.InitDir = program().folder() + QStringLiteral("/saved recordings");
    cDlg.DialogTitle = QStringLiteral("Save Sampled Audio");
    cDlg.ShowSave();
    const QString path = cDlg.FileName;
    if (path.isEmpty()) return giveUpRecord();
    // The take begins here: what comes in while its file is looked at (and
    // the user is asked about it) is kept for it.
    dxVU1.holdForTake();
    // What stands at the name, and whether the recording may go into it,
    // is looked at on the pool: a share that takes nothing holds that look,
    // never the window, which says the disk has stalled meanwhile and
    // answers Stop and a request to end. Keyed by the disk the name leads
    // to, and made on the path its walk reached, so names tried one after
    // another on a dead share hold one thread between them.
    const std::optional<WaveFormat> format = formatForQuality(dxVU1.quality());
    m_recordPath = path;
    m_recordLook = m_recordLookups.startAt(path, [path, format](const ReachedPath& walked) {
        const QString reached = walked.text();
        RecordLook found;
        found.whyNot = format ? whyNotRecordableInto(walked, *format, &found.exists, RecordingWriter::whyBusy)
                              : whyNotRecordable(reached);
        found.whyNot.replace(reached, path); // said of the name the user gave
        found.mountPoint = mountPointOf(reached);
        return found;
    });
    const auto pending = m_recordLook;
    if (m_recordLookups.wait({pending}, answerPatience())) return recordLooked(pending->found());
    m_recordLookups.whenAnswered(pending, [this, asked = std::weak_ptr(pending)](const RecordLook& look) {
        // A look that Stop or the close let go is not this one.
        if (m_recordLook && m_recordLook == asked.lock()) recordLooked(look);
    });
    m_lookStalled.start();
}

void FRMMAIN::recordLooked(const RecordLook& look) {
    dropRecordLook();
    const QString path = m_recordPath;
    // A device, a pipe or a folder behind the name, a name that could not be
    // looked at, and a file the recording could not extend (full, another
    // recorder's, another format), are refused before the append question,
    // which is for a file that can be extended. What was captured for the
    // take meanwhile is said with the refusal.
    if (!look.whyNot.isEmpty()) {
        if (m_closeWaitsForTake)
            sayTakeLostAtClose(look.whyNot, dxVU1.heldSeconds(), look.whyNot);
        else
            sayInBox({look.whyNot + RecorderEngine::takeNotMade(dxVU1.heldSeconds()), vbExclamation,
                      programTitle(), dxVU1.heldSeconds() > 0 ? Unseen::SaidAsLoss : Unseen::Said});
        return giveUpRecord();
    }
    if (look.exists &&
        program().MsgBox(
            QStringLiteral("Recording over an existing file will append the recorded audio to the "
                           "file.\r\nAre you sure this is what you want to do?"),
            vbYesNo + vbQuestion, QStringLiteral("Warning"), this) == vbNo) {
        if (m_closeWaitsForTake)
            sayTakeLostAtClose(QStringLiteral("it was not to be appended to the file there"),
                               dxVU1.heldSeconds());
        return giveUpRecord();
    }
    // The window may have begun to close while the question was open (its
    // close said what the take had captured). A close that waits for this
    // take's file makes it.
    if (m_closing && !m_closeWaitsForTake) return giveUpRecord();
    // Stop came while the name was looked at (or the question was open): the
    // take is what was captured up to then, made now.
    const bool stopped = RecordState != kRecording;

    dxVU1.setFileName(path);
    LastRecording = path;
    // The space is measured before anything is recorded: a recording that
    // would have to be stopped at once is not started at all.
    MonitoredDrive() = look.mountPoint;
    RefreshDriveSpace();
    if (lowSpace()) {
        LCD2.write(QStringLiteral(" Disk Space Warning"), 1);
        if (m_closeWaitsForTake)
            sayTakeLostAtClose(QStringLiteral("its drive is below the low-space threshold"),
                               dxVU1.heldSeconds(), lowSpaceMessage());
        else
            sayInBox({lowSpaceMessage() + RecorderEngine::takeNotMade(dxVU1.heldSeconds()), vbInformation,
                      QString(), dxVU1.heldSeconds() > 0 ? Unseen::SaidAsLoss : Unseen::Said});
        return giveUpRecord();
    }
    const double seconds = leadingNumber(cmBtime2record.Text()) * 60.0;
    const int errorsBefore = m_errorsSaid;
    if (!dxVU1.StartRecording(seconds)) {
        // One box per failure: the control's own says the cause.
        if (m_errorsSaid == errorsBefore && m_closeWaitsForTake)
            sayTakeLostAtClose(QStringLiteral("the control could not start recording"), dxVU1.heldSeconds());
        else if (m_errorsSaid == errorsBefore)
            program().MsgBox(QStringLiteral("The control could not start recording"), vbCritical, QString(),
                             this);
        return giveUpRecord();
    }
    if (stopped) return PreparePlayback();
    showActivity(Activity::Recording);
}

bool FRMMAIN::takeWaitsForItsFile() const {
    return m_recordLook && dxVU1.holding();
}

void FRMMAIN::dropRecordLook() {
    m_recordLook.reset();
    m_lookStalled.stop();
    m_lookStalledShown = false;
    writeStatus();
}

void FRMMAIN::giveUpRecord() {
    dxVU1.dropHeld();
    RecordState = m_stateBeforeRecord;
    showStopButtons(false);
}

void FRMMAIN::cmdstop_Click() {
    cmdrecord.show();
    cmdstop.hide();
    cmdstopplaying.show();
    if (RecordState == kStopped) return;
    endRecording(Activity::Stopped);
}

void FRMMAIN::endRecording(Activity shown) {
    RecordState = kStopped;
    // A Record whose look has not answered keeps what it captured up to
    // here: the take is made once the look answers, or its loss said. The
    // status row says the take is not on its disk meanwhile.
    if (!takeWaitsForItsFile()) dropRecordLook();
    ucsPos.show();
    // The status follows the recording's end: until its file is whole on
    // the disk the row says it is still being written, never "Stopped".
    dxVU1.StopRecording();
    showActivity(shown);
    if (dxVU1.droppedFrames() > 0)
        sayInBox({dxVU1.droppedMessage(), vbExclamation, programTitle(), Unseen::SaidAsLoss});
    dxVU1.setFileName(dxVU1.FileName());
    PreparePlayback();
    cmBsounddriver.setEnabled(true);
}

void FRMMAIN::PreparePlayback() {
    ucsPos.setMin(0);
    ucsPos.setMax(wholeNumber(dxVU1.Length()));
    ucsPos.setEnabled(true);
    cmdplay.show();
}

void FRMMAIN::cmdplay_Click() {
    cmdstopplaying.show();
    cmdstop.hide();
    dxVU1.Play(chkLoop.Value() == 1);
    if (ErrorRaised) {
        ErrorRaised = false;
        return;
    }
    SyncQualityToFile();
    cmBsounddriver.setEnabled(false);
    showActivity(Activity::Playing);
    tmrMonPlayBack.setEnabled(true);
}

void FRMMAIN::cmdstopplaying_Click() {
    dxVU1.StopPlaying();
    cmdStartVU.setEnabled(true);
    cmBsounddriver.setEnabled(true);
    chkLoop.setEnabled(true);
    ucsPos.setValue(0);
    tmrMonPlayBack.setEnabled(false);
}

void FRMMAIN::SyncQualityToFile() {
    dxVU1.ReadFileFormat();
    const int bits = dxVU1.quality();
    for (int i = 0; i < int(std::size(kQualityList)); ++i)
        if (kQualityList[i].bits == bits) cmbQuality.setListIndex(i);
}

void FRMMAIN::cmbQuality_Click() {
    const int index = cmbQuality.ListIndex();
    if (index >= 0 && index < int(std::size(kQualityList))) dxVU1.setQuality(kQualityList[index].bits);
}

void FRMMAIN::chkDisableRender_Click() {
    dxVU1.setInternalRendering(chkDisableRender.Value() == 0);
}

void FRMMAIN::hsCalibration_Change() {
    Gain = float(hsCalibration.value()) / 10.0f;
    dxVU1.setGain(Gain);
    lblFactor.setCaption(QStringLiteral("(x") + QString::number(Gain) + u')');
}

void FRMMAIN::hsCalibration_Reset() {
    hsCalibration.setValue(10);
}

void FRMMAIN::tmrMonPlayBack_Timer() {
    PositionUpdating = true;
    ucsPos.setValue(dxVU1.Position());
    PositionUpdating = false;
}

void FRMMAIN::ucsPos_Change() {
    if (!PositionUpdating) dxVU1.setPosition(ucsPos.value());
}

void FRMMAIN::dxVU1_Progress(double bytes) {
    LCD1.write(u' ' + progressText(bytes, dxVU1.ElapsedTime(1)), 3);
    RefreshDriveSpace();
    if (lowSpace()) {
        cmdstop_Click();
        LCD2.write(QStringLiteral(" Stopped:Low D/Space"), 1);
    }
}

void FRMMAIN::dxVU1_Error(int code, const QString& text) {
    if (text.isEmpty()) return;
    // The capture is being shut down: what it has to say of itself is moot,
    // and a box would hold the close (an end request's too) until answered.
    if (m_closing && code == RecorderEngine::kCaptureError) return;
    ++m_errorsSaid;
    ErrorRaised = true;
    const QString said = u'(' + QString::number(code) + QStringLiteral(") ") + text;
    // A take that loses sound as the window closes (its file refused, a
    // write or the finish failed) fails the process too: the user may not be
    // there to read the box, and under a request to end there is none.
    const bool takeLost = code == 3 || code == 4 || code == 5;
    const bool saidNow = m_closing && takeLost;
    if (saidNow) RecordingWriter::sayLostAtEnd("Recorder: " + said.simplified().toStdString() + '\n');
    sayInBox({said, vbOKOnly, programTitle(),
              saidNow                        ? Unseen::AlreadySaid
              : dxVU1.errorLostSeconds() > 0 ? Unseen::SaidAsLoss
                                             : Unseen::Said});
}

void FRMMAIN::sayInBox(const BoxDue& box) {
    // From a button's handler the box is raised at once, as always: the
    // timers go on under it. From the control's pump, or while an earlier
    // box is still to come or up, it waits its turn in the event loop.
    if (!dxVU1.pumping() && !m_boxDueUp && m_boxesDue.empty()) {
        showBox(box);
        return;
    }
    m_boxesDue.push_back(box);
    if (m_boxesPosted) return;
    m_boxesPosted = true;
    QMetaObject::invokeMethod(this, &FRMMAIN::showBoxesDue, Qt::QueuedConnection);
}

void FRMMAIN::showBoxesDue() {
    m_boxesPosted = false;
    // The box up shows the rest once it is answered.
    if (m_boxDueUp) return;
    while (!m_boxesDue.empty()) {
        const BoxDue box = m_boxesDue.front();
        m_boxesDue.pop_front();
        m_boxDueUp = true;
        if (!showBox(box)) return;
        m_boxDueUp = false;
    }
}

bool FRMMAIN::showBox(const BoxDue& box) {
    // Asked to end from outside, no box is seen: what it would have said
    // goes to standard error. A box the request closed was not read either.
    if (!m_endRequested) {
        const QPointer<FRMMAIN> alive(this);
        ++m_boxesUp;
        program().MsgBox(box.prompt, box.style, box.title, this);
        if (!alive) return false;
        // A close asked while the box was up is taken now it is answered.
        if (--m_boxesUp == 0 && std::exchange(m_closeAfterBox, false))
            QMetaObject::invokeMethod(this, &FRMMAIN::chameleonButton1_Click, Qt::QueuedConnection);
        if (!m_endRequested) return true;
    }
    sayUnseen(box);
    return true;
}

void FRMMAIN::sayUnseen(const BoxDue& box) {
    const QByteArray text = "Recorder: " + box.prompt.simplified().toLocal8Bit() + '\n';
    switch (box.unseen) {
    case Unseen::AlreadySaid:
        return;
    case Unseen::SaidAsLoss:
        // Sound the user was not told of is lost: the process's status says so.
        RecordingWriter::sayLostAtEnd(text.toStdString());
        return;
    case Unseen::Said:
        std::fputs(text.constData(), stderr);
        std::fflush(stderr);
        return;
    }
}

void FRMMAIN::dxVU1_State(int state) {
    const RecorderEngine::TakeEnd end = dxVU1.takeEnd();
    if (state == RecorderEngine::RecordingEnded && end != RecorderEngine::TakeEnd::TimeLimit &&
        RecordState == kRecording) {
        // The control ended the take itself (nothing more fits in the file,
        // its file or disk failed): it is over as Stop ends it, and Record
        // asks for another file at once. (A time limit ends only the
        // recording; Stop then prepares its playback.)
        cmdrecord.show();
        cmdstop.hide();
        cmdstopplaying.show();
        endRecording(end == RecorderEngine::TakeEnd::MostSize ? Activity::FileFull : Activity::Stopped);
    } else if (state == 0 || state == 1 || state == 3)
        showActivity(Activity::Stopped);
}

void FRMMAIN::chameleonButton1_Click() {
    if (m_closing) {
        // Closed again while the close waits for the take: the user lets
        // the take go.
        if (m_closeWaitsForTake) m_giveUpTake = true;
        return;
    }
    // A box of the window's is up: the close is taken once it is answered,
    // as the close would otherwise run under the box, or be lost with it.
    if (m_boxesUp > 0) {
        m_closeAfterBox = true;
        return;
    }
    m_closing = true;
    // A take not whole on its disk (its name looked at, its file being
    // created, or its sound and header held by the disk), stopped by Stop or
    // by this close, is kept as Stop keeps it: its capture ends here, and the
    // close waits, the window up and saying that the take waits for its
    // disk, until the take is whole on its disk, whatever the disk holds
    // next. Its loss is said should it fail. A second close gives it up, and
    // so does a request to end from outside, which cannot wait on a share
    // that may never answer.
    if (closedTakeOut() && !m_endRequested) {
        if (RecordState == kRecording) cmdstop_Click();
        if (closedTakeOut()) {
            m_closeWaitsForTake = true;
            m_giveUpTake = false;
            Picture2.setEnabled(false);
            LCD2.write(QStringLiteral(" Take waits for disk"), 1);
            probeSay(QStringLiteral("closing: the take waits for its disk"));
            // Asleep until something comes: the look's answer, the writer's
            // news of its finish, the close button again, a request to end.
            while (closedTakeOut() && !m_giveUpTake && !m_endRequested)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // A take given up is said, in a box, or on standard error once asked to
    // end from outside, where no box is seen: one whose file had not opened
    // was not made; one whose file holds part of it, what its header counts
    // and what is lost.
    if (takeWaitsForItsFile())
        sayTakeLostAtClose(QStringLiteral("its file had not opened"), dxVU1.heldSeconds());
    else if (m_closeWaitsForTake && dxVU1.latestTakeWaitsForDisk()) {
        const bool opened = dxVU1.latestTakeFileOpened();
        const RecordingWriter::GivenUp given = dxVU1.giveUpLatestTake();
        if (!opened)
            sayTakeLostAtClose(QStringLiteral("its file had not opened"), given.lost, {}, 0,
                               QStringLiteral("Its disk had not made the take's file yet: should it make it "
                                              "once the recorder has ended, an empty file may be left at %1.")
                                   .arg(m_recordPath));
        else
            sayTakeLostAtClose(QStringLiteral("its disk had not taken it"), given.lost, {}, given.kept);
    }
    m_closeWaitsForTake = false;
    dropRecordLook();
    dxVU1.dropHeld();
    // What the control had to say and is not shown yet is said before it goes.
    if (!m_boxDueUp) showBoxesDue();
    setEnabled(false);
    QCoreApplication::processEvents();
    dxVU1.ShutDown();
    // What the close exists to keep goes to the disk before the wind-down: a
    // run cut short during it (a further request to end, the session's
    // end) loses nothing.
    saveSettings();
    program().flushSettings();
    // Two seconds of the monotonic tick count, which a change of the time of
    // day (or midnight) does not disturb; events keep running meanwhile, and
    // between them the window sleeps, woken at the end by a timer.
    Clock& clock = program().clock();
    const quint32 start = clock.tickCount();
    QTimer windDownOver;
    windDownOver.setSingleShot(true);
    for (quint32 passed; (passed = quint32(clock.tickCount() - start)) < kCloseWaitMs;) {
        windDownOver.start(int(kCloseWaitMs - passed));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (Form* browser = program().registry().find(QStringLiteral("frmDRIVE"))) browser->Unload();
    Unload();
}

void FRMMAIN::sayTakeLostAtClose(const QString& why, double seconds, const QString& boxWhy, double kept,
                                 const QString& after) {
    const auto secondsText = [](double s) { return QString::number(s, 'f', 2).toStdString(); };
    std::string said =
        "Recorder: the take into \"" + printableName(m_recordPath.toStdString()) + "\" was not made";
    if (kept > 0)
        said += " whole: " + why.simplified().toStdString() + "; it holds " + secondsText(kept) +
                " s of sound, and the " + secondsText(seconds) + " s past them are lost.";
    else
        said += ": " + why.simplified().toStdString() + "; the " + secondsText(seconds) +
                " s of sound captured for it are lost.";
    if (!after.isEmpty()) said += ' ' + printableName(after.toStdString());
    RecordingWriter::sayLostAtEnd(said + '\n');
    QString box = kept > 0 ? QStringLiteral("Its disk had not taken all of the take.\n\nThe take holds %1 "
                                            "seconds of sound; %2 seconds of it were lost.")
                                 .arg(kept, 0, 'f', 2)
                                 .arg(seconds, 0, 'f', 2)
                           : (boxWhy + RecorderEngine::takeNotMade(seconds)).trimmed();
    if (!after.isEmpty()) box += QStringLiteral("\n\n") + after;
    showBox({box, vbExclamation, programTitle(), Unseen::AlreadySaid});
}

bool FRMMAIN::closedTakeOut() const {
    return takeWaitsForItsFile() || dxVU1.holding() || dxVU1.latestTakeWaitsForDisk();
}

void FRMMAIN::closeEvent(QCloseEvent* event) {
    if (!stillLoaded(*this)) return Form::closeEvent(event);
    // The close path unloads the window once it is done; it runs from the
    // event loop, as the close button's click does.
    event->ignore();
    QMetaObject::invokeMethod(this, &FRMMAIN::chameleonButton1_Click, Qt::QueuedConnection);
}

void FRMMAIN::chameleonButton2_Click() {
    showMinimized();
}

void FRMMAIN::picturebutton1_Click() {
    forms(program()).frmDRIVE().Show();
}

void FRMMAIN::Picture_MouseDown(const MouseArgs& args) {
    m_drag.press(args);
}

void FRMMAIN::Picture_MouseMove(const MouseArgs& args) {
    m_drag.move(*this, args);
}

namespace {
const QString kApp = QStringLiteral("recorder");
const QString kSection = QStringLiteral("Settings");
} // namespace

FRMMAIN::RestoredSettings FRMMAIN::restoreSettings() {
    RestoredSettings restored;
    // Whenever the window's place was stored, 0 included, the rest comes back
    // too; a value that is not a number keeps the start-up one.
    const std::optional<double> x = readPlace(kApp, kSection, QStringLiteral("X"));
    if (!x) return restored;
    restored.any = true;
    const std::optional<double> y = readPlace(kApp, kSection, QStringLiteral("Y"));
    Move(*x, y.value_or(double(Top())));
    auto number = [&](const char* key, const QString& fallback, int& out) {
        bool valid = false;
        const int value =
            program().GetSetting(kApp, kSection, QString::fromLatin1(key), fallback).toInt(&valid);
        if (valid) out = value;
        return valid;
    };
    restored.driver = 1;
    number("Driver", QStringLiteral("1"), restored.driver);
    auto select = [&](ComboBox& list, const char* key) {
        int index = -1;
        if (number(key, QString(), index) && index >= 0 && index < list.ListCount()) list.setListIndex(index);
    };
    select(cmbQuality, "Quality");
    select(cmbStyle, "Style");
    int calibration = 10;
    if (number("Calibration", QStringLiteral("10"), calibration)) hsCalibration.setValue(calibration);
    select(combo1, "Diskspace");
    return restored;
}

void FRMMAIN::saveSettings() {
    const auto save = [&](const char* key, const QString& value) {
        try {
            program().SaveSetting(kApp, kSection, QString::fromLatin1(key), value);
        } catch (const std::exception&) {
            // The settings are a convenience; a store that cannot be written
            // must not keep the window from closing.
        }
    };
    // Of its place only what this run changed: another recorder may have stored its own since.
    try {
        storePlace(kApp, kSection, QStringLiteral("X"), QStringLiteral("Y"));
    } catch (const std::exception&) {
    }
    // A list the capture never filled keeps the stored entry rather than
    // storing "none" over it.
    save("Driver",
         QString::number(cmBsounddriver.ListCount() > 0 ? cmBsounddriver.ListIndex() : m_restoredDriver));
    save("Quality", QString::number(cmbQuality.ListIndex()));
    save("Style", QString::number(cmbStyle.ListIndex()));
    save("Calibration", QString::number(hsCalibration.value()));
    save("Diskspace", QString::number(combo1.ListIndex()));
}

void FRMMAIN::fillDeviceList() {
    // The capture's thread finds the devices after the window is up, and
    // again when a sound server comes (back): the list follows, keeping the
    // user's pick while it is listed, else the stored entry.
    const bool wasEmpty = cmBsounddriver.ListCount() == 0;
    const QString picked = wasEmpty ? QString() : cmBsounddriver.Text();
    cmBsounddriver.Clear();
    const int count = dxVU1.DeviceCount();
    for (int number = 1; number <= count; ++number)
        if (dxVU1.DeviceType(number) == 1) cmBsounddriver.AddItem(dxVU1.DeviceName(number));
    const int entries = cmBsounddriver.ListCount();
    if (entries == 0) {
        cmBsounddriver.setEnabled(false);
        return;
    }
    if (wasEmpty && m_activity != Activity::Playing) cmBsounddriver.setEnabled(true);
    int index = -1;
    for (int i = 0; i < entries && !picked.isEmpty(); ++i)
        if (cmBsounddriver.List(i) == picked) index = i;
    if (index < 0) index = m_restoredDriver >= 0 && m_restoredDriver < entries ? m_restoredDriver : 0;
    cmBsounddriver.setListIndex(index);
}

int FRMMAIN::FindCaptureDevice(const QString& name, int type) {
    const int count = dxVU1.DeviceCount();
    for (int number = 1; number <= count; ++number)
        if (dxVU1.DeviceName(number) == name && dxVU1.DeviceType(number) == type) return number;
    return count + 1;
}

void FRMMAIN::SelectDriver() {
    DeviceIndex = qint16(FindCaptureDevice(cmBsounddriver.Text(), 1));
}

void FRMMAIN::endRequestCame() {
    m_endRequested = true;
}

void FRMMAIN::closeOnEndRequest() {
    m_endRequested = true;
    if (Form* browser = program().registry().find(QStringLiteral("frmDRIVE"))) browser->hide();
    hide();
    chameleonButton1_Click();
}

} // namespace ovalis::recorder
