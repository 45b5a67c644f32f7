#pragma once
// The alarm clock. At its time of day it goes off once: it plays its sound in
// a loop through the sound library (fading in and stopping by itself when
// asked), or it closes the program or shuts the computer down. The main window
// owns the alarm's on and off switch (AlarmEnabled, AlarmArmed); this window
// owns the time, the sound, the options and the once-a-second clock check. It
// is loaded hidden at every start and only the exit unloads it, which writes
// alarm.tmp.
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/scrollbar.h"
#include "controls/textbox.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "scheduler/clockseconds.h"

#include <array>

namespace ovalis {

class WindowDrag;

class Alarm : public Form {
    Q_OBJECT

public:
    explicit Alarm(Program& program);

    // Where the shut-down command is kept: the settings under the program's
    // file name, section "Options".
    static constexpr const char* kShutdownKey = "Shutdown Command";
    // The command when none is set: shut down after a minute, the nearest
    // `shutdown` counts to the half minute the alarm once gave the user (it
    // can still be called off with `shutdown -c`).
    static constexpr const char* kDefaultShutdown = "shutdown -h +1";

    // ---- Controls (containers before what they hold) -------------------
    PictureBox Picture1;                // the whole window; the drag surface
    std::array<ovalis::Shape, 8> Shape; // Shape[2]..Shape[7], the frames
    ovalis::Label Label3;               // "Alarm Configuration"
    chameleonButton xpbs25;             // "X"
    ovalis::Label Label1;               // "Set Alarm Time"
    TextBox Text1;                      // hour
    VScrollBar VScroll1;
    TextBox Text2; // minute
    VScrollBar VScroll2;
    chameleonButton chameleonbutton1; // "Stop Alarm"
    ovalis::Label Label4;             // "Play alarm for ... secs"
    ComboBox scombobox1;              // the auto-stop duration in seconds
    ovalis::Label Label2;             // "Secs", outside the visible area
    CheckBox Check1;                  // "Repeat alarm continuously"
    CheckBox Check4;                  // "Fade in alarm volume"
    ovalis::Label Label5;             // "Max Alarm Volume"
    ucSlider hscroll2;                // the alarm volume, 0 to 255
    chameleonButton Command1;         // "Choose Alarm"
    chameleonButton xpbs2;            // "Stop Test", beneath "Test Alarm"
    chameleonButton xpbs1;            // "Test Alarm"
    chameleonButton config;           // "Use Default"
    ovalis::Label wavname;            // the sound's full path
    CheckBox Check2;                  // close the program at the alarm time
    CheckBox Check3;                  // shut the computer down at the alarm time
    chameleonButton Command3;         // "Close"
    CommonDialog cd1;

    Timer Timer1;         // the clock check, every second
    Timer Timer3;         // one fade-in step every 50 ms
    Timer Timercountdown; // the auto-stop, every second

    // The path the sound dialog gave last.
    QString MyFileName;
    // The design's "forever" (Qt reserves the word): mirrors Check1; nothing reads it.
    bool foreverMark = true;

    // The channel of the latest alarm or test sound; 0 before the first.
    int AlarmChannel = 0;
    qint16 FadeTarget = 0;
    qint16 CountdownSeconds = 0;

    // ---- Handlers and operations ---------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    // Public operations.
    // The actions in place of the sound: close the program, or shut the
    // computer down. Returns true when the program ends.
    bool ENABLEALARM_Click();
    // "Stop Test": stops the sound and swaps the test buttons back.
    void XpBs2_Click();
    void docolors();
    void checkalarms();
    // Stops the auto-stop and starts its count afresh (the main window's
    // alarm-off calls it, so an old count never switches off a re-armed alarm).
    void stopCountdown();

    void Timer1_Timer();
    void Timer3_Timer();
    void Timercountdown_Timer();
    void VScroll1_Change();
    void VScroll2_Change();
    void hscroll2_Change();
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Command1_Click();         // Choose Alarm
    void config_Click();           // Use Default
    void xpbs1_Click();            // Test Alarm
    void chameleonbutton1_Click(); // Stop Alarm
    void Command3_Click();         // Close

    // The auto-stop's duration in seconds: the box's number, 60 when it
    // holds none.
    double duration() const;
    bool testSounding() const { return !xpbs2.isHidden(); }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void startSound();
    int playAlarmFile();
    void shutDown();
    void updateCaption();
    QString defaultSound() const;

    ClockSeconds m_seconds;
    // The alarm has ended the program; nothing more is checked.
    bool m_ended = false;
    WindowDrag* m_drag = nullptr;
};

// The alarm switches on the main window and the alarm time on the main
// window's clock display and on the remote, from AlarmEnabled.
void ShowAlarmStatus(Program& program);

} // namespace ovalis
