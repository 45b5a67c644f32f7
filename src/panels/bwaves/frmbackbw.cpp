#include "panels/bwaves/frmbackbw.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "panels/background/loopslots.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>

namespace ovalis {

namespace {

const char* const kCaptions[frmbackbw::kSlots] = {"Alpha1", "Alpha2", "Alpha3", "Alpha4", "Beta1",  "Beta2",
                                                  "Beta3",  "Beta4",  "Theta1", "Theta2", "Theta3", "Theta4",
                                                  "Delta1", "Delta2", "Delta3", "Delta4"};

// Slot rows: four groups of four, a little apart.
int rowTop(int k) {
    return 1800 + 360 * (k - 1) + 120 * ((k - 1) / 4);
}

constexpr int kVolumeLeft = 2520;
constexpr int kPanLeft = 6600;
constexpr int kColumnWidth = 3600;

} // namespace

frmbackbw::frmbackbw(Program& program)
    : SlotPage(program, Group::Bwaves, QStringLiteral("Brainwaves"), kSlots) {
    takeSlots(Check, ucSlider);
    // The sliders keep themselves in range: "<<" asks the volumes for 0 and
    // gets their bottom of 1.
    m_volumeColumn = sliderNumbers(1, kSlots);
    m_panColumn = sliderNumbers(21, 20 + kSlots);
    // The page's pointer handlers keep the main window at the page's place,
    // so "Main" needs no copy of it.
    m_returnCopiesPosition = false;
    buildControls();
}

void frmbackbw::buildControls() {
    pageTitle.hide();

    // Navigation bar.
    placeTabs({{chameleonButton16, "Back"},
               {chameleonButton22, "Back2"},
               {chameleonButton10, "Rand"},
               {chameleonButton17, "Main"}},
              false);
    chameleonButton16.onClick = [this] { chameleonButton16_Click(); };
    chameleonButton22.onClick = [this] { chameleonButton22_Click(); };
    chameleonButton10.onClick = [this] { chameleonButton10_Click(); };

    // The top row: the mirrors of the main window's sliders under their captions.
    placeMirrors({&Label1, &Label2, &Label3, &Label4, &Label5, &Label6}, Shape10);

    // Column headings, and under them one line of buttons.
    place(Label8, kVolumeLeft, 1080, kColumnWidth, 225);
    Label8.setCaption(QStringLiteral("Volume"));
    place(Label9, kPanLeft, 1080, kColumnWidth, 225);
    Label9.setCaption(QStringLiteral("L / R Balance"));
    for (Label* label : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label8, &Label9}) {
        label->setBackStyle(0);
        label->setWordWrap(false);
        if (label == &Label8 || label == &Label9) label->setAlignment(Qt::AlignCenter);
    }

    struct Button {
        chameleonButton& button;
        const char* caption;
        double left, width;
        void (frmbackbw::*click)();
    };
    const double volumeRow = kVolumeLeft + (kColumnWidth - 4 * 375) / 2.0;
    const double panRow = kPanLeft + (kColumnWidth - 4 * 375) / 2.0;
    const Button row[] = {
        {chameleonButton9, "Stop All", 360, 1455, &frmbackbw::chameleonButton9_Click},
        {chameleonButton1, "<<", volumeRow, 375, &frmbackbw::chameleonButton1_Click},
        {chameleonButton2, "<", volumeRow + 375, 375, &frmbackbw::chameleonButton2_Click},
        {chameleonButton3, ">", volumeRow + 750, 375, &frmbackbw::chameleonButton3_Click},
        {chameleonButton4, ">>", volumeRow + 1125, 375, &frmbackbw::chameleonButton4_Click},
        {chameleonButton5, "<<", panRow, 375, &frmbackbw::chameleonButton5_Click},
        {chameleonButton6, "<", panRow + 375, 375, &frmbackbw::chameleonButton6_Click},
        {chameleonButton7, ">", panRow + 750, 375, &frmbackbw::chameleonButton7_Click},
        {chameleonButton8, ">>", panRow + 1125, 375, &frmbackbw::chameleonButton8_Click},
    };
    for (const Button& b : row) {
        place(b.button, b.left, 1320, b.width, 255);
        b.button.setCaption(QString::fromLatin1(b.caption));
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    chameleonButton9.setToolTip(QStringLiteral("Stop all sounds on the form"));

    // The slots.
    for (int k = 1; k <= kSlots; ++k) {
        CheckBox& box = Check[std::size_t(k)];
        ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
        ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
        place(box, 360, rowTop(k), 1800, 285);
        place(volume, kVolumeLeft, rowTop(k), kColumnWidth, 285);
        place(pan, kPanLeft, rowTop(k), kColumnWidth, 285);
        box.setCaption(QString::fromLatin1(kCaptions[k - 1]));
        // The volume keeps the slider's own starting value; only its range is
        // the page's.
        volume.setMin(1);
        volume.setMax(255);
        pan.setMax(255);
        pan.setValue(122);
        box.onClick = [this, k] { Check_Click(k); };
        hookSliders(k);
    }
    // Array places that take no control.
    Check[0].setParent(&Picture1);
    Check[0].hide();
    for (int n : {0, 17, 18, 19, 20}) {
        ucSlider[std::size_t(n)].setParent(&Picture1);
        ucSlider[std::size_t(n)].hide();
    }
}

// ---- Load and unload ----------------------------------------------------------

void frmbackbw::Form_Load() {
    docolors();
    maxvol_Change();
}

void frmbackbw::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(QStringLiteral("bw.ini")));
}

// ---- Tone slots -------------------------------------------------------------

void frmbackbw::Check_Click(int Index) {
    const int k = Index;
    ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
    ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
    SoundLibrary& sound = program().sound();
    if (Check[std::size_t(k)].Value() != 1) {
        volume.setHighlightstyle(0);
        pan.setHighlightstyle(0);
        // A stale channel (the tone ended or was stopped) reaches nothing.
        sound.StopSound(m_channel[std::size_t(k)]);
        return;
    }
    // A tone loads on its first start; one that failed is tried again at
    // the next start.
    int& sample = m_sample[std::size_t(k)];
    if (sample == 0) {
        const QString file = program().path(QStringLiteral("bin/b%1.isx").arg(k));
        sample = sound.Sample_Load(FSOUND_FREE, fileNameBytes(file).toStdString(), FSOUND_NORMAL, 0, 0);
    }
    volume.setHighlightstyle(1);
    pan.setHighlightstyle(1);
    // The tone that plays stops before this one starts: boxes 1 to 16, with
    // this slot's place taken by box 1.
    for (int n = 2; n <= kSlots; ++n)
        Check[std::size_t(n == k ? 1 : n)].setValue(0);
    // Without a sample the library plays nothing and answers with a channel
    // no later call reaches.
    m_channel[std::size_t(k)] = sound.PlaySound(FSOUND_FREE, sample);
    applyPan(k);
    applyVolume(k);
    sound.SetLoopMode(m_channel[std::size_t(k)], FSOUND_LOOP_NORMAL);
}

int frmbackbw::slotVolumeNow(int k) {
    return slotVolumeOf(ucSlider[std::size_t(k)]);
}

void frmbackbw::applyVolume(int k) {
    program().sound().SetVolume(m_channel[std::size_t(k)], slotVolumeNow(k));
}

void frmbackbw::applyPan(int k) {
    program().sound().SetPan(m_channel[std::size_t(k)], ucSlider[std::size_t(20 + k)].value());
}

// ---- Navigation ------------------------------------------------------------------

void frmbackbw::chameleonButton16_Click() {
    main().xpbs6_Click();
}
void frmbackbw::chameleonButton22_Click() {
    main().chameleonButton19_Click();
}
void frmbackbw::chameleonButton10_Click() {
    main().xpbs37_Click();
}

// ---- The record ---------------------------------------------------------------------

BwavesRecord BwavesRecord::read(RecordReader& reader) {
    const QList<RecordField> fields = reader.read(kFields);
    const auto field = [&fields](int n) -> const RecordField& { return fields[n - 1]; };
    BwavesRecord r;
    for (int k = 1; k <= frmbackbw::kSlots; ++k) {
        const int box = field(k).toInt16();
        if (box < 0 || box > 2)
            throw Error(ErrorCode::InvalidPropertyValue, QStringLiteral("Not a box state: %1").arg(box));
        r.box[std::size_t(k)] = box;
        r.volume[std::size_t(k)] = field(16 + k).toInt32();
        r.pan[std::size_t(k)] = field(36 + k).toInt32();
    }
    r.randomMirror = field(35).toInt32();
    r.masterMirror = field(36).toInt32();
    return r;
}

void BwavesRecord::write(RecordWriter& writer) const {
    for (int k = 1; k <= frmbackbw::kSlots; ++k)
        writer.number(box[std::size_t(k)]);
    for (int k = 1; k <= frmbackbw::kSlots; ++k)
        writer.number(volume[std::size_t(k)]);
    writer.empty().empty().number(randomMirror).number(masterMirror);
    for (int k = 1; k <= frmbackbw::kSlots; ++k)
        writer.number(pan[std::size_t(k)]);
    writer.endRecord();
}

void frmbackbw::dosave(const QString& path) {
    BwavesRecord r;
    for (int k = 1; k <= kSlots; ++k) {
        r.box[std::size_t(k)] = Check[std::size_t(k)].Value();
        r.volume[std::size_t(k)] = ucSlider[std::size_t(k)].value();
        r.pan[std::size_t(k)] = ucSlider[std::size_t(20 + k)].value();
    }
    r.randomMirror = ucSlider19.value();
    r.masterMirror = ucSlider20.value();
    RecordWriter writer;
    r.write(writer);
    try {
        // Written beside the old file and renamed over it: a failed save
        // keeps what was there.
        writer.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error,
                          QStringLiteral("There was a problem saving the Bwaves settings to \"%1\".")
                              .arg(QFileInfo(path).fileName()));
    }
}

void frmbackbw::doload(const QString& path) {
    BwavesRecord r;
    try {
        // Every field is read and checked before any control moves, so a
        // damaged or short record leaves the page as it was.
        RecordReader reader = RecordReader::open(path);
        r = BwavesRecord::read(reader);
    } catch (const Error& error) {
        // The first run has no record yet: nothing to load, nothing to say.
        if (error.code() == ErrorCode::FileNotFound ||
            saidOutOfFiles(error, QStringLiteral("The Bwaves settings")))
            return;
        program().MsgBox(QStringLiteral("There was a problem loading the Bwaves settings from \"%1\".")
                             .arg(QFileInfo(path).fileName()),
                         vbInformation);
        return;
    }

    for (int k = 1; k <= kSlots; ++k)
        ucSlider[std::size_t(k)].setValue(r.volume[std::size_t(k)]);
    for (int k = 1; k <= kSlots; ++k)
        ucSlider[std::size_t(20 + k)].setValue(r.pan[std::size_t(k)]);
    // A box set to its present value runs nothing, so a tone already
    // playing goes on without a restart; of several ticked boxes the last
    // one wins.
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setValue(r.box[std::size_t(k)]);
    // A tone started above, or playing on, takes every loaded value, even
    // one its slider already held.
    applyLoaded(false);
}

// ---- Colours ------------------------------------------------------------------------

void frmbackbw::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };

    std::vector<ovalis::ucSlider*> sliders = mirrorSliders();
    for (int k = 1; k <= kSlots; ++k) {
        sliders.push_back(&ucSlider[std::size_t(k)]);
        sliders.push_back(&ucSlider[std::size_t(20 + k)]);
    }
    colourSliders(sliders, role);
    for (int k = 1; k <= kSlots; ++k) {
        Check[std::size_t(k)].setBackColor(role(8));
        Check[std::size_t(k)].setForeColor(role(10));
    }
    for (Label* label : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label8, &Label9})
        label->setForeColor(role(10));
    colourButtons({&chameleonButton1, &chameleonButton2, &chameleonButton3, &chameleonButton4,
                   &chameleonButton5, &chameleonButton6, &chameleonButton7, &chameleonButton8,
                   &chameleonButton9, &chameleonButton10, &chameleonButton16, &chameleonButton17,
                   &chameleonButton22},
                  role);
    Shape10.setBackColor(role(9));
    Shape10.setBorderColor(role(9));
    Picture1.setAutoFillBackground(true);
    setPaletteColor(&Picture1, QPalette::Window, role(8));
}

} // namespace ovalis
