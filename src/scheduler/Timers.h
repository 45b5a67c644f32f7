#pragma once
// The scenario scheduler. It changes the scenario by itself, either at up to
// eight set times of day or every few minutes from a playlist of scenarios
// taken in order or at random, and shows its state on the main window's
// scheduler display and on the remote. The main window loads it hidden at
// every start, so its load restores the saved mode and it runs whether or not
// the window is ever shown; only the program's exit unloads it, which writes
// Timersettings.tmp and Timersettings2.tmp.
//
// Row r (1 to 8) is made of the design's numbered controls:
//   enable     Check[r]                      (Check[9] is "Use Random Order")
//   name box   Text[4] (row 1), Text[r + 4] (rows 2-8)
//   time box   Text[r + 12]                  (Text13..Text20)
//   picker     command[r + 9]                (command10..command17)
//   options    Option[2r - 1] and Option[r + 16], a pair that is only stored
// The playlist is two lists kept aligned entry by entry: list1 shows
// "name.snl", the hidden List2 holds the path of that scenario's file.
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/optionbutton.h"
#include "controls/picture.h"
#include "controls/textbox.h"
#include "controls/timer.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "scheduler/clockseconds.h"

#include <array>
#include <functional>
#include <optional>

namespace ovalis {

class WindowDrag;

class Timers : public Form {
    Q_OBJECT

public:
    static constexpr int kRows = 8;

    explicit Timers(Program& program);

    // ---- Controls (containers before what they hold) -------------------
    PictureBox Picture2;    // title strip
    ovalis::Label Label3;   // "Scheduler"
    chameleonButton xpbs25; // "X"
    PictureBox Picture1;    // everything below the strip
    Frame Frame13;          // the mode panel
    PictureBox Picture3;    // behind the mode options
    OptionButton Optionex3, Optionex2, Optionex1;
    chameleonButton xpbs1; // "Close"
    Frame Frame1;          // holds the three panels below
    Frame Frame6;          // time-of-day rows
    Frame Frame11;         // interval playlist
    Frame Frame12;         // empty: the off mode

    ovalis::Label Label2, Label4; // "Scenario Name", "Time"
    std::array<CheckBox, 10> Check;
    std::array<TextBox, 21> Text;
    std::array<chameleonButton, 18> command;   // command3 "Save", command10..17 the pickers
    chameleonButton load;                      // "Load" (schedules)
    chameleonButton xpbs2;                     // "Reset"
    std::array<QWidget, kRows + 1> optionPair; // the hidden holders of each row's pair
    std::array<OptionButton, 25> Option;
    Shape Shape1;
    Line Line2, Line3;

    ListBox list1;
    ListBox List2;        // hidden: the paths
    ovalis::Label Label1; // "Choose the interval between each change"
    ComboBox Combo1;
    chameleonButton xpbs3, xpbs4, chameleonButton1, xpbs5, up, Down, xpbs7, xpbs8;

    Timer Timer1;        // the time-of-day check, every second
    Timer Timerinterval; // the minute count of the interval mode
    CommonDialog CommonDialog1, CommonDialog2, CommonDialog3;

    // The scenario each row loads (set by its picker, a schedule or the
    // saved state; never the name box's text).
    std::array<QString, kRows + 1> ScheduledScenarioName;

    CheckBox& rowCheck(int row) { return Check[std::size_t(row)]; }
    TextBox& nameBox(int row) { return Text[std::size_t(row == 1 ? 4 : row + 4)]; }
    TextBox& timeBox(int row) { return Text[std::size_t(row + 12)]; }
    chameleonButton& picker(int row) { return command[std::size_t(row + 9)]; }
    OptionButton& firstOption(int row) { return Option[std::size_t(2 * row - 1)]; }
    OptionButton& secondOption(int row) { return Option[std::size_t(row + 16)]; }
    // The time a row fires at: the time box's text as last set or edited,
    // empty until then.
    const QString& matchTime(int row) const { return m_matchTime[std::size_t(row)]; }

    // ---- Handlers and operations ---------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    // Public operations.
    void cmdmoveup_click(ListBox& list);
    void cmdmovedown_click(ListBox& list);
    void cmdmoveup2_click(ListBox& list) { cmdmoveup_click(list); }
    void cmdmovedown2_click(ListBox& list) { cmdmovedown_click(list); }
    static QString GetFileName(const QString& path);
    void doloadroutine(const QString& name);
    void docolors();

    // The mode switches.
    void Optionex1_Click();
    void Optionex2_Click();
    void Optionex3_Click();
    void Combo1_Click();
    void ParseInterval();
    void RefreshSchedulerStatus();
    void Timer1_Timer();
    void Timerinterval_Timer();

    // Rows.
    void Check_Click(int row);
    void timeBox_Change(int row);
    void picker_Click(int row);
    void xpbs2_Click();    // Reset
    void command3_Click(); // save a schedule
    void load_Click();     // load a schedule

    // Playlist.
    void xpbs3_Click();            // + File
    void xpbs4_Click();            // + Dir
    void chameleonButton1_Click(); // Del
    void xpbs5_Click();            // Clear
    void up_Click();
    void Down_Click();
    void xpbs7_Click();  // save a playlist
    void xpbs8_Click();  // load a playlist
    void xpbs1_Click();  // Close
    void xpbs25_Click(); // X

private:
    void buildControls();
    // Off: neither timer runs, the off panel shows and the two other modes
    // are cleared.
    void showOff();
    void keepOff();
    // One second of the time-of-day check: the rows whose match time reads
    // `time` and are enabled fire, in row order.
    void checkRows(const QString& time);
    int nextPosition();
    void addToPlaylist(const QString& path, const QString& name);
    QString folder(const QString& relative) const;
    // Runs a save; a failure is told to the user (`what` names the file).
    void saveOrSay(const QString& what, const std::function<void()>& save);
    std::int64_t mainBackground();

    std::array<QString, kRows + 1> m_matchTime;
    // The seconds the time-of-day check has looked at.
    ClockSeconds m_seconds;
    WindowDrag* m_drag = nullptr;
    // Timersettings2.tmp was there at load but could not be read, nor moved
    // aside: the unload leaves it as it is.
    bool m_pathsRefused = false;
};

} // namespace ovalis
