#pragma once
// The main window of ovalis6: the status displays, the six volume sliders
// whose copies stand on every page and on the remote, the scenario list and
// the fourteen presets, the page switches, and the start-up that brings the
// mixer and every hidden window up.
//
// Other windows use (besides the controls below):
//   page switches      xpbs6_Click, chameleonButton19_Click, xpbs200_Click,
//                      xpbs37_Click, chameleonButton11_Click, xpbs22_Click,
//                      randombank1 ... randombank4, chameleonButton23_Click
//   slider broadcasts  ucSlider2_Scroll, ucSlider3_Scroll, ucSlider4_Scroll,
//                      ucSlider5_Scroll, HScroll2_Scroll (and setting a
//                      slider's value, which runs its broadcast)
//   scenarios          doload, cmdpreset_Click, chameleonButton9_Click,
//                      chameleonButton4_Click
//   status displays    checklcd, loadlcd1, loadlcd3, loadlcd6,
//                      Command3_Click, Command4_Click, Command1_Click
//   visual mode        XpBs15_Click, XpBs23_Click, XpBs2_Click, xpbs25_Click
//   alarm              xpbs27_Click, xpbs28_Click
//   mute               mute_Click
#include "app/carrierlabel.h"
#include "app/scenariofiles.h"
#include "controls/chameleonbutton.h"
#include "controls/klistbox.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/mastervolume.h"
#include "controls/picture.h"
#include "controls/textbox.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "platform/dialogs.h"
#include "platform/disk/listedfolder.h"
#include "platform/disk/poollookups.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QStringList>
#include <QSystemTrayIcon>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace ovalis {

class SoundPage;

class frmmain : public Form {
    Q_OBJECT

public:
    explicit frmmain(Program& program);
    ~frmmain() override;

    // The window's size, which every page shares (twips).
    static constexpr int kWidthTwips = 11010;
    static constexpr int kHeightTwips = 8335;

    // ---- Controls -------------------------------------------------------
    // The picture box covering the window; every other control sits on it.
    QWidget Picture1;
    // (Containers come before what they contain: members go in reverse.)
    QWidget Picture8;  // status displays panel
    QWidget Frame1;    // preset area
    QWidget Frame2;    // frame of the preset buttons
    QWidget Picture7;  // preset display panel
    QWidget Picture13; // scenario information panel

    // Status displays: 1 scenario and status, 2 clock and alarm, 3 scheduler,
    // 4 auto-randomize, 5 presets, 6 effects, 7 last random sound, 8 visual
    // mode.
    LCD LCD1, LCD2, LCD3, LCD4, LCD5, LCD6, LCD7, LCD8;
    // Carries the status displays' backlight (its back colour) for the
    // windows that copy it, such as the options window.
    Shape Shape5;

    // Volume sliders: random group, background group, master, CD, Bwaves
    // group, MP3.
    ucSlider ucSlider1, ucSlider2, ucSlider3, ucSlider4, ucSlider5, hscroll2;
    Label Label1, Label2, Label3, Label4, Label5, Label12; // their captions
    Label Label6;                                          // title
    Label Label8;                                          // "Scenario Information"

    // Presets: the buttons and the captions that record their scenarios.
    std::array<chameleonButton, 14> cmdpreset;
    std::array<CarrierLabel, 14> Label300;

    // The desktop's master volume, beside the master slider.
    MasterVolume MasterVolume1;

    // Scenario list and notes.
    KListBox combobox1;
    TextBox Text7;
    TextBox Text1, Text3;

    // Hidden carriers: names handed over by other windows.
    CarrierLabel Label23; // slideshow picture set
    CarrierLabel Label24; // panoramic picture
    TextBox Text4;        // last random sound played
    TextBox Text5;        // its page and column
    // Hidden buttons used only through their click handlers.
    chameleonButton Command1, Command3, Command4;

    // Page switches and page-level buttons.
    chameleonButton xpbs6, chameleonButton19, xpbs200, xpbs37, chameleonButton11, xpbs22;
    chameleonButton chameleonButton23; // "Switch To Controller"
    chameleonButton chameleonButton8;  // hide
    // Scenario commands.
    chameleonButton chameleonButton9, chameleonButton4, chameleonButton2;
    chameleonButton chameleonButton3, chameleonButton15, chameleonButton10;
    chameleonButton xpbs24, chameleonButton13, chameleonButton14, chameleonButton7, chameleonButton24;
    // Other commands and tool windows.
    chameleonButton chameleonButton20, xpbs15, chameleonButton16, xpbs23, chameleonButton18;
    chameleonButton xpbs2, xpbs8, xpbs28, xpbs27, picturebutton3, chameleonButton22;
    chameleonButton chameleonbutton1, chameleonButton12, chameleonButton17, chameleonButton5;
    chameleonButton chameleonButton6, xpbs10, xpbs13, xpbs25, chameleonButton21;

    // Timers: clock, status line, first-run tips, preset flashing, and the
    // two one-shot refreshes of the auto-randomize status.
    Timer Timer2, Timer1001, Timer4, Timerflash, timerautorandomlcdupdate, Timercustomlcdupdate;

    // The tray menu and its items.
    QMenu mnutray;
    QMenu* viz = nullptr;  // "Visual "
    QMenu* scen = nullptr; // "Scenario": the scenario names (MNUFILELIST)
    QAction* mute = nullptr;

    // The scenario file names of config/scenarios (the hidden file list).
    QStringList File1;
    QPixmap Image1;

    // ---- Members --------------------------------------------------------
    QString PreviousRemoteFolder;
    QString PreviousRemoteVideo;

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;

    // Pages.
    void xpbs6_Click();
    void chameleonButton19_Click();
    void xpbs200_Click();
    void xpbs37_Click();
    void chameleonButton11_Click();
    void xpbs22_Click();
    void randombank1();
    void randombank2();
    void randombank3();
    void randombank4();
    void chameleonButton23_Click();
    void chameleonButton8_Click();
    void Form_MouseDown(const MouseArgs& args);
    void Form_MouseMove(const MouseArgs& args);
    void Picture1_MouseDown(const MouseArgs& args);
    void Picture1_MouseMove(const MouseArgs& args);
    void Picture1_MouseUp(const MouseArgs& args);

    // Sliders and mirrors.
    void ucSlider1_Change();
    void ucSlider1_Scroll() { ucSlider1_Change(); }
    void ucSlider2_Change();
    void ucSlider2_Scroll() { ucSlider2_Change(); }
    void ucSlider3_Change();
    void ucSlider3_Scroll() { ucSlider3_Change(); }
    void ucSlider4_Change();
    void ucSlider4_Scroll() { ucSlider4_Change(); }
    void ucSlider5_Change();
    void ucSlider5_Scroll() { ucSlider5_Change(); }
    void hscroll2_Change();
    void HScroll2_Scroll() { hscroll2_Change(); }
    void mute_Click();
    bool muted() const;

    // Scenarios and presets.
    void doload(const QString& name);
    void chameleonButton9_Click();
    void chameleonButton4_Click();
    void cmdpreset_Click(int Index);
    void cmdpreset_MouseMove(int Index);
    void cmdpreset_MouseOut();
    // The scenarios of `folder` join the list once the folder has answered
    // (ListedFolder): within the call from a disk that answers, from the
    // event loop from one that answers late; `then` gets them after (those
    // of a newer list asked for meanwhile, which drops this one).
    void fillscenariolist(const QString& folder, std::function<void(const QStringList& names)> then = {});
    void buildscenariomenu(const QStringList& names);
    // The start's clean-up after saves a kill cut short (run before the
    // scenario list is filled): a scenario whose files were being put in
    // place is completed (one that cannot be is set aside, and the user is
    // told), and the temporary files of every other save go. Each folder is
    // cleaned on the pool, on its own disk, so a folder kept on a share that
    // does not answer holds no start; `scenariosDone` runs once the
    // scenarios folder's clean-up is over, within the call when its disk
    // answers at once.
    void finishInterruptedSaves(std::function<void()> scenariosDone = {});
    // ---- Scenarios and presets ----
    // Part 6 of a scenario (`path`, its file): the main window's sliders,
    // notes and visual-mode choices. Only doload calls it.
    void loadmainsettings(const QString& name, const QString& path);
    // The tray's "Load Random Scenario": the random choice without the
    // message for an empty list.
    void fg_Click();
    // A scenario item of the tray's "Scenario" menu (1 to n).
    void mnufilelist_click(int Index);
    void chameleonButton3_Click();  // "Save As"
    void chameleonButton15_Click(); // "Save"
    void chameleonButton10_Click(); // "Delete"
    // True for an existing plain file; the path is taken literally.
    bool FileExists(const QString& path) const;
    void xpbs24_Click(); // "Assign"
    void Timerflash_Timer();
    void chameleonButton14_Click(); // preset list "Save As"
    void chameleonButton24_Click(); // preset list "Load"
    void chameleonButton7_Click();  // preset list "Clear"
    // The installation's preset list, which a first start (no main2.tmp)
    // puts on the preset buttons.
    static constexpr const char* kShippedPresetList = "config/presets/Default.pst";
    // Save sets it just before it runs Save As, which then writes at once.
    bool OverwriteFlag = false;
    // "flashing" while an assignment waits for a preset click.
    QString PresetFlashState;
    QString PresetFileToAssign;
    bool PresetFlashPhase = false;
    CommonDialog CommonDialog1{program(), this}; // scenario to assign
    CommonDialog CommonDialog2{program(), this}; // preset lists
    // The scenario items of the tray's "Scenario" menu, in order.
    std::vector<QAction*> MNUFILELIST;

private:
    void wireScenarioControls();
    void enableScenarioControls(bool enabled);
    struct QueuedLoad {
        QString name;
        bool autoChange;
    };
    void runLoads(QueuedLoad load);
    std::optional<QueuedLoad> takeQueuedLoad();
    // True when the load ended within the call; false while it waits for
    // its files, whose answer (or the wait given up) ends it later.
    bool startLoad(const QString& name, bool autoChange);
    void applyLoad(const QString& name, bool autoChange, const ScenarioReads::Parts& parts);
    void failLoad(bool autoChange);
    void randomScenario(bool tellWhenEmpty);
    void refreshpresets();
    // The fourteen captions of a preset list file; false, with `captions`
    // untouched, when it cannot be read or holds fewer.
    static bool readPresetList(const QString& path, QStringList& captions);
    // The installation's preset list on the preset buttons, read off the
    // window's thread (the presets folder may be a link into a share):
    // within the call from a disk that answers, else when it answers, unless
    // a preset has been assigned by then.
    void takeShippedPresets();
    PoolLookups<std::optional<QStringList>> m_shippedPresets;
    ScenarioFiles scenarioFiles();
    // The load asked for last while one runs (or waits for its files), run
    // once it ends; an earlier one asked for meanwhile gives way to it.
    std::optional<QueuedLoad> m_queuedLoad;
    bool m_loading = false;
    ScenarioReads m_scenarioReads;
    // The scenario list's reads of its folder, and the start's clean-ups.
    ListedFolder m_scenarioList;
    std::function<void(const QStringList& names)> m_whenScenariosListed;
    PoolLookups<QString> m_cleanUps;
    // The notes' focus watch on the application. Cut first when the window
    // goes: its controls are destroyed before the window's QObject, and a
    // control losing focus on the way raises the signal.
    QMetaObject::Connection m_notesFocus;

public:
    // Status displays.
    void checklcd();
    void loadlcd1();
    void loadlcd3();
    void loadlcd6();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Text4_Change();
    void Text5_Change();
    void Label23_Change();
    void Label24_Change();
    void Label300_Change(int Index);
    void Timer2_Timer();
    void Timer1001_Timer();
    void Timer4_Timer();
    void timerautorandomlcdupdate_Timer();
    void Timercustomlcdupdate_Timer();

    // Visual mode, players, alarm, exit.
    void XpBs15_Click();
    void XpBs23_Click();
    void XpBs2_Click();
    void XpBs8_Click();
    void xpbs27_Click();
    void xpbs28_Click();
    void xpbs25_Click();

    // The notification-area icon with the tray menu, and its tip.
    void AddTrayIcon();
    void SetTrayTip(const QString& tip);

    // Every page, in the order the broadcasts go through them.
    std::vector<SoundPage*> pages();

    // ---- Exit, status, commands, tray ----
    // The exit routine (xpbs25_Click above) and the previous-run load.
    // endOnRequest: the exit routine asked for from outside (a signal, the
    // desktop session ending); the one difference is that its message of the
    // files it could not save closes by itself after kUnsavedMessageTimeout,
    // so a session waiting for the program to end is not held for ever (the
    // lines are on standard error as well). 30 s: time to read a few lines,
    // and well inside the 90 s systemd gives a process to end before it
    // kills it.
    void endOnRequest();
    static constexpr std::chrono::seconds kUnsavedMessageTimeout{30};
    void chameleonButton2_Click();
    void recallprevious();

    // Commands.
    void chameleonButton20_Click();
    void chameleonButton16_Click();
    void chameleonButton18_Click();
    void SetRemoteWidth();
    void picturebutton3_Click();
    void chameleonButton22_Click();
    void Text7_GotFocus();
    void Text7_LostFocus();

    // The tray icon's clicks and the tray menu's items that are not scenario
    // loads.
    void TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);
    void slie_Click();
    void pan_Click();
    void load2_Click();
    void remot_Click();
    void mkkkk_Click();
    void quitapp_Click();
    bool hasTrayIcon() const { return m_tray != nullptr; }

private:
    void buildTrayMenu();
    void wireCommands();
    void loadpreviouspanels();
    // The exit routine, run from the top-level loop once no box is up
    // (Program::whenNoBoxIsUp), by exitNow; its steps: the state files
    // around the closing of the sound library (a file that cannot be
    // written is reported through reportSaveFailure), then the unloads.
    void exitRoutine(std::chrono::milliseconds messageTimeout);
    void exitNow(std::chrono::milliseconds messageTimeout);
    void storeStateAndCloseSound();
    void unloadEveryWindow();
    // Closing the main window from the desktop ends the program through the
    // exit routine, as its exit button does.
    void closeEvent(QCloseEvent* event) override;
    bool m_exiting = false;
    // Asked for and waiting for the boxes that were up to close: the exit
    // asked for again meanwhile is the same exit, and its message closes by
    // itself after the limit any of the requests gave.
    std::optional<std::chrono::milliseconds> m_exitAsked;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showPage(SoundPage& page, const std::vector<Form*>& hideBefore, const std::vector<Form*>& hideAfter);
    // Where the pointer of a mouse event is on the screen: the event's own
    // position while a real event is handled, else `args` taken from `on`.
    QPoint pointerOnScreen(const QWidget& on, const MouseArgs& args) const;
    void setMasterFloor(int floor);

    // The captions beside the status displays' lines.
    std::vector<Label*> m_lcdCaptions;
    QSystemTrayIcon* m_tray = nullptr;
    WindowDrag m_drag{this};
    std::optional<QPoint> m_eventOnScreen;
    qint16 m_mutedMaster = 0;
};

} // namespace ovalis
