/*
 * Loads scenarios into the main window unattended, either when the clock reaches a row's time or
 * in turn from a playlist at a fixed interval. The three mode switches decide which of two timers
 * runs: the one-second check walks the clock through the rows, and the one-minute tick counts up
 * to the interval and then picks an entry. Rows fire from ScheduledScenarioName and m_matchTime
 * rather than straight from their text boxes. The playlist lives in two lists, list1 with the
 * names shown and List2 with the paths, which have to stay aligned index by index. Form_Load puts
 * back the mode, rows and playlist of the last run, and Form_Unload writes them.
 */
#include "scheduler/Timers.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/listlimit.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "media/frmremote2.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/windowdrag.h"
#include "scheduler/clockseconds.h"
#include "scheduler/frmaddscenariodirectory.h"
#include "scheduler/schedulerfiles.h"

#include <QDateTime>

namespace ovalis {

namespace {

// The playlist's paths have a file of their own, so an unreadable list can be left alone on disk
// while the modes and rows are still saved.
const QString kTimersStateFile = QStringLiteral("Timersettings.tmp");
const QString kPathsFile = QStringLiteral("Timersettings2.tmp");
const QString kSchedulesFolder = QStringLiteral("config/scheduler/savedschedules");
const QString kPlaylistsFolder = QStringLiteral("config/scheduler/scenarioplaylists");
const QString kScenariosFolder = QStringLiteral("config/scenarios");

// The interval choices, in list order.
const char* const kIntervals[] = {"5 Min", "10 Min", "30 Min", "60 Min", "6 Hr", "12 Hr", "24 Hr"};

// Opens one of the window's file dialogs afresh; returns the path chosen,
// "" on a cancel, or when its disk does not answer (the window reads or
// writes it next).
QString ask(CommonDialog& dialog, const QString& filter, const QString& folder, bool save) {
    // The same dialog object serves several buttons, so the path of its last use is cleared first;
    // otherwise a cancel could pass for that old choice.
    dialog.FileName.clear();
    dialog.Filter = filter;
    dialog.InitDir = folder;
    save ? dialog.ShowSave() : dialog.ShowOpen();
    if (dialog.FileName.isEmpty() || !dialog.FileReachable()) return {};
    return dialog.FileName;
}

const QString kScheduleFilter = QStringLiteral("Schedule Files (*.sch)| *.sch");
const QString kPlaylistFilter = QStringLiteral("Scenario Playlist (*.scp)| *.scp");

} // namespace

Timers::Timers(Program& program)
    : Form(program), CommonDialog1(program, this), CommonDialog2(program, this),
      CommonDialog3(program, this) {
    buildControls();
}

// Initial values are set before the handlers are attached wherever a handler would reach other
// windows or shared values, because building must not switch modes or touch the main window. Keep
// that order when adding a control.
void Timers::buildControls() {
    setCaption(QStringLiteral("Scheduler"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(5490), twipsToPixels(8070));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    const auto place = placeOn;
    const auto button = [&](chameleonButton& b, QWidget& parent, const char* caption, double left, double top,
                            double width, void (Timers::*click)()) {
        place(b, parent, left, top, width, 345);
        b.setCaption(QString::fromLatin1(caption));
        b.onClick = [this, click] { (this->*click)(); };
    };

    // The title strip.
    place(Picture2, *this, 0, 0, 5490, 375);
    Picture2.setBorderStyle(0);
    place(Label3, Picture2, 120, 60, 3000, 255);
    Label3.setCaption(QStringLiteral("Scheduler"));
    Label3.setBackStyle(0);
    QFont bold = Label3.font();
    bold.setBold(true);
    Label3.setFont(bold);
    button(xpbs25, Picture2, "X", 5100, 30, 330, &Timers::xpbs25_Click);

    place(Picture1, *this, 0, 375, 5490, 7695);
    Picture1.setBorderStyle(0);

    // The mode panel.
    place(Frame13, Picture1, 120, 60, 5250, 1380);
    Frame13.setBorderStyle(0);
    place(Picture3, Frame13, 0, 0, 4080, 1380);
    Picture3.setBorderStyle(0);
    struct Mode {
        OptionButton& option;
        const char* caption;
        double top;
        void (Timers::*click)();
    };
    const Mode modes[] = {
        {Optionex3, "Change scenario at a specified interval", 60, &Timers::Optionex3_Click},
        {Optionex2, "Change scenario according to time of day", 480, &Timers::Optionex2_Click},
        {Optionex1, "Disable Scheduling", 900, &Timers::Optionex1_Click}};
    for (const Mode& m : modes) {
        place(m.option, Picture3, 120, m.top, 3900, 375);
        m.option.setCaption(QString::fromLatin1(m.caption));
    }
    // The design opens on the off mode.
    Optionex1.setValue(true);
    // Attached after the design's mode is set, so that setting it does not run Optionex1_Click,
    // which writes to the remote and the main window.
    for (const Mode& m : modes)
        m.option.onClick = [this, click = m.click] { (this->*click)(); };
    button(xpbs1, Frame13, "Close", 4200, 930, 990, &Timers::xpbs1_Click);

    place(Frame1, Picture1, 120, 1500, 5250, 6075);
    Frame1.setBorderStyle(0);
    // The three panels lie on the same spot and a mode shows one of them: Frame6 holds the
    // time-of-day rows, Frame11 the playlist, and Frame12 stands for the off mode. Frame12 is the
    // one left visible here.
    for (Frame* panel : {&Frame6, &Frame11, &Frame12}) {
        place(*panel, Frame1, 0, 0, 5250, 6075);
        panel->setBorderStyle(0);
    }
    Frame6.hide();
    Frame11.hide();

    // The time-of-day rows.
    place(Shape1, Frame6, 0, 0, 5250, 4545);
    place(Label2, Frame6, 480, 120, 2700, 255);
    Label2.setCaption(QStringLiteral("Scenario Name"));
    place(Label4, Frame6, 3300, 120, 1080, 255);
    Label4.setCaption(QStringLiteral("Time"));
    for (ovalis::Label* l : {&Label2, &Label4})
        l->setBackStyle(0);
    place(Line2, Frame6, 0, 0, 5250, 4545);
    Line2.setLine(120, 420, 5130, 420);
    for (int row = 1; row <= kRows; ++row) {
        // Rows are counted from 1 and lie 480 twips apart: row 1 at 540, row 2 at 1020, row 3 at
        // 1500.
        const double top = 540 + 480 * (row - 1);
        CheckBox& check = rowCheck(row);
        place(check, Frame6, 120, top + 30, 255, 255);
        check.setToolTip(QStringLiteral("Enable this timer"));
        check.onClick = [this, row] { Check_Click(row); };
        TextBox& name = nameBox(row);
        place(name, Frame6, 480, top, 2700, 315);
        name.setText(QStringLiteral("Not Selected"));
        name.setToolTip(QStringLiteral("Enter Scenario Name"));
        // The boxes stay locked until the row is ticked; Check_Click opens and locks them.
        name.setEnabled(false);
        TextBox& time = timeBox(row);
        place(time, Frame6, 3300, top, 1080, 315);
        time.setText(QStringLiteral("00:00:00"));
        time.setToolTip(QStringLiteral("Enter Time"));
        time.setAlignment(2);
        time.setEnabled(false);
        // Only a change from here on sets the time the row fires at.
        time.onChange = [this, row] { timeBox_Change(row); };
        place(picker(row), Frame6, 4500, top, 450, 315);
        picker(row).setToolTip(QStringLiteral("Choose a scenario"));
        picker(row).setCaption(QStringLiteral("..."));
        picker(row).onClick = [this, row] { picker_Click(row); };

        // The option pair lies outside the visible area; each pair is a group of its own.
        QWidget& holder = optionPair[std::size_t(row)];
        holder.setParent(&Frame6);
        holder.hide();
        firstOption(row).setParent(&holder);
        secondOption(row).setParent(&holder);
        firstOption(row).setValue(true);
        firstOption(row).setEnabled(false);
        secondOption(row).setEnabled(false);
    }
    place(Line3, Frame6, 0, 0, 5250, 4545);
    Line3.setLine(120, 4440, 5130, 4440);
    button(command[3], Frame6, "Save", 120, 4620, 1035, &Timers::command3_Click);
    command[3].setToolTip(QStringLiteral("Save this schedule"));
    button(load, Frame6, "Load", 1275, 4620, 1035, &Timers::load_Click);
    load.setToolTip(QStringLiteral("Load a saved schedule"));
    button(xpbs2, Frame6, "Reset", 3915, 4620, 1035, &Timers::xpbs2_Click);
    xpbs2.setToolTip(QStringLiteral("Reset every row"));

    // The interval playlist.
    place(list1, Frame11, 120, 120, 3720, 3810);
    // List2 is placed beyond the panel's 5250 twips and hidden. It carries the path behind each
    // name in list1, entry for entry.
    place(List2, Frame11, 6000, 0, 100, 100);
    List2.hide();
    struct PlaylistButton {
        chameleonButton& b;
        const char* caption;
        void (Timers::*click)();
    };
    const PlaylistButton side[] = {{xpbs3, "+ File", &Timers::xpbs3_Click},
                                   {xpbs4, "+ Dir", &Timers::xpbs4_Click},
                                   {chameleonButton1, "Del", &Timers::chameleonButton1_Click},
                                   {xpbs5, "Clear", &Timers::xpbs5_Click},
                                   {up, "Up", &Timers::up_Click},
                                   {Down, "Dn", &Timers::Down_Click},
                                   {xpbs7, "Save", &Timers::xpbs7_Click},
                                   {xpbs8, "Load", &Timers::xpbs8_Click}};
    // A button's place in the table is its place on the window: "Up", at index 4, lands at 120 +
    // 480 * 4 = 2040 twips.
    for (int i = 0; i < 8; ++i)
        button(side[i].b, Frame11, side[i].caption, 3960, 120 + 480 * i, 1035, side[i].click);
    xpbs3.setToolTip(QStringLiteral("Add a scenario to the list"));
    xpbs4.setToolTip(QStringLiteral("Add a folder of scenarios to the list"));
    chameleonButton1.setToolTip(QStringLiteral("Remove the selected scenario"));
    xpbs5.setToolTip(QStringLiteral("Empty the list"));
    xpbs7.setToolTip(QStringLiteral("Save this list"));
    xpbs8.setToolTip(QStringLiteral("Load a saved list"));
    place(Check[9], Frame11, 120, 4080, 3720, 315);
    Check[9].setCaption(QStringLiteral("Use Random Order"));
    place(Label1, Frame11, 120, 4500, 3720, 255);
    Label1.setCaption(QStringLiteral("Choose the interval between each change"));
    Label1.setBackStyle(0);
    place(Combo1, Frame11, 120, 4800, 1560, 315);
    for (const char* item : kIntervals)
        Combo1.AddItem(QString::fromLatin1(item));
    // This text is written differently from the list's "5 Min", but ParseInterval reads it the
    // same way: the number is 5 and the second word is not "Hr", so it means five minutes.
    Combo1.setText(QStringLiteral("5 min"));
    Combo1.onClick = [this] { Combo1_Click(); };

    // Both timers start disabled and the mode handlers switch them on. This one has to tick each
    // second because rows are matched to the second; Timerinterval ticks once a minute and so
    // counts minutes directly.
    Timer1.setInterval(1000);
    Timer1.setEnabled(false);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    Timerinterval.setInterval(60000);
    Timerinterval.setEnabled(false);
    Timerinterval.onTimer = [this] { Timerinterval_Timer(); };

    // The scheduler always follows the mouse; it takes no keys for the hotkeys.
    m_drag = new WindowDrag(this);
    m_drag->attach(this);
    m_drag->attach(&Picture2);
    m_drag->attach(&Picture3);
    for (QWidget* surface : std::initializer_list<QWidget*>{this, &Picture2, &Picture3})
        surface->setCursor(Qt::ArrowCursor);
}

// Runs a save the user asked for and reports a failure at once in a message box. Form_Unload does
// not use it, since failures at exit go through reportSaveFailure. Exceptions other than Error
// pass through to the caller.
void Timers::saveOrSay(const QString& what, const std::function<void()>& save) {
    try {
        save();
    } catch (const Error& error) {
        program().MsgBox(what +
                             QStringLiteral(" could not be saved; a copy saved before stays as it was.\n\n") +
                             error.message(),
                         vbExclamation);
    }
}

QString Timers::folder(const QString& relative) const {
    return program().path(relative);
}

// ---- Load and unload ----------------------------------------------------------

void Timers::Form_Load() {
    // Colours are not worth failing the load for, so an error here is passed over and the window
    // keeps the colours it has.
    resumeNext([&] { docolors(); });
    if (!restorePosition(QStringLiteral("Settings26"))) openCentredOver();
    ProgramValues& v = values(program());
    v.SchedulerMinuteCount = 0;

    const QString pathsFile = program().path(kPathsFile);
    if (FileExists(pathsFile)) {
        QStringList paths;
        // An unreadable list leaves the playlist empty, and stays on disk as
        // it is: the unload does not write the empty list over it. One too
        // long to read is moved aside instead, so that it does not cost every
        // later run its list.
        try {
            paths = readLineList(pathsFile);
        } catch (const Error& error) {
            // The list counts as refused unless the error is a TypeMismatch and the file was moved
            // aside. The || also means that no move is tried for other errors. Once the file is
            // out of the way, the unload may write a new one.
            m_pathsRefused = error.code() != ErrorCode::TypeMismatch ||
                             !setTooLongListAside(program(), pathsFile, error.message());
        } catch (...) {
            m_pathsRefused = true;
        }
        // The file holds paths alone; the names shown are rebuilt from them, which keeps both
        // lists the same length.
        for (const QString& path : paths)
            addToPlaylist(path, GetFileName(path) + QStringLiteral(".snl"));
    }

    const QString stateFile = program().path(kTimersStateFile);
    if (!FileExists(stateFile)) {
        // Without saved settings the rows keep their design values and the mode stays off.
        // Returning here also skips the status refresh at the end.
        keepOff();
        return;
    }
    TimerSettingsFile state;
    // If the read throws, the load goes on with the state as constructed, and each value below is
    // applied only if it is present.
    resumeNext([&] { state = TimerSettingsFile::read(stateFile); });

    // The saved mode runs its switch, even where the design already shows it.
    // (Plain functions rather than member pointers: gcc's sanitizers report calls through member pointers
    // of these windows falsely.)
    OptionButton* modes[] = {&Optionex1, &Optionex2, &Optionex3};
    void (*switches[])(Timers&) = {[](Timers& w) { w.Optionex1_Click(); },
                                   [](Timers& w) { w.Optionex2_Click(); },
                                   [](Timers& w) { w.Optionex3_Click(); }};
    for (int i = 0; i < 3; ++i) {
        // With Optionex2 saved, index 0 is skipped; at index 1 the option is still clear, so
        // setting it runs its handler, which clears Optionex1. With Optionex1 saved, the option is
        // already set and setting it again would change nothing, hence the direct call.
        if (!state.modes[std::size_t(i)].value_or(false)) continue;
        if (modes[i]->Value())
            switches[i](*this);
        else
            modes[i]->setValue(true);
    }
    // Each value that cannot be applied (out of its control's range) leaves
    // that control as it is.
    if (state.intervalItem) resumeNext([&] { Combo1.setListIndex(*state.intervalItem); });
    if (state.randomOrder) resumeNext([&] { Check[9].setValue(*state.randomOrder); });
    const ScheduleRows& rows = state.rows;
    for (int row = 1; row <= kRows; ++row) {
        // The saved arrays count from 0, the window's rows from 1.
        const std::size_t i = std::size_t(row - 1);
        if (rows.enabled[i]) resumeNext([&] { rowCheck(row).setValue(*rows.enabled[i]); });
    }
    for (int row = 1; row <= kRows; ++row)
        if (const auto& name = rows.names[std::size_t(row - 1)]) nameBox(row).setText(*name);
    for (int row = 1; row <= kRows; ++row)
        if (const auto& time = rows.times[std::size_t(row - 1)]) timeBox(row).setText(*time);
    for (int row = 1; row <= kRows; ++row) {
        const std::size_t i = std::size_t(row - 1);
        if (state.firstOptions[i]) firstOption(row).setValue(*state.firstOptions[i]);
        if (state.secondOptions[i]) secondOption(row).setValue(*state.secondOptions[i]);
    }
    // This is the name a row loads when it fires. The name box is display text, so restoring the
    // box alone would leave the row without its scenario.
    for (int row = 1; row <= kRows; ++row)
        if (const auto& scenario = rows.scenarios[std::size_t(row - 1)])
            ScheduledScenarioName[std::size_t(row)] = *scenario;
    RefreshSchedulerStatus();
}

// Stops both timers and shows the off panel, for Optionex1_Click and keepOff alike. It clears the
// other two options but does not set Optionex1: in the click it is already set, and on a load
// without saved settings it still has the design's value.
void Timers::showOff() {
    Timerinterval.setEnabled(false);
    Timer1.setEnabled(false);
    Frame12.show();
    Optionex2.setValue(false);
    Optionex3.setValue(false);
    Frame6.hide();
    Frame11.hide();
}

// The off state for a start without saved settings. Unlike Optionex1_Click it passes over an error
// from the remote and calls loadlcd1 on the main window in place of Command3_Click.
void Timers::keepOff() {
    showOff();
    Forms f(program());
    resumeNext([&] { f.frmremote2().Label16.setCaption(QStringLiteral("Scheduler Off")); });
    f.frmmain().loadlcd1();
}

void Timers::Form_Unload(int& Cancel) {
    (void)Cancel;
    resumeNext([&] { storePosition(QStringLiteral("Settings26")); });

    // Everything is gathered from the controls before the first write, and each file is saved on
    // its own, so a failure with one does not keep the other from being written.
    TimerSettingsFile state;
    for (int row = 1; row <= kRows; ++row) {
        const std::size_t i = std::size_t(row - 1);
        state.rows.enabled[i] = qint16(rowCheck(row).Value());
        state.rows.names[i] = nameBox(row).Text();
        state.rows.times[i] = timeBox(row).Text();
        state.firstOptions[i] = firstOption(row).Value();
        state.secondOptions[i] = secondOption(row).Value();
        state.rows.scenarios[i] = ScheduledScenarioName[std::size_t(row)];
    }
    state.modes = {Optionex1.Value(), Optionex2.Value(), Optionex3.Value()};
    state.intervalItem = qint16(Combo1.ListIndex());
    state.randomOrder = qint16(Check[9].Value());
    // The paths come from List2, not the names from list1, because the next load rebuilds the
    // names from the paths.
    QStringList paths;
    for (int i = 0; i < List2.ListCount(); ++i)
        paths << List2.List(i);

    // A failed save keeps the file of the last run, and the user hears of it
    // (at the program's exit, in the exit's one message).
    const auto save = [this](const QString& name, const auto& write) {
        const QString path = program().path(name);
        try {
            write(path);
        } catch (const Error& error) {
            reportSaveFailure(
                program(), path, error,
                QStringLiteral("The scheduler could not save %1; the copy saved before stays.").arg(name));
        }
    };
    save(kTimersStateFile, [&](const QString& path) { state.write(path); });
    // The refusal noted in Form_Load holds for the whole run, so the file on disk is left as it
    // was whatever the list holds now.
    if (!m_pathsRefused) save(kPathsFile, [&](const QString& path) { writeLineList(path, paths); });
}

// ---- Public operations ------------------------------------------------------

void Timers::cmdmoveup_click(ListBox& list) {
    // Inserts a copy above and then removes the original, which the insertion has pushed down to i
    // + 1. With A, B, C and C selected (i = 2), the list becomes A, C, B, C, then A, C, B, with
    // entry 1 selected. The first entry, or no selection, stays put.
    const int i = list.ListIndex();
    if (i <= 0) return;
    list.AddItem(list.List(i), i - 1);
    list.RemoveItem(i + 1);
    list.setListIndex(i - 1);
}

void Timers::cmdmovedown_click(ListBox& list) {
    // The copy goes in at i + 2, past the neighbour below, and the original is still at i when it
    // is removed. With A, B, C and A selected, the list becomes A, B, A, C, then B, A, C, with
    // entry 1 selected. For the last but one entry, i + 2 equals the count and the copy is
    // appended.
    const int i = list.ListIndex();
    if (i < 0 || i >= list.ListCount() - 1) return;
    list.AddItem(list.List(i), i + 2);
    list.RemoveItem(i);
    list.setListIndex(i + 1);
}

// The namespace prefix is needed: without it the member would call itself without end.
QString Timers::GetFileName(const QString& path) {
    return ovalis::GetFileName(path);
}

// Loads a row's scenario. The mark is set before doload so that it already stands while the load
// runs; Timerinterval_Timer sets the same mark but calls loadlcd3 where this calls loadlcd6.
void Timers::doloadroutine(const QString& name) {
    values(program()).AutoChangeMark = QStringLiteral("Auto");
    frmmain& main = forms(program()).frmmain();
    main.loadlcd6();
    main.doload(name);
}

// Reads the colour the main window's Picture1 has at this moment rather than a scheme role, so
// docolors has to run again after that window is recoloured.
std::int64_t Timers::mainBackground() {
    return fromQColor(forms(program()).frmmain().Picture1.palette().color(QPalette::Window));
}

void Timers::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };
    const std::int64_t back = mainBackground();

    Picture3.setBackColor(role(8));
    for (OptionButton* o : {&Optionex1, &Optionex2, &Optionex3})
        o->setBackColor(back);
    for (int n = 1; n <= 9; ++n)
        Check[std::size_t(n)].setBackColor(back);
    Picture2.setBackColor(back);
    Picture1.setBackColor(back);
    for (Frame* f : {&Frame6, &Frame11, &Frame12, &Frame1})
        f->setBackColor(back);
    for (ComboBox* c : {&Combo1}) {
        c->setBackColor(role(12));
        c->setForeColor(role(13));
    }
    list1.setBackColor(role(12));
    list1.setForeColor(role(13));
    // Takes the colour from Frame1, so it has to come after the loop that colours the frames. The
    // buttons below depend on the same order.
    Frame13.setBackColor(Frame1.BackColor());

    std::vector<chameleonButton*> buttons = {&xpbs1, &xpbs2, &xpbs3, &xpbs4, &xpbs5,      &xpbs7,
                                             &xpbs8, &up,    &Down,  &load,  &command[3], &chameleonButton1};
    for (int row = 1; row <= kRows; ++row)
        buttons.push_back(&picker(row));
    for (chameleonButton* b : buttons)
        b->setBackColor(Frame1.BackColor());
    // The "X" joins the list after the back colours are given out, so it gets the text and hover
    // colours but no back colour. The two settings that follow the loop replace the text colour it
    // has just received.
    buttons.push_back(&xpbs25);
    for (chameleonButton* b : buttons) {
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    // The "X" keeps the desktop's button face, on which the scheme's button text may not show (a dark
    // scheme's light text on a light face): its caption there is the desktop's button text, and the
    // scheme's only on the scheme's face under the pointer.
    xpbs25.setForeColor(vbButtonText);
    xpbs25.setForeOver(role(6));
    for (OptionButton* o : {&Optionex1, &Optionex2, &Optionex3})
        o->setForeColor(role(6));
    Check[9].setForeColor(role(6));
    for (ovalis::Label* l : {&Label1, &Label2, &Label4})
        l->setForeColor(role(6));
    Label3.setForeColor(role(10));
    for (int row = 1; row <= kRows; ++row) {
        for (TextBox* box : {&nameBox(row), &timeBox(row)}) {
            box->setBackColor(role(12));
            box->setForeColor(role(13));
        }
    }
    Shape1.setBorderColor(role(9));
    Line2.setBorderColor(role(9));
    Line3.setBorderColor(role(9));
}

// ---- Modes --------------------------------------------------------------------

void Timers::Optionex1_Click() {
    // The timers stop first, so no change can be due while the other windows are brought up to
    // date.
    showOff();
    Forms f(program());
    f.frmremote2().Label16.setCaption(QStringLiteral("Scheduler Off"));
    f.frmmain().Command3_Click();
}

void Timers::Optionex2_Click() {
    Forms f(program());
    f.frmremote2().Label16.setCaption(QStringLiteral("Scheduler Enabled"));
    // The modes exclude each other, so the minute timer is stopped before the clock check starts.
    Timerinterval.setEnabled(false);
    // The check starts afresh: its first tick reads only its own second.
    if (!Timer1.Enabled()) m_seconds.reset();
    // If the check was already running, m_seconds has been kept, and the seconds since its last
    // tick will still be looked at.
    Timer1.setEnabled(true);
    Frame12.hide();
    Frame11.hide();
    Frame6.show();
    Optionex1.setValue(false);
    Optionex3.setValue(false);
    f.frmmain().Command3_Click();
}

void Timers::Optionex3_Click() {
    Timer1.setEnabled(false);
    Timerinterval.setEnabled(true);
    // Counting from zero puts the first change a whole interval after the mode is chosen.
    values(program()).SchedulerMinuteCount = 0;
    Frame12.hide();
    Optionex2.setValue(false);
    Optionex1.setValue(false);
    Frame6.hide();
    Frame11.show();
    // Takes over the interval shown in the box, which may have been typed while another mode was
    // on. Optionex3 has to be set by now for the status refresh inside to take the interval
    // branch.
    ParseInterval();
    Forms f(program());
    f.frmmain().Command3_Click();
    f.frmremote2().Label16.setCaption(QStringLiteral("Scheduler Enabled"));
}

void Timers::Combo1_Click() {
    // Without this, a shorter choice could fire at the next tick: with 20 minutes counted towards
    // 30, choosing "10 Min" would find 21 >= 10 and change at once.
    values(program()).SchedulerMinuteCount = 0;
    ParseInterval();
}

void Timers::ParseInterval() {
    ProgramValues& v = values(program());
    const QStringList words = Combo1.Text().split(u' ');
    // A typed text whose first word is no whole number (or whose interval
    // would not fit the counters) keeps the interval in force.
    bool ok = false;
    const int n = words.value(0).toInt(&ok);
    // "Hr" is matched exactly, and any other second word, or none, means minutes. "6 Hr" gives a
    // target of 6 and an interval of 360 minutes; "30 Min" gives 30 for both.
    const bool hours = words.size() > 1 && words[1] == QLatin1String("Hr");
    // Multiplied in 64 bits so that a huge typed number cannot overflow before the range check.
    // "600 Hr" comes to 36000, which is above 32767, so the interval in force stays.
    const qint64 minutes = hours ? qint64(n) * 60 : n;
    if (ok && n >= -32768 && n <= 32767 && minutes >= -32768 && minutes <= 32767) {
        v.SchedulerTargetMinutes = qint16(n);
        v.SchedulerIntervalMinutes = qint16(minutes);
    }
    // Choosing an interval in another mode stores it but does not start the minute timer.
    if (Optionex3.Value()) Timerinterval.setEnabled(true);
    RefreshSchedulerStatus();
}

void Timers::RefreshSchedulerStatus() {
    // Called at each minute's tick as well as on a change of interval. Interval mode goes through
    // Command4_Click; the off and time-of-day modes share Command3_Click.
    frmmain& main = forms(program()).frmmain();
    if (Optionex3.Value())
        main.Command4_Click();
    else
        main.Command3_Click();
}

// ---- The two timers -------------------------------------------------------------

void Timers::Timer1_Timer() {
    // Hands over each second since the last tick, not just the present one. If ticks fall at
    // 07:59:59 and 08:00:01, a row set for 08:00:00 still fires.
    m_seconds.walk(program().clock().now(),
                   [this](const QDateTime& second) { checkRows(clockText(second)); });
}

// Times are compared as text, so a row whose time is not written just as clockText writes it does
// not fire. Rows sharing a second are loaded one after another in row order, which makes the
// highest row the last one loaded.
void Timers::checkRows(const QString& time) {
    for (int row = 1; row <= kRows; ++row)
        if (time == m_matchTime[std::size_t(row)] && rowCheck(row).Value() == 1)
            doloadroutine(ScheduledScenarioName[std::size_t(row)]);
}

// Counts one minute and changes the scenario when the interval is full. With an interval of 5,
// ticks one to four return early; the fifth sets the count back to 0 and moves on.
void Timers::Timerinterval_Timer() {
    ProgramValues& v = values(program());
    v.SchedulerMinuteCount = qint16(v.SchedulerMinuteCount + 1);
    RefreshSchedulerStatus();
    // The test is "at least", not "equal", so a count already past a newly shortened interval
    // still ends it.
    if (v.SchedulerMinuteCount < v.SchedulerIntervalMinutes) return;
    // Reset before the empty-list test, so a playlist filled later waits for a whole interval to
    // pass.
    v.SchedulerMinuteCount = 0;
    if (list1.ListCount() == 0) return;
    const int position = nextPosition();
    list1.setListIndex(position);
    // Refreshed a second time because both the count and the selected entry have changed since the
    // first.
    RefreshSchedulerStatus();
    if (position < List2.ListCount()) List2.setListIndex(position);
    // The name comes from the path in List2, which has just been moved to the same position as
    // list1. That way the text shown in list1 plays no part in what is loaded.
    const QString name = GetFileName(List2.Text());
    v.AutoChangeMark = QStringLiteral("Auto");
    frmmain& main = forms(program()).frmmain();
    main.loadlcd3();
    main.doload(name);
}

// Picks the entry for the next change. The list must not be empty: with a count of 0 the random
// branch would return -1, which is why the caller tests for that first.
int Timers::nextPosition() {
    const int count = list1.ListCount();
    if (Check[9].Value() == 1) {
        // The whole part of r x count: every entry, the last included, can
        // come up (r x (count - 1) never reached the last one).
        const int drawn = int(double(program().Rnd()) * count);
        // With 4 entries, a draw of 0.80 gives 3.2 and so entry 3, the last. The min keeps the
        // result inside the list should the product ever reach the count. The same entry can come
        // up twice running.
        return std::min(drawn, count - 1);
    }
    const int selected = list1.ListIndex();
    // In order, with wrap-around: of 3 entries, 1 is followed by 2, and 2 by 0. No selection (-1)
    // also starts at 0.
    return selected < 0 || selected >= count - 1 ? 0 : selected + 1;
}

// ---- Rows -------------------------------------------------------------------------

void Timers::Check_Click(int row) {
    // Unticking locks the row's boxes but keeps what they hold. The picker is left alone, so a
    // scenario can be chosen before the row is ticked.
    const bool on = rowCheck(row).Value() == 1;
    nameBox(row).setEnabled(on);
    timeBox(row).setEnabled(on);
    firstOption(row).setEnabled(on);
    secondOption(row).setEnabled(on);
}

// Runs on each edit, so m_matchTime follows the box even while a time is half typed. The
// "00:00:00" from building was set before this handler was attached and does not pass through
// here, so ticking an untouched row does not by itself set it for midnight.
void Timers::timeBox_Change(int row) {
    m_matchTime[std::size_t(row)] = timeBox(row).Text();
}

void Timers::picker_Click(int row) {
    const QString path = ask(CommonDialog1, QStringLiteral("Sonmira Ovalis 6.0 scenarios (*.snl)| *.snl"),
                             folder(kScenariosFolder), false);
    if (path.isEmpty()) return;
    // The name box shows the file's name without its ".snl".
    const QString title = lastPathComponent(path);
    // The extension is matched in either case, and the 4 below is its length with the dot:
    // "Calm.SNL" shows as "Calm", while a name with another ending is shown whole.
    const bool snl = title.endsWith(QLatin1String(".snl"), Qt::CaseInsensitive);
    nameBox(row).setText(snl ? title.left(title.size() - 4) : title);
    // The name that will be loaded is stored apart from the box; editing the box later changes the
    // label, not the scenario.
    ScheduledScenarioName[std::size_t(row)] = GetFileName(path);
}

void Timers::xpbs2_Click() {
    if (program().MsgBox(
            QStringLiteral("This will reset all settings on this form. Do you wish to continue?"), vbYesNo) !=
        vbYes)
        return;
    // ScheduledScenarioName is not cleared. What keeps a reset row from loading is its cleared
    // tick, which checkRows tests; the time box's new text may well become its match time.
    for (int row = 1; row <= kRows; ++row) {
        nameBox(row).setText(QStringLiteral("Not Selected"));
        timeBox(row).setText(QStringLiteral("00:00:00"));
        rowCheck(row).setValue(0);
    }
}

void Timers::command3_Click() {
    const QString chosen = ask(CommonDialog3, kScheduleFilter, folder(kSchedulesFolder), true);
    if (chosen.isEmpty()) return;
    // A schedule file carries the rows alone: mode, interval, random order and the option pairs
    // are kept in the window's own state file.
    ScheduleFile schedule;
    for (int row = 1; row <= kRows; ++row) {
        const std::size_t i = std::size_t(row - 1);
        schedule.rows.enabled[i] = qint16(rowCheck(row).Value());
        schedule.rows.names[i] = nameBox(row).Text();
        schedule.rows.times[i] = timeBox(row).Text();
        schedule.rows.scenarios[i] = ScheduledScenarioName[std::size_t(row)];
    }
    saveOrSay(QStringLiteral("The schedule"), [&] { schedule.write(chosen); });
}

void Timers::load_Click() {
    const QString path = ask(CommonDialog3, kScheduleFilter, folder(kSchedulesFolder), false);
    if (path.isEmpty()) return;
    ScheduleFile schedule;
    // Read in full before any control is touched, so a file that cannot be opened leaves the
    // present rows unchanged.
    try {
        schedule = ScheduleFile::read(path);
    } catch (const Error& error) {
        program().MsgBox(QStringLiteral("The schedule could not be opened.\n\n%1").arg(error.message()),
                         vbExclamation);
        return;
    }
    // What can be read is applied; the rest of the rows stay as they are.
    const ScheduleRows& rows = schedule.rows;
    bool applied = true;
    for (int row = 1; row <= kRows; ++row) {
        const std::size_t i = std::size_t(row - 1);
        // resumeNext stands to the left of && on purpose: it runs for each row even after an
        // earlier one has failed. The other way round, the first failure would skip the rest.
        if (rows.enabled[i])
            applied = resumeNext([&] { rowCheck(row).setValue(*rows.enabled[i]); }) && applied;
    }
    for (int row = 1; row <= kRows; ++row)
        if (const auto& name = rows.names[std::size_t(row - 1)]) nameBox(row).setText(*name);
    for (int row = 1; row <= kRows; ++row)
        if (const auto& time = rows.times[std::size_t(row - 1)]) timeBox(row).setText(*time);
    for (int row = 1; row <= kRows; ++row)
        if (const auto& scenario = rows.scenarios[std::size_t(row - 1)])
            ScheduledScenarioName[std::size_t(row)] = *scenario;
    if (!schedule.intact || !applied)
        program().MsgBox(
            QStringLiteral("The schedule \"%1\" is damaged: only what could be read of it was loaded.")
                .arg(lastPathComponent(path)),
            vbExclamation);
}

// ---- Playlist ---------------------------------------------------------------------

void Timers::addToPlaylist(const QString& path, const QString& name) {
    // Entries should be added through here, since adding to one list alone would shift names
    // against paths from that point on.
    List2.AddItem(path);
    list1.AddItem(name);
}

void Timers::xpbs3_Click() {
    // A full list says so before a file is chosen for it.
    if (roomInList(program(), List2.ListCount(), 1) == 0) return;
    const QString path =
        ask(CommonDialog1, QStringLiteral("Scenario Files (*.snl)|*.snl"), folder(kScenariosFolder), false);
    if (path.isEmpty()) return;
    // A list left holding one empty entry (a saved list whose only line was
    // empty) is emptied; both lists go together so that they stay aligned.
    const auto lonelyEmpty = [](const ListBox& list) {
        return list.ListCount() == 1 && list.List(0).isEmpty();
    };
    if (lonelyEmpty(list1) || lonelyEmpty(List2)) {
        list1.Clear();
        List2.Clear();
    }
    addToPlaylist(path, lastPathComponent(path));
    // The first entry added becomes the selected one, so an ordered run carries on from it: once
    // more entries follow, the first change goes to the second entry.
    if (list1.ListCount() == 1) list1.setListIndex(0);
    if (List2.ListCount() == 1) List2.setListIndex(0);
}

void Timers::xpbs4_Click() {
    forms(program()).frmaddscenariodirectory().Show();
}

void Timers::chameleonButton1_Click() {
    const int position = list1.ListIndex();
    if (position < 0) return;
    list1.RemoveItem(position);
    // The same position is removed from List2 to keep the pairs together; the test covers a List2
    // that is shorter.
    if (position < List2.ListCount()) List2.RemoveItem(position);
    // Selecting the entry above makes the order carry on without a gap: after entry 2 is deleted,
    // 1 is selected and the next change takes the new entry 2. Deleting the first leaves no
    // selection, and the order starts again at 0.
    list1.setListIndex(position - 1);
}

void Timers::xpbs5_Click() {
    List2.Clear();
    list1.Clear();
}

void Timers::up_Click() {
    if (list1.ListCount() == 0) return;
    // List2's own selection may lag behind, since clicking a name does not move it here. It is set
    // to list1's first, so that both moves act on the same pair.
    List2.setListIndex(list1.ListIndex());
    cmdmoveup_click(list1);
    cmdmoveup2_click(List2);
}

void Timers::Down_Click() {
    if (list1.ListCount() == 0) return;
    // As in up_Click, the hidden list takes over the selection before both entries move.
    List2.setListIndex(list1.ListIndex());
    cmdmovedown_click(list1);
    cmdmovedown2_click(List2);
}

void Timers::xpbs7_Click() {
    const QString chosen = ask(CommonDialog2, kPlaylistFilter, folder(kPlaylistsFolder), true);
    if (chosen.isEmpty()) return;
    // The names shown are saved here, not the paths that Form_Unload writes. They are enough to
    // load from, because a change reduces its entry to the file name anyway.
    QStringList names;
    for (int i = 0; i < list1.ListCount(); ++i)
        names << list1.List(i);
    saveOrSay(QStringLiteral("The list"), [&] { writeLineList(chosen, names); });
}

void Timers::xpbs8_Click() {
    const QString path = ask(CommonDialog2, kPlaylistFilter, folder(kPlaylistsFolder), false);
    if (path.isEmpty()) return;
    // The file is read before the lists are cleared, so a failed read keeps the present playlist.
    QStringList entries;
    try {
        entries = readLineList(path);
    } catch (const Error&) {
        program().MsgBox(QStringLiteral("There was a problem loading the list"), vbInformation);
        return;
    }
    List2.Clear();
    list1.Clear();
    for (const QString& entry : entries)
        addToPlaylist(entry, GetFileName(entry) + QStringLiteral(".snl"));
}

void Timers::xpbs1_Click() {
    // In interval mode an empty playlist would leave each change with nothing to load, so "Close"
    // keeps the window open until there is an entry or another mode is chosen.
    if (Optionex3.Value() && list1.ListCount() == 0) {
        program().MsgBox(QStringLiteral("Please add one or more scenario files to the list, or select the "
                                        "'Disable Scheduling' option."),
                         vbOKOnly);
        return;
    }
    Hide();
}

void Timers::xpbs25_Click() {
    // Hides without the playlist test that "Close" makes. The window is not unloaded, so the timer
    // of the chosen mode goes on running.
    Hide();
}

} // namespace ovalis
