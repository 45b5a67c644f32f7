/*
 * Runs a page of twenty-eight sounds fired at random; the four banks share this code and differ by
 * their row in the bank table. Every tick of Timer2 draws a slot, weighs a second draw against
 * that slot's frequency slider and, if it passes, plays the sound with a random pan and volume and
 * lists it in Frmsoundindent. The sliders are the page's state: the record saves and restores
 * them, and the auto-randomize timer rewrites the frequencies. Auto-randomize is one setting for
 * the four banks, so switching it on one page switches the others, with the period and threshold
 * taken from Form3.
 */
#include "panels/random/frmrandommain.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "panels/random/Form3.h"
#include "panels/random/Frmsoundindent.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QFile>

#include <cmath>

namespace ovalis {

// The captions stand in slot order and soundFile() counts up from the base file number in the same
// order, so moving a caption means renumbering its sound file too. The rows are built once, on the
// first call, and the reference handed out stays good while the program runs.
const RandomBank& randomBankTable(int number) {
    static const RandomBank banks[] = {
        {1,
         QStringLiteral("frmrandommain"),
         QStringLiteral("Random Bank One"),
         QStringLiteral("Birds"),
         101,
         QStringLiteral("rand.ini"),
         QStringLiteral("config/main/random bank 1"),
         QStringLiteral("Random 1 - column 1"),
         QStringLiteral("Random 1 - column 2"),
         QStringLiteral("The file could not be opened correctly - 1."),
         4,
         {"Barn owl 1", "Barn owl 2", "Tawny owl ", "Long eared owl", "Wings flap 1", "Wings flap 2",
          "Dove 1",     "Dove 2",     "Dove 3",     "Gull",           "Seagulls 1",   "Seagulls 2",
          "Loon 1",     "Loon 2",     "Loon 3",     "Finch",          "Blue tit",     "Starling",
          "Starling 2", "Robin",      "Chaffinch",  "Sparrow",        "Thrush ",      "Starling",
          "Lark1",      "Lark2",      "Kingfisher", "Skylark"}},
        {2,
         QStringLiteral("frmrandommain2"),
         QStringLiteral("Random Bank Two"),
         QStringLiteral("Insects and Frogs"),
         51,
         QStringLiteral("rand2.ini"),
         QStringLiteral("config/main/random bank 2"),
         QStringLiteral("Random 2 - column 1"),
         QStringLiteral("Random 2 - column 2"),
         QStringLiteral("The file could not be opened correctly -2"),
         10,
         {"Bumble bee 1",     "Wasp",           "Hoverfly 1",     "Hoverfly 2",
          "Hoverfly 3",       "Hoverfly 4",     "African cicada", "Prarie cicada",
          "Grassland cicada", "Indian cicada",  "Brown Cicada",   "Tree cricket",
          "Raspy cricket",    "Creek hopper",   "Leaf cricket",   "Indian cricket",
          "Spotted katydid",  "Common katydid", "Leaf roller ",   "Brown lizard 1",
          "Brown lizard 2",   "Branch climber", "Tree lizard",    "Green frog 2",
          "Marsh frog 1",     "Marsh frog 2",   "Tree frog 1",    "Tree frog 2"}},
        {3,
         QStringLiteral("frmrandommain3"),
         QStringLiteral("Random Bank Three"),
         QStringLiteral("Animals"),
         151,
         QStringLiteral("rand3.ini"),
         QStringLiteral("config/main/random bank 3"),
         QStringLiteral("Random 3 - column 1"),
         QStringLiteral("Random 3 - column 2"),
         QStringLiteral("The file could not be opened correctly -3"),
         11,
         {"Cow moo 1",
          "Cow moo 2",
          "Cow moo 3",
          "Cat meow 1",
          "Cat meow 2",
          "Rooster 1",
          "Rooster 2",
          "Dog bark 1",
          "Dog bark 2",
          "Dog bark 3",
          "Dog bark 4",
          "Dog bark 5",
          "Lamb",
          "Sheep 1",
          "Sheep 2",
          "Sheep 3",
          "Sheep 4",
          "Horse trotting",
          "Horse whinney 1",
          "Horse whinney 2",
          "Horse canter past",
          "Horse canter past 2",
          "Horse snort",
          "Goat bleat 1 ",
          "Goat bleat 2",
          "Geese 1",
          "Geese 2",
          "Geese 3"}},
        {4,
         QStringLiteral("frmrandommain4"),
         QStringLiteral("Random Bank Four"),
         QStringLiteral("Weather"),
         201,
         QStringLiteral("rand4.ini"),
         QStringLiteral("config/main/random bank 4"),
         QStringLiteral("Random 4 - column 1"),
         QStringLiteral("Random 4 - column 2"),
         QStringLiteral("The file could not be opened correctly -4"),
         12,
         {"Thunder rumble 1",  "Thunder rumble 2",   "Thunder rumble 3",  "Thunder rumble 4",
          "Rolling thunder 1", "Rolling thunder 2",  "Rolling thunder 3", "Rolling thunder 4",
          "Thundercrack 1",    "Thundercrack 2",     "Thundercrack 3",    "Treewind gust",
          "Small tree gust",   "Small gust",         "Medium gust",       "Stormy gust",
          "High wind gust",    "High wind gust 2",   "Blustery gust 1",   "Blustery gust 2",
          "Shingle wave",      "Small shingle wave", "Small wave 1",      "Small wave 2",
          "Small wave 3",      "Small wave 4",       "Small wave 5",      "Large wave"}},
    };
    // A number outside 1 to 4 gives bank one instead of reading past the table: 0 and 5 both come
    // to index 0, while 3 comes to index 2.
    return banks[(number >= 1 && number <= 4) ? number - 1 : 0];
}

namespace {

// The whole part of a non-negative product (Int).
int wholePart(double value) {
    // Rounding down keeps a draw below its factor: with Rnd() under 1, 250 * Rnd() gives 0 to 249,
    // so the callers add their lower bound afterwards.
    return int(std::floor(value));
}

} // namespace

frmrandommain::frmrandommain(Program& program, int bank)
    : RandomPage(program, randomBankTable(bank).title), CommonDialog2(program, this),
      m_bank(randomBankTable(bank)) {
    // The page's arrays go to RandomPage first, because buildControls() reaches the slots through
    // slotLabel(), volumeSlider() and frequencySlider().
    takeSlots(ucSlider, Label, chameleonButton11);
    buildControls();
}

QString frmrandommain::soundFile(int slot) const {
    // Slot 1 takes the base number itself: bank one runs from 101.raz to 128.raz, bank two from
    // 51.raz to 78.raz. A new base must keep 28 numbers clear of the other banks' ranges.
    return program().path(QStringLiteral("bin/%1.raz").arg(m_bank.baseFile + slot - 1));
}

// ---- Layout ------------------------------------------------------------------

void frmrandommain::buildControls() {
    // The page is a little shorter than the main window; they share the top
    // left corner.
    resize(twipsToPixels(11010), twipsToPixels(8295));
    setKeyPreview(true);
    pageTitle.hide();
    // The design's small sans serif, so the slot names fit their column.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    // Qt hides a widget when it is given a new parent, hence the show() at the end. Anything meant
    // to stay hidden has to be hidden after it was placed.
    const auto place = [](QWidget& w, QWidget* parent, double left, double top, double width, double height) {
        w.setParent(parent);
        placeTwips(&w, left, top, width, height);
        w.show();
    };
    const auto heading = [&](ovalis::Label& label, QWidget* parent, const QString& caption, double left,
                             double top, double width) {
        place(label, parent, left, top, width, 240);
        label.setCaption(caption);
        label.setBackStyle(0);
    };

    // Decorations: the band across the top and the frames of the strip's groups.
    Shape10.setParent(&Picture1);
    placeTwips(&Shape10, 0, 0, 10770, 90);
    Shape10.setBackStyle(1);
    Shape10.show();

    // Navigation bar.
    struct Nav {
        chameleonButton& button;
        const char* caption;
        int left;
    };
    for (const Nav& n : {Nav{chameleonButton28, "Back", 240}, Nav{chameleonButton29, "Back2", 840},
                         Nav{chameleonButton30, "Cust B", 1440}, Nav{chameleonButton16, "Rand", 2040},
                         Nav{chameleonButton17, "Main", 2640}}) {
        place(n.button, &Picture1, n.left, 240, 615, 495);
        n.button.setCaption(QString::fromLatin1(n.caption));
    }
    // "Rand" stands for the page already open, so it is disabled and gets no click handler.
    chameleonButton16.setEnabled(false);
    chameleonButton28.onClick = [this] { main().xpbs6_Click(); };
    chameleonButton29.onClick = [this] { main().chameleonButton19_Click(); };
    chameleonButton30.onClick = [this] { main().xpbs200_Click(); };

    // The six mirrors, each under its caption.
    struct Mirror {
        ovalis::ucSlider& slider;
        int label;
        const char* caption;
        int left;
    };
    // The caption numbers do not run from left to right: "Random" takes Label[5] and stands before
    // "Bwaves" with Label[4].
    for (const Mirror& m : {Mirror{ucSlider40, 1, "MP3", 3480}, Mirror{hscroll51, 2, "CD", 4560},
                            Mirror{ucSlider41, 3, "Background", 5760}, Mirror{maxvol, 5, "Random", 6960},
                            Mirror{ucSlider19, 4, "Bwaves", 8160}, Mirror{ucSlider20, 6, "Master", 9360}}) {
        heading(Label[std::size_t(m.label)], &Picture1, QString::fromLatin1(m.caption), m.left, 240, 1035);
        place(m.slider, &Picture1, m.left, 480, 1035, 255);
    }

    // The button strip.
    place(Picture3, &Picture1, 37, 960, 10695, 1095);
    Picture3.setBorderStyle(0);
    // The strip covers the page's background, so presses and moves on it are handed to the form's
    // own mouse handlers; the slot grid below does the same.
    Picture3.onMouseDown = [this](const MouseArgs& a) { Form_MouseDown(a); };
    Picture3.onMouseMove = [this](const MouseArgs& a) { Form_MouseMove(a); };
    place(Shape1, &Picture3, 360, 120, 1140, 855);
    place(Shape2, &Picture3, 1680, 120, 3255, 855);
    place(Shape3, &Picture3, 4965, 120, 1485, 855);

    heading(Label71, &Picture3, QStringLiteral("Load/Save"), 480, 200, 1000);
    place(chameleonButton34, &Picture3, 480, 465, 420, 270);
    chameleonButton34.setToolTip(QStringLiteral("Load a previously saved configuration for this form"));
    chameleonButton34.onClick = [this] { chameleonButton34_Click(); };
    place(chameleonButton33, &Picture3, 960, 465, 420, 270);
    chameleonButton33.setToolTip(QStringLiteral("Save this forms current configuration"));
    chameleonButton33.onClick = [this] { chameleonButton33_Click(); };

    heading(Label69, &Picture3, QStringLiteral("Volume"), 1800, 240, 1455);
    heading(Label76, &Picture3, QStringLiteral("Frequency"), 3360, 240, 1035);
    struct Bulk {
        chameleonButton& button;
        const char* caption;
        const char* tip;
        int left;
        void (frmrandommain::*click)();
    };
    for (const Bulk& b :
         {Bulk{chameleonButton9, "<<", "Set all volumes to minimum ( Current bank only )", 1800,
               &frmrandommain::chameleonButton9_Click},
          Bulk{chameleonButton4, "<", nullptr, 2160, &frmrandommain::chameleonButton4_Click},
          Bulk{chameleonButton5, ">", nullptr, 2520, &frmrandommain::chameleonButton5_Click},
          Bulk{chameleonButton18, ">>", "Set all volumes to maximum ( Current bank only )", 2880,
               &frmrandommain::chameleonButton18_Click},
          Bulk{chameleonButton6, "<<", "Set all frequencies to Off ( Current bank only )", 3360,
               &frmrandommain::chameleonButton6_Click},
          Bulk{chameleonButton8, "<", nullptr, 3720, &frmrandommain::chameleonButton8_Click},
          Bulk{chameleonButton7, ">", nullptr, 4080, &frmrandommain::chameleonButton7_Click},
          Bulk{chameleonButton19, ">>", "Set all frequencies to maximum ( Current bank only )", 4440,
               &frmrandommain::chameleonButton19_Click}}) {
        place(b.button, &Picture3, b.left, 480, 375, 255);
        b.button.setCaption(QString::fromLatin1(b.caption));
        if (b.tip) b.button.setToolTip(QString::fromLatin1(b.tip));
        // The member pointer is copied into the handler, because `b` refers into a temporary list
        // that is gone once the loop ends.
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    place(chameleonButton11, &Picture3, 4440, 240, 375, 255);
    chameleonButton11.setCaption(QStringLiteral("All"));
    chameleonButton11.setToolTip(QStringLiteral("Moves all sliders when active"));
    chameleonButton11.setCheckBoxBehaviour(true);

    place(chameleonButton31, &Picture3, 5040, 195, 975, 270);
    chameleonButton31.setCaption(QStringLiteral("Auto"));
    chameleonButton31.setToolTip(QStringLiteral("Enable / Disable automatic frequency randomization"));
    // The button's down state is the only note of whether auto-randomize is on:
    // resumeAutoRandomize(), docolors() and the "Close" of Form3 read it back.
    chameleonButton31.setCheckBoxBehaviour(true);
    chameleonButton31.onClick = [this] { chameleonButton31_Click(); };
    place(chameleonButton32, &Picture3, 6000, 195, 375, 270);
    chameleonButton32.setCaption(QStringLiteral("..."));
    if (m_bank.number != 4) chameleonButton32.setToolTip(QStringLiteral("Change auto randomize settings"));
    chameleonButton32.onClick = [this] { chameleonButton32_Click(); };
    place(chameleonButton1, &Picture3, 5040, 480, 1335, 270);
    chameleonButton1.setCaption(QStringLiteral("Randomize"));
    chameleonButton1.setToolTip(QStringLiteral("Randomize frequencies now"));
    chameleonButton1.onClick = [this] { chameleonButton1_Click(); };

    // Bank tabs: the page's own is disabled, so the three others remain.
    chameleonButton* tabs[] = {&chameleonButton10, &chameleonButton2, &chameleonButton3, &chameleonButton12};
    // The array above is in bank order, not in button order: bank 4 sits on chameleonButton12.
    // Tabs stand 600 twips apart, so bank 3 starts at 6840 + 1200 = 8040.
    for (int n = 1; n <= 4; ++n) {
        chameleonButton& tab = *tabs[n - 1];
        place(tab, &Picture3, 6840 + 600 * (n - 1), 240, 555, 495);
        tab.setCaption(QString::number(n));
        tab.setToolTip(randomBankTable(n).tabTip);
        tab.setEnabled(n != m_bank.number);
        // `n` is captured by value, as the loop variable is gone by the time a tab is clicked.
        tab.onClick = [this, n] {
            frmmain& m = main();
            switch (n) {
            case 1:
                m.randombank1();
                break;
            case 2:
                m.randombank2();
                break;
            case 3:
                m.randombank3();
                break;
            default:
                m.randombank4();
                break;
            }
        };
    }
    place(chameleonButton14, &Picture3, 9270, 240, 615, 495);
    chameleonButton14.setCaption(QStringLiteral("Custom"));
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    chameleonButton14.setFont(narrow);
    chameleonButton14.onClick = [this] { main().chameleonButton11_Click(); };
    place(chameleonButton20, &Picture3, 9900, 240, 735, 495);
    chameleonButton20.setCaption(QStringLiteral("Identify"));
    chameleonButton20.setToolTip(QStringLiteral("Identify currently playing sounds"));
    chameleonButton20.onClick = [this] { forms(program()).Frmsoundindent().Show(); };

    // Column headings: white bold under every scheme.
    struct Column {
        ovalis::Label& label;
        const char* caption;
        int left;
    };
    for (const Column& c : {Column{Label70, "Sound", 360}, Column{Label111, "Volume", 1680},
                            Column{Label72, "Frequency", 3360}, Column{Label75, "Sound", 5640},
                            Column{Label73, "Volume", 7200}, Column{Label74, "Frequency", 8760}}) {
        heading(c.label, &Picture1, QString::fromLatin1(c.caption), c.left, 2160, 1400);
        c.label.setForeColor(RGB(255, 255, 255));
        QFont font = c.label.font();
        font.setBold(true);
        c.label.setFont(font);
    }
    // The two "Sound" headings are hidden only here because heading() shows each label as it
    // places it.
    Label70.hide();
    Label75.hide();
    Line3.setParent(&Picture1);
    Line3.setLine(240, 2460, 10530, 2460);
    // Lets clicks and drags pass through the line to what lies under it.
    Line3.setAttribute(Qt::WA_TransparentForMouseEvents);

    // The slot grid.
    place(Picture2, &Picture1, 0, 2560, 10455, 5845);
    Picture2.setBorderStyle(0);
    Picture2.onMouseDown = [this](const MouseArgs& a) { Form_MouseDown(a); };
    Picture2.onMouseMove = [this](const MouseArgs& a) { Form_MouseMove(a); };
    place(Shape12, &Picture2, 240, 40, 10095, 5180);
    Line2.setParent(&Picture2);
    Line2.setLine(5400, 120, 5400, 5140);
    Line2.setAttribute(Qt::WA_TransparentForMouseEvents);
    // Narrower letters, so that names like "Thunder rumble 1" fit their column.
    QFont names = font();
    names.setStretch(QFont::SemiCondensed);
    for (int k = 1; k <= kSlots; ++k) {
        const bool left = k <= 14;
        // Both columns use the same fourteen rows: slots 1 and 15 stand at 120, slot 17 at 120 + 2
        // * 360 = 840, and slots 14 and 28 at 4800.
        const int top = 120 + 360 * ((k - 1) % 14);
        ovalis::Label& label = slotLabel(k);
        place(label, &Picture2, left ? 360 : 5640, top, left ? 1320 : 1560, 255);
        label.setCaption(QString::fromLatin1(m_bank.captions[std::size_t(k - 1)]));
        label.setBackStyle(0);
        label.setWordWrap(false);
        label.setFont(names);
        label.setCursor(Qt::PointingHandCursor);
        label.onClick = [this, k] { Label_Click(k); };
        ovalis::ucSlider& volume = volumeSlider(k);
        place(volume, &Picture2, left ? 1680 : 7200, top, left ? 1500 : 1440, 255);
        volume.setMax(255);
        // The starting value is set before onChange is attached, so building the page sends no
        // volume to the sound library.
        volume.setValue(220);
        volume.onChange = [this, k] { volumeSlider_Change(k); };
        ovalis::ucSlider& frequency = frequencySlider(k);
        place(frequency, &Picture2, left ? 3360 : 8760, top, left ? 1500 : 1440, 255);
        frequency.setMax(255);
        // At 0 a slot never fires, since the lowest draw it is weighed against is 5. A new page
        // therefore stays silent until a frequency is raised or a record loaded.
        frequency.setValue(0);
    }
    // Label[20] and the unused array entries stay out of sight.
    for (int n : {0, 20}) {
        // A widget without a parent would be a window of its own, so even the unused entries are
        // given one before they are hidden.
        Label[std::size_t(n)].setParent(&Picture2);
        Label[std::size_t(n)].hide();
    }
    // 19, 20, 40 and 41 are the numbers of mirror sliders, which are separate members;
    // recordValues() and doload() have to step around these array entries.
    for (int n : {0, 19, 20, 40, 41}) {
        ucSlider[std::size_t(n)].setParent(&Picture2);
        ucSlider[std::size_t(n)].hide();
    }
    // Stacking: the strip and the grid over the band and lines.
    Line3.lower();
    // Whatever is lowered last ends up at the very bottom, so the band lies beneath the line as
    // well.
    Shape10.lower();

    Timer2.setParent(this);
    Timer2.setInterval(500);
    Timer2.onTimer = [this] { Timer2_Timer(); };
    timerautorandom.setParent(this);
    // Starts idle and without a period: setAutoOn() enables the timer and applyPeriod() gives it
    // its interval.
    timerautorandom.setEnabled(false);
    timerautorandom.setInterval(0);
    timerautorandom.onTimer = [this] { timerautorandom_Timer(); };
}

// ---- Life of the page ----------------------------------------------------------

void frmrandommain::Form_Load() {
    docolors();
}

void frmrandommain::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(m_bank.previousRun));
}

// Stops the latest play of each slot and nothing more. Timer2 and the sliders go on, so new sounds
// follow as long as frequencies are up; the loaded samples are kept for the next play.
void frmrandommain::Command1_Click() {
    SoundLibrary& sound = program().sound();
    for (const RandomSlot& s : m_slots)
        sound.StopSound(s.channel);
}

int frmrandommain::masterVolume() {
    return main().ucSlider3.value();
}

// ---- Trigger, previews and volumes -------------------------------------------------

void frmrandommain::play(int k) {
    // Slots count from 1, the array from 0.
    RandomSlot& s = m_slots[std::size_t(k - 1)];
    SoundLibrary& sound = program().sound();
    // A sample of 0 means none is loaded yet, so the file is read at the slot's first play and the
    // sample reused from then on. Should the load give 0, the next play tries again.
    if (s.sample == 0)
        s.sample =
            sound.Sample_Load(FSOUND_FREE, fileNameBytes(soundFile(k)).toStdString(), FSOUND_NORMAL, 0, 0);
    // The library picks a free channel, and its number replaces the previous one. Pan, volume and
    // stop calls made later thus reach the slot's latest play only.
    s.channel = sound.PlaySound(FSOUND_FREE, s.sample);
}

void frmrandommain::Timer2_Timer() {
    Program& p = program();
    // One slot in 56 ticks on average; the other draws fire nothing.
    const int n = wholePart(56.0 * p.Rnd());
    // The draw runs from 0 to 55. 1 to 28 name a slot, while 0 and 29 to 55 end the tick, so about
    // half the ticks do nothing. At 500 ms a tick, a given slot comes up about once in 28 seconds.
    if (n == 0 || n > kSlots) return;
    const int k = n;
    // The draw runs from 5 to 254 and the slot plays only when it is below the frequency slider.
    // At 130 the draws 5 to 129 pass, 125 of 250, so the slot sounds about once in 56 seconds; at
    // 255 every draw passes, at 5 or less none does.
    const int x = wholePart(250.0 * p.Rnd()) + 5;
    if (x >= frequencySlider(k).value()) return;

    // Has to come before the pan and volume calls, which need the channel it stores in the slot.
    play(k);
    const RandomSlot& s = slot(k);
    SoundLibrary& sound = p.sound();
    // 5 to 254 is almost the library's whole range from 0 (left) to 255 (right).
    const int pan = wholePart(250.0 * p.Rnd()) + 5;
    sound.SetPan(s.channel, pan);
    // A random whole share of slider / 14 in place of the slider's own.
    const int v = wholePart(double(p.Rnd()) * (volumeSlider(k).value() / 14.0));
    // With the slot's slider at 220 and a draw of 0.5, v is the whole part of 7.86, so 7. A maxvol
    // of 300 would make the group factor 0.5, and a master of 20 would then give 7 * 0.5 * 20 =
    // 70. A slot slider below 14 always ends at v = 0, a silent play.
    const double group = maxvol.value() / 6.0 / 100.0;
    sound.SetVolume(s.channel, wholeNumber(v * group * masterVolume()));

    // Both lists get their line together, as Frmsoundindent pairs them by position. Only sounds
    // fired by the timer are listed; previews from Label_Click() are not.
    Frmsoundindent& list = forms(p).Frmsoundindent();
    list.list1.AddItem(slotLabel(k).Caption());
    list.List2.AddItem(k <= 14 ? m_bank.location1 : m_bank.location2);
}

// Previews a slot at once, whatever its frequency slider says, and at the slider's own volume
// instead of a random share of it. Pan and volume are set after play(), on the channel it has just
// stored.
void frmrandommain::Label_Click(int k) {
    play(k);
    const RandomSlot& s = slot(k);
    SoundLibrary& sound = program().sound();
    // The second slot of banks two to four is heard from a little left of centre.
    if (k == 2 && m_bank.number != 1) sound.SetPan(s.channel, 122);
    // Bank one's first slot previews at full volume whatever its sliders say.
    const int volume = (k == 1 && m_bank.number == 1) ? 255 : slotVolumeOf(volumeSlider(k));
    sound.SetVolume(s.channel, volume);
}

void frmrandommain::volumeSlider_Change(int k) {
    // Takes the full slider volume, so a sound that Timer2_Timer() started at a random share goes
    // over to the slider's own volume as soon as the slider moves.
    program().sound().SetVolume(slot(k).channel, slotVolumeOf(volumeSlider(k)));
}

void frmrandommain::groupVolumeChanged() {
    // Sends the volume of every slot again by the same path as a slider move; the slot sliders
    // themselves stay where they are.
    for (int k = 1; k <= kSlots; ++k)
        volumeSlider_Change(k);
}

// ---- Auto-randomize --------------------------------------------------------------

void frmrandommain::chameleonButton1_Click() {
    Program& p = program();
    for (int k = 1; k <= kSlots; ++k) {
        ovalis::ucSlider& f = frequencySlider(k);
        // Slots at 10 or below keep their value, so a slot the user has switched off is not
        // brought back by randomizing.
        if (f.value() <= 10) continue;
        const int threshold = forms(p).Form3().ucSlider1.value();
        // Gives 10 to threshold + 9: a threshold of 100 and a draw of 0.5 make 60. Form3's slider
        // ends at 245, so the result is at most 254 and fits the frequency slider's 255.
        f.setValue(wholePart(threshold * double(p.Rnd())) + 10);
    }
}

void frmrandommain::applyPeriod() {
    // The interval is a sixtieth of the period, because the timer counts 60 ticks per
    // randomization: 5 minutes make 5000 ms, and 60 of those are 300 seconds.
    timerautorandom.setInterval(forms(program()).Form3().interval());
}

// Sets this bank's timer and button colour but not the button's down state, which the caller looks
// after. The tick count is left alone, so switching off and on again resumes a period where it
// stopped.
void frmrandommain::setAutoOn(bool on) {
    const ProgramValues& v = values(program());
    if (on) {
        timerautorandom.setEnabled(true);
        applyPeriod();
        chameleonButton31.setBackColor(v.schemeColour(11));
    } else {
        chameleonButton31.setBackColor(v.schemeColour(5));
        timerautorandom.setEnabled(false);
    }
}

void frmrandommain::chameleonButton31_Click() {
    // The button's own state says whether auto-randomize is now on; its
    // colour only shows it (and two scheme roles may share one colour).
    const bool on = chameleonButton31.Value();
    Forms f(program());
    // This bank comes first, then the timers and colours of the other three, then their buttons.
    // All four must end in the same state, since Form3 asks only bank one's button whether the
    // timers are to be restarted.
    setAutoOn(on);
    for (int n = 1; n <= 4; ++n)
        if (n != m_bank.number) f.randomBank(n).setAutoOn(on);
    for (int n = 1; n <= 4; ++n)
        if (n != m_bank.number) f.randomBank(n).chameleonButton31.setValue(on);
    // Comes last, so the main window's display is refreshed once all four banks have settled.
    f.frmmain().checklcd();
}

void frmrandommain::chameleonButton32_Click() {
    forms(program()).Form3().Show();
}

void frmrandommain::timerautorandom_Timer() {
    // The count rises by one and goes back to 0 on reaching kAutoTicks, so the equality test
    // cannot be stepped over and the 16-bit number stays small.
    m_autoTicks = qint16(m_autoTicks + 1);
    if (m_autoTicks == kAutoTicks) {
        chameleonButton1_Click();
        m_autoTicks = 0;
    }
}

void frmrandommain::resumeAutoRandomize() {
    // Turns the timer on again and takes Form3's period afresh, but only while the button is down;
    // otherwise nothing changes.
    if (chameleonButton31.Value()) setAutoOn(true);
}

// ---- Record -------------------------------------------------------------------------

std::array<int, frmrandommain::kRecordFields> frmrandommain::recordValues() {
    std::array<int, kRecordFields> values{};
    for (int item = 1; item <= kRecordFields; ++item) {
        int n = item;
        // Items 39 to 41 all carry slot 23's volume.
        if (item == 40 || item == 41) n = 39;
        // Item n is the value of ucSlider[n], except that 19 and 20 come from the mirrors
        // ucSlider19 and ucSlider20, whose numbers are unused in the array.
        const ovalis::ucSlider& s = n == 19 ? ucSlider19 : n == 20 ? ucSlider20 : ucSlider[std::size_t(n)];
        values[std::size_t(item - 1)] = s.value();
    }
    return values;
}

void frmrandommain::dosave(const QString& path) {
    RecordWriter record;
    for (int value : recordValues())
        record.number(value);
    record.endRecord();
    try {
        record.save(path);
    } catch (const Error& error) {
        // The old file stands; the user hears of it rather than finding a
        // stale record later.
        reportSaveFailure(program(), path, error);
    }
}

void frmrandommain::doload(const QString& path) {
    // Every item is read and checked before any slider moves, so a damaged
    // or short file leaves the page as it was.
    std::array<double, kRecordFields> items{};
    try {
        RecordReader reader = RecordReader::open(path);
        const QList<RecordField> fields = reader.read(kRecordFields);
        for (int i = 0; i < kRecordFields; ++i)
            items[std::size_t(i)] = fields.at(i).toDouble();
    } catch (const Error& error) {
        // When saidOutOfFiles() answers true, the bank's own message is left out, so one failure
        // does not bring two.
        if (!saidOutOfFiles(error, QStringLiteral("The sounds of ") + m_bank.title))
            program().MsgBox(m_bank.loadFailed, vbInformation);
        return;
    }
    // Items are counted from 1 like the sliders: item(21) is items[20] and belongs to
    // ucSlider[21].
    const auto item = [&](int n) { return items[std::size_t(n - 1)]; };
    for (int n = 1; n <= 18; ++n)
        ucSlider[std::size_t(n)].setValue(item(n));
    // Items 19 and 20 are read and checked with the rest but not applied, so loading a bank's
    // record does not set the Bwaves and master mirrors.
    for (int n = 21; n <= 38; ++n)
        ucSlider[std::size_t(n)].setValue(item(n));
    // Slot 23's volume comes from the middle one of its three items.
    ucSlider[39].setValue(item(40));
    for (int n = 42; n <= 60; ++n)
        ucSlider[std::size_t(n)].setValue(item(n));
}

void frmrandommain::chameleonButton33_Click() {
    // Saving and loading name the same folder and file filter; change them together, or saved
    // files will not show up when loading.
    saveConfiguration(CommonDialog2, m_bank.configFolder,
                      QStringLiteral("Random Config Files (*.rcf)|*.rcf"));
}

void frmrandommain::chameleonButton34_Click() {
    loadConfiguration(CommonDialog2, m_bank.configFolder,
                      QStringLiteral("Random Config Files (*.rcf)|*.rcf"));
}

// ---- Colours ----------------------------------------------------------------------

void frmrandommain::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };

    std::vector<ovalis::ucSlider*> sliders = mirrorSliders();
    for (int k = 1; k <= kSlots; ++k) {
        sliders.push_back(&volumeSlider(k));
        sliders.push_back(&frequencySlider(k));
    }
    colourSliders(sliders, role);
    // Starts at 1 because Label[0] is an unused entry.
    for (std::size_t n = 1; n < Label.size(); ++n)
        Label[n].setForeColor(role(10));
    // The six column headings are left out here, so they keep the white that buildControls() gave
    // them.
    for (ovalis::Label* l : {&Label69, &Label71, &Label76})
        l->setForeColor(role(10));

    setPaletteColor(&Picture1, QPalette::Window, role(8));
    // Qt paints a child widget's palette background only with this switched on; without it the
    // window colour set above would not show.
    Picture1.setAutoFillBackground(true);
    Picture2.setBackColor(role(8));
    Picture3.setBackColor(role(8));
    for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape10, &Shape12})
        s->setBorderColor(role(9));
    for (Line* l : {&Line2, &Line3})
        l->setBorderColor(role(9));
    // The band is the shape that buildControls() gave a back style of 1, so it needs a fill colour
    // besides its border.
    Shape10.setBackColor(role(9));

    colourButtons(
        {&chameleonButton1,  &chameleonButton2,  &chameleonButton3,  &chameleonButton4,  &chameleonButton5,
         &chameleonButton6,  &chameleonButton7,  &chameleonButton8,  &chameleonButton9,  &chameleonButton10,
         &chameleonButton11, &chameleonButton12, &chameleonButton14, &chameleonButton16, &chameleonButton17,
         &chameleonButton18, &chameleonButton19, &chameleonButton20, &chameleonButton28, &chameleonButton29,
         &chameleonButton30, &chameleonButton31, &chameleonButton32, &chameleonButton33, &chameleonButton34},
        role);
    // Last, over its button-back colour: a down Auto button shows active.
    if (chameleonButton31.Value()) chameleonButton31.setBackColor(role(11));
}

} // namespace ovalis
