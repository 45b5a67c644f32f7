/*
 * Builds a page of seventeen looping sounds for the bank given to the constructor, plays them and
 * keeps their settings in a record. The controls hold the settings: a changed check box loads and
 * starts its sound in Check_Click, and later volume and pan changes reach the channel through
 * applyVolume and applyPan, which act only while the slot is marked as sounding. dosave writes the
 * control values in a fixed order and doload reads them back by position, so the two must change
 * together. Form_Unload saves through dosave, and docolors takes the page's colours from the
 * program's scheme.
 */
#include "panels/background/frmback.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/program.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFont>

namespace ovalis {

namespace {

// Record layout: items 1-58 are the sliders ucSlider1..ucSlider59 without
// ucSlider39 (item n is slider n up to 38, slider n + 1 from 39 on), items
// 59-94 the check boxes Check1..Check18 and Check20..Check37, items 95-128
// the spinners VScroll1..VScroll34.
constexpr int kRecordItems = 128;
constexpr int kFirstCheckItem = 59;
constexpr int kFirstSpinnerItem = 95;

const QString kConfigFilter = QStringLiteral("Background Config Files (*.bcf)|*.bcf");

// Item 38 gives slider 38 and item 39 gives slider 40, so slider 39 is skipped; the last one, item
// 58, gives slider 59.
int sliderOfItem(int item) {
    return item <= 38 ? item : item + 1;
}

// Item 76 gives n = 18 and so Check18; item 77 gives n = 19, moved on to Check20 because Check19
// has no place in the record. Item 94 ends at Check37.
int checkOfItem(int item) {
    const int n = item - kFirstCheckItem + 1;
    return n <= 18 ? n : n + 1;
}

// Slider numbers of the slots' columns, with or without the hidden row.
std::vector<int> column(int offset, bool hiddenRow) {
    std::vector<int> numbers;
    // With offset 20 the numbers run from 21 to 37, or to 38 with the hidden row.
    for (int k = 1; k <= frmback::kSlots + (hiddenRow ? 1 : 0); ++k)
        numbers.push_back(offset + k);
    return numbers;
}

// Slot rows: the first at 1800 twips, each 360 below the one before.
constexpr int rowTop(int k) {
    return 1800 + 360 * (k - 1);
}

} // namespace

// The table is built on the first call and lasts until the program ends, so a page can hold a
// reference to its bank instead of a copy.
const BackgroundBank& backgroundBank(int number) {
    static const BackgroundBank banks[] = {
        {1,
         QStringLiteral("frmback"),
         QStringLiteral("Background Bank One"),
         1,
         QStringLiteral("back.ini"),
         QStringLiteral("config/main/background bank one"),
         QStringLiteral("There was a problem loading the background bank one settings."),
         QStringLiteral("There was a problem saving the background bank one settings."),
         {"Hail on tin roof", "Rain on car roof", "Light rain", "Heavy rain", "Rain on leaves",
          "Rain on pavement", "Winter wind", "Light breeze", "Gusty wind", "Wind in leaves",
          "Wind in foliage", "Wind in trees", "Shingle ocean", "Rough sea", "Gentle ocean", "Harbor",
          "Lake shore"}},
        {2,
         QStringLiteral("frmback2"),
         QStringLiteral("Background Bank Two"),
         51,
         QStringLiteral("back2.ini"),
         QStringLiteral("config/main/background bank two"),
         // Each bank names itself, so the user can tell which of the two failed.
         QStringLiteral("There was a problem loading the background bank two settings."),
         QStringLiteral("There was a problem saving the background bank two settings."),
         {"Fountain", "Stream", "River", "Pine forest", "Woodland birds", "Country meadow", "Country lake",
          "African jungle", "Indian jungle", "Rainforest", "Night crickets", "Crickets", "Indian cicada",
          "African cicada", "Western cicada", "Campfire", "Crackling fire"}},
    };
    // Any number other than 2 gives bank one, which keeps the index inside the table.
    return banks[number == 2 ? 1 : 0];
}

frmback::frmback(Program& program, int bank)
    : DriftPage(program, Group::Background, backgroundBank(bank).title, kSlots), CommonDialog2(program, this),
      m_bank(backgroundBank(bank)) {
    // The arrays are members of this class and do not exist yet while the DriftPage constructor
    // runs, so they are handed over here in the body.
    takeSlots(Check, ucSlider);
    takeDrift(Text, VScroll, Timer);
    // The volume buttons leave the hidden row alone; pan and speed walk on
    // into it, as do the range buttons.
    m_volumeColumn = column(0, false);
    m_panColumn = column(20, true);
    m_speedColumn = column(41, true);
    // Low ends have the odd numbers; 2 * 18 - 1 = 35 is the low end of the hidden row.
    m_lastLowSpinner = 35;
    buildControls();
}

void frmback::buildControls() {
    pageTitle.hide();

    // Navigation bar.
    placeTabs({{chameleonButton22, "Back1"},
               {chameleonButton23, "Back2"},
               {chameleonButton16, "Cust B"},
               {chameleonButton15, "Rand"},
               {chameleonButton17, "Main"}},
              true);
    (m_bank.number == 1 ? chameleonButton22 : chameleonButton23).setEnabled(false);
    // The handlers capture this; the buttons are members of the page and do not outlive it.
    chameleonButton22.onClick = [this] { chameleonButton22_Click(); };
    chameleonButton23.onClick = [this] { chameleonButton23_Click(); };
    chameleonButton16.onClick = [this] { chameleonButton16_Click(); };
    chameleonButton15.onClick = [this] { chameleonButton15_Click(); };

    // The top row: the mirrors of the main window's sliders, each under its caption.
    placeMirrors({&Label1, &Label2, &Label3, &Label5, &Label4, &Label6}, Shape10);

    // Column headings.
    struct Heading {
        Label& label;
        const char* text;
        double left, width;
    };
    const Heading headings[] = {{Label13, "Load/Save", 1080, 1200},
                                {Label8, "Volume", 2400, 2160},
                                {Label10, "Volume Range", 4680, 1695},
                                {Label11, "Rate Of Change", 6960, 1800},
                                {Label12, "L / R Balance", 8880, 1800}};
    for (const Heading& h : headings) {
        place(h.label, h.left, 1080, h.width, 225);
        h.label.setCaption(QString::fromLatin1(h.text));
        h.label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    setPlainLabels({&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label8, &Label10, &Label11,
                    &Label12, &Label13});

    // The button row.
    struct Button {
        chameleonButton& button;
        const char* caption;
        const char* tip;
        double left, width;
        // A pointer to the member function lets the table name each button's handler beside its
        // caption and place.
        void (frmback::*click)();
    };
    const Button row[] = {
        {chameleonButton9, "Stop", "Stop all sounds on this form", 360, 855,
         &frmback::chameleonButton9_Click},
        {chameleonButton34, "", "Load a previously saved configuration for this form", 1320, 405,
         &frmback::chameleonButton34_Click},
        {chameleonButton33, "", "Save this forms configuration", 1680, 420,
         &frmback::chameleonButton33_Click},
        {chameleonButton1, "<<", "Set all volumes on this form to minimum", 2520, 375,
         &frmback::chameleonButton1_Click},
        {chameleonButton2, "<", "", 2880, 375, &frmback::chameleonButton2_Click},
        {chameleonButton3, ">", "", 3240, 375, &frmback::chameleonButton3_Click},
        {chameleonButton4, ">>", "Set all volumes on this form to maximum", 3600, 375,
         &frmback::chameleonButton4_Click},
        {chameleonButton43, "-", "", 4680, 375, &frmback::chameleonButton43_Click},
        {chameleonButton42, "+", "", 5040, 375, &frmback::chameleonButton42_Click},
        {chameleonButton45, "-", "", 5640, 375, &frmback::chameleonButton45_Click},
        {chameleonButton44, "+", "", 6000, 375, &frmback::chameleonButton44_Click},
        {chameleonButton18, "<<", "Set rate of change to 0 ( Disabled )", 6960, 420,
         &frmback::chameleonButton18_Click},
        {chameleonButton19, "<", "", 7320, 420, &frmback::chameleonButton19_Click},
        {chameleonButton20, ">", "", 7680, 420, &frmback::chameleonButton20_Click},
        {chameleonButton21, ">>", "Set rate of change to maximum", 8040, 420,
         &frmback::chameleonButton21_Click},
        {chameleonButton5, "<<", "Pan all sounds to full left speaker", 8880, 420,
         &frmback::chameleonButton5_Click},
        {chameleonButton6, "<", "", 9240, 420, &frmback::chameleonButton6_Click},
        {chameleonButton7, ">", "", 9600, 420, &frmback::chameleonButton7_Click},
        {chameleonButton8, ">>", "Pan all sounds to full right speaker", 9960, 420,
         &frmback::chameleonButton8_Click},
    };
    for (const Button& b : row) {
        place(b.button, b.left, 1320, b.width, 255);
        b.button.setCaption(QString::fromLatin1(b.caption));
        b.button.setToolTip(QString::fromLatin1(b.tip));
        // The member pointer is copied into the handler, because the table is local to this
        // function and gone by the time a button is clicked.
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    // The two file buttons carry no caption in the design; a drawn arrow
    // says which is which.
    chameleonButton34.setCaption(QStringLiteral("\u25B2"));
    // Both arrows must be set after the loop above, which gives these two buttons the empty
    // captions of the table.
    chameleonButton33.setCaption(QStringLiteral("\u25BC"));

    // The slot rows, and the hidden eighteenth row below them.
    QFont rangeFont(QStringLiteral("Verdana"));
    rangeFont.setPointSizeF(8.25);
    // Row 3, for example, stands at 1800 + 360 * 2 = 2520 and takes Check[3], sliders 3, 23 and
    // 44, and range ends 5 and 6. The loop goes one row past the slots so that the hidden row gets
    // its places and starting values too.
    for (int k = 1; k <= kSlots + 1; ++k) {
        const bool hidden = k > kSlots;
        const int top = rowTop(k);
        CheckBox& box = Check[std::size_t(k)];
        ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
        ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
        ovalis::ucSlider& speed = ucSlider[std::size_t(41 + k)];
        place(box, 360, top, 2055, 285);
        place(volume, 2400, top, 2160, 285);
        place(speed, 6960, top, 1800, 285);
        place(pan, 8880, top, 1800, 285);
        volume.setMax(255);
        pan.setMax(255);
        pan.setValue(122);
        speed.setMax(999);
        // driftInterval turns the slots' 800 into (1000 - 800) * 5 = 1000. The maximum of 999 set
        // above keeps the interval of a nonzero speed at 5 or more.
        speed.setValue(hidden ? 100 : 800);
        for (int end = 0; end < 2; ++end) {
            // Row 17 gives 33 for its low end and 34 for its high end.
            const int n = 2 * k - 1 + end;
            TextBox& text = Text[std::size_t(n)];
            VScrollBar& spinner = VScroll[std::size_t(n)];
            place(text, 4680 + 960 * end, top, 495, 285);
            place(spinner, 5160 + 960 * end, top, 255, 285);
            // Low ends start at 255 (slot 1 at 250), which shows as -5 but
            // reads "0" until a change settles it; high ends at 0.
            setUpRange(n, hidden ? nullptr : &rangeFont, end == 0 && n != 35 ? 1 : 0,
                       end == 1 ? 0 : (n == 1 ? 250 : 255));
            // The hidden ends keep the values set up above but get no change handler.
            if (hidden) {
                text.hide();
                spinner.hide();
            } else {
                text.onChange = [this, n] { Text_Change(n); };
            }
        }
        if (hidden) {
            for (QWidget* w : std::initializer_list<QWidget*>{&box, &volume, &pan, &speed})
                w->hide();
            // Row 18 must stop here: the captions end at index 16, and Timer and m_slots at index
            // 17, so the steps below would run past them.
            continue;
        }
        // Captions are counted from 0 and slots from 1.
        box.setCaption(QString::fromLatin1(m_bank.captions[std::size_t(k - 1)]));
        box.onClick = [this, k] { Check_Click(k); };
        hookSliders(k);
        setUpDrift(k);
    }
    // The hidden check boxes, and the array places no control takes.
    const auto keepHidden = [this](QWidget& control) {
        // A QWidget without a parent is a window of its own. As children of Picture1 these belong
        // to the page, and the explicit hide keeps them unseen when the page is shown.
        control.setParent(&Picture1);
        control.hide();
    };
    for (int n : {0, 19})
        keepHidden(Check[std::size_t(n)]);
    // Hidden, yet still part of the record: Check20 to Check37 are items 77 to 94, which dosave
    // writes and doload sets again.
    for (int n = 20; n <= 38; ++n)
        keepHidden(Check[std::size_t(n)]);
    for (int n : {0, 19, 20, 39, 40, 41})
        keepHidden(ucSlider[std::size_t(n)]);
    keepHidden(VScroll[0]);
    keepHidden(Text[0]);
}

// ---- Load, activation, unload ---------------------------------------------

void frmback::Form_Load() {
    // Covers the slots only; Timer has no entry for the hidden row.
    for (int k = 1; k <= kSlots; ++k)
        applySpeed(k);
    docolors();
}

// The sample number doubles as the mark that the greeting has been played: 0 means not loaded yet,
// and anything else ends the call at once.
void frmback::Form_Activate() {
    // A short sound greets the first visit; while its file cannot be loaded
    // every visit tries again.
    if (m_activationSample != 0) return;
    SoundLibrary& sound = program().sound();
    m_activationSample = sound.Sample_Load(
        FSOUND_FREE, fileNameBytes(program().path(QStringLiteral("bin/51.raz"))).toStdString(), FSOUND_NORMAL,
        0, 0);
    if (m_activationSample == 0) return;
    // The volume belongs to a channel, and the channel is known only once PlaySound has returned
    // it, so the sound is started first and then set to volume 1.
    sound.SetVolume(sound.PlaySound(FSOUND_FREE, m_activationSample), 1);
}

void frmback::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Each bank has its own previous-run file, so closing one page leaves the other's settings
    // alone. dosave reports an Error itself instead of passing it on, and Cancel is left as it
    // came.
    dosave(program().path(m_bank.previousRun));
}

// ---- Slot playback ----------------------------------------------------------

void frmback::Check_Click(int Index) {
    const int k = Index;
    Slot& slot = m_slots[std::size_t(k)];
    ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
    ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
    ovalis::ucSlider& speed = ucSlider[std::size_t(41 + k)];
    SoundLibrary& sound = program().sound();
    // Only 1 switches the slot on. The value 2, which doload also accepts for a check box, takes
    // the branch that stops it.
    if (Check[std::size_t(k)].Value() == 1) {
        markSlot(volume, pan, speed, true);
        // The sample is loaded at the first switch-on and kept when the slot is switched off, so
        // later plays do not read the file again.
        if (slot.sample == 0) {
            // Slot 3 of bank two, whose first file is 51, plays bin/53.isz.
            const QString file = program().path(QStringLiteral("bin/%1.isz").arg(m_bank.firstFile + k - 1));
            slot.sample =
                sound.Sample_Load(FSOUND_FREE, fileNameBytes(file).toStdString(), FSOUND_NORMAL, 0, 0);
        }
        // The timer starts even if no sample was loaded. Volume changes then move the slider
        // alone, since applyVolume returns early for a slot that is not sounding.
        Timer[std::size_t(k)].setEnabled(true);
        // A file that would not load plays nothing; the next switch-on tries again.
        if (slot.sample == 0) return;
        // Volume and pan are read from the sliders at this moment, so changes made while the slot
        // was off are heard from the start.
        slot.channel = startLoop(sound, slot.sample, pan.value(), slotVolumeOf(volume));
        // Set only after the channel is stored, because applyVolume, applyPan and the branch below
        // take this mark as leave to use the channel.
        slot.sounding = true;
    } else {
        markSlot(volume, pan, speed, false);
        // Only a sounding slot's channel is its own: an older one may carry
        // another page's sound by now.
        if (slot.sounding) sound.StopSound(slot.channel);
        // Clearing the mark cuts the slot off from its old channel number, which stays stored but
        // is no longer acted on.
        slot.sounding = false;
        Timer[std::size_t(k)].setEnabled(false);
    }
}

void frmback::applyVolume(int k) {
    const Slot& slot = m_slots[std::size_t(k)];
    // Nothing is lost by returning here: the slider keeps its position, and Check_Click reads it
    // at the next play.
    if (!slot.sounding) return;
    program().sound().SetVolume(slot.channel, slotVolumeOf(ucSlider[std::size_t(k)]));
}

void frmback::applyPan(int k) {
    const Slot& slot = m_slots[std::size_t(k)];
    // The pan slider's value goes to the channel as it stands, while the volume passes through
    // slotVolumeOf first.
    if (slot.sounding) program().sound().SetPan(slot.channel, ucSlider[std::size_t(20 + k)].value());
}

void frmback::chameleonButton33_Click() {
    // The dialog offers the first range box's text as the name.
    saveConfiguration(CommonDialog2, m_bank.configFolder, kConfigFilter, Text[1].Text());
}

void frmback::chameleonButton34_Click() {
    loadConfiguration(CommonDialog2, m_bank.configFolder, kConfigFilter);
}

void frmback::chameleonButton22_Click() {
    // The tabs call the main window's own handlers, so changing pages from here takes the same
    // path as from there.
    main().xpbs6_Click();
}
void frmback::chameleonButton23_Click() {
    main().chameleonButton19_Click();
}
void frmback::chameleonButton16_Click() {
    main().xpbs200_Click();
}
void frmback::chameleonButton15_Click() {
    main().xpbs37_Click();
}

// ---- The record -------------------------------------------------------------

ovalis::ucSlider& frmback::sliderNo(int n) {
    // Four numbers lead to the mirrors, which are members outside the array. The array's own
    // elements 19, 20, 40 and 41 are hidden and unused, so reading them instead would put
    // meaningless values into the record.
    switch (n) {
    case 19:
        return ucSlider19;
    case 20:
        return ucSlider20;
    case 40:
        return ucSlider40;
    case 41:
        return ucSlider41;
    default:
        return ucSlider[std::size_t(n)];
    }
}

void frmback::dosave(const QString& path) {
    RecordWriter record;
    // The three loops write 58 + 36 + 34 = 128 values, the count doload asks for. The fields carry
    // no names, so a value added or moved here shifts the meaning of those after it.
    for (int item = 1; item < kFirstCheckItem; ++item)
        record.number(sliderNo(sliderOfItem(item)).value());
    for (int item = kFirstCheckItem; item < kFirstSpinnerItem; ++item)
        record.number(Check[std::size_t(checkOfItem(item))].Value());
    for (int n = 1; n <= 34; ++n)
        record.number(VScroll[std::size_t(n)].Value());
    record.endRecord();
    try {
        // Written beside the old file and renamed over it: a failed save
        // keeps what was there.
        record.save(path);
    } catch (const Error& error) {
        // The failure is reported and not thrown again, so Form_Unload can finish even when the
        // save did not work.
        reportSaveFailure(program(), path, error, m_bank.saveFailed);
    }
}

void frmback::doload(const QString& path) {
    QList<RecordField> items;
    try {
        // Everything is read before anything is applied, so a file that
        // cannot be read, or ends early, changes nothing.
        items = RecordReader::open(path).read(kRecordItems);
        // Record items are numbered from 1, the list from 0.
        const auto item = [&items](int number) -> const RecordField& { return items[number - 1]; };
        // Every value is checked against what its control takes before the
        // first one is applied: a bad value late in the record must not
        // leave the slots before it switched on.
        const auto refuse = [&path](int number) {
            return Error(ErrorCode::InvalidPropertyValue,
                         QStringLiteral("Invalid value in item %1 of %2").arg(number).arg(path));
        };
        // The values are converted here only as a check and converted again when applied. The
        // mirrors' items 19, 20, 39 and 40 are checked too, although nothing below applies them.
        for (int i = 1; i < kFirstCheckItem; ++i)
            (void)item(i).toDouble();
        for (int i = kFirstCheckItem; i < kFirstSpinnerItem; ++i) {
            const qint16 value = item(i).toInt16();
            if (value < 0 || value > 2) throw refuse(i);
        }
        for (int n = 1; n <= 34; ++n) {
            // Spinner 1 is item 95 - 1 + 1 = 95 and spinner 34 is item 128, the last of the
            // record.
            const qint16 value = item(kFirstSpinnerItem - 1 + n).toInt16();
            if (value < VScroll[std::size_t(n)].Min() || value > VScroll[std::size_t(n)].Max())
                throw refuse(kFirstSpinnerItem - 1 + n);
        }

        // Setting a box may start its sound at once through Check_Click, before the sliders below
        // have their new values; applyLoaded at the end makes up for that.
        for (int i = kFirstCheckItem; i < kFirstSpinnerItem; ++i)
            Check[std::size_t(checkOfItem(i))].setValue(item(i).toInt16());
        for (int n = 1; n <= 34; ++n)
            VScroll[std::size_t(n)].setValue(item(kFirstSpinnerItem - 1 + n).toInt16());
        // Items and sliders share their numbers up to 38, so no conversion is needed here; 18 is
        // the hidden row's volume.
        for (int n = 1; n <= 18; ++n)
            ucSlider[std::size_t(n)].setValue(item(n).toDouble());
        // Items 19 and 20 are passed over because they hold mirrors of the main window's sliders,
        // which loading a bank leaves alone.
        for (int k = 1; k <= kSlots; ++k)
            ucSlider[std::size_t(20 + k)].setValue(item(20 + k).toDouble());
        // Here the item is one less than the slider, since slider 39 has no item: slot 1's speed
        // is item 41 and slider 42.
        for (int k = 1; k <= kSlots; ++k)
            ucSlider[std::size_t(41 + k)].setValue(item(40 + k).toDouble());

        // A slot switched on above started with the old volume and pan.
        applyLoaded(true);
    } catch (const std::exception& failure) {
        // When saidOutOfFiles returns true, the bank's general message is left out, so the user is
        // not told twice.
        if (!saidOutOfFiles(failure, QStringLiteral("The sounds of ") + m_bank.title))
            program().MsgBox(m_bank.loadFailed, vbInformation);
    }
}

// ---- Colours --------------------------------------------------------------

std::vector<chameleonButton*> frmback::buttons() {
    // docolors reaches the buttons only through this list, so a button added to the page must be
    // added here as well.
    return {&chameleonButton1,  &chameleonButton2,  &chameleonButton3,  &chameleonButton4,
            &chameleonButton5,  &chameleonButton6,  &chameleonButton7,  &chameleonButton8,
            &chameleonButton9,  &chameleonButton15, &chameleonButton16, &chameleonButton17,
            &chameleonButton18, &chameleonButton19, &chameleonButton20, &chameleonButton21,
            &chameleonButton22, &chameleonButton23, &chameleonButton33, &chameleonButton34,
            &chameleonButton42, &chameleonButton43, &chameleonButton44, &chameleonButton45};
}

void frmback::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };

    std::vector<ovalis::ucSlider*> sliders = mirrorSliders();
    // Adds sliders 1 to 18, 21 to 38 and 42 to 59; the mirrors are already in the list, and the
    // unused elements between these runs are left out.
    for (int offset : {0, 20, 41})
        for (int n : column(offset, true))
            sliders.push_back(&ucSlider[std::size_t(n)]);
    colourSliders(sliders, role);
    for (int k = 1; k <= kSlots; ++k) {
        // Role 8 is also the colour of Picture1 below, so the boxes blend into the page.
        Check[std::size_t(k)].setBackColor(role(8));
        Check[std::size_t(k)].setForeColor(role(10));
    }
    for (Label* label : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label8, &Label10, &Label11,
                         &Label12, &Label13})
        label->setForeColor(role(10));
    for (int n = 1; n <= 35; ++n) {
        Text[std::size_t(n)].setBackColor(role(12));
        Text[std::size_t(n)].setForeColor(role(13));
    }
    // A plain child widget does not fill itself with its palette's Window colour; without this the
    // colour set next would not show.
    Picture1.setAutoFillBackground(true);
    setPaletteColor(&Picture1, QPalette::Window, role(8));
    Shape10.setBackColor(role(9));
    colourButtons(buttons(), role);
}

} // namespace ovalis
