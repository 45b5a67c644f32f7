/*
 * Turns a click on a palette square, a drag over the shade strip, a slider move, a random draw or
 * an inversion into one colour, held by the three sliders and shown as PicView's back colour. A
 * pick goes through rgb: pointColour reads a pixel, SplitColour breaks it into channels and
 * setSliders hands these on, while each slider's onChange calls Update to repaint the preview.
 * rgb.colour keeps the last pick or inversion and does not follow the sliders, so Select and
 * Invert start from PicView instead.
 */
#include "appearance/Frmcolorpicker.h"

#include "app/forms.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "appearance/onscreen.h"
#include "media/Form1.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QFile>
#include <QPainter>

#include <cmath>

namespace ovalis {

namespace {

constexpr std::int64_t kWhite = 0xFFFFFF;
constexpr int kStamp = 32; // the palette's squares, in pixels

} // namespace

// The drag test looks up Check3 whenever it is called, so a change of that option counts without
// rebuilding this window.
Frmcolorpicker::Frmcolorpicker(Program& program)
    : Form(program), m_drag(this, WindowDrag::Follow::WhileOption,
                            [this] { return forms(this->program()).FRMOPTIONS().Check3.Value() == 1; }) {
    setCaption(QStringLiteral("Color Picker"));
    buildControls();
}

void Frmcolorpicker::buildControls() {
    setUpColourWindow(*this, 5940, 4500);

    place(Picture1, *this, 60, 60, 5820, 3720);
    Picture1.setBorderStyle(0);
    m_drag.attach(this);
    m_drag.attach(&Picture1);
    place(Shape1, Picture1, 60, 60, 5700, 2100);
    place(Shape2, Picture1, 60, 2220, 5700, 1440);

    // Four whole rows of squares (the design's 1980 twips showed a sliver of a fifth), level with the
    // shades strip's middle.
    place(PicPallet, Picture1, 120, 150, 3825, 1920);
    PicPallet.setBorderStyle(0);
    PicPallet.setBackColor(kWhite);
    // The image takes its size from the control, so place must come first. pointColour reads this
    // image, not the screen, and its white is what a pick gives while no palette has been drawn.
    m_palette = QImage(PicPallet.size(), QImage::Format_RGB32);
    m_palette.fill(Qt::white);
    PicPallet.onMouseDown = [this](const MouseArgs& a) { PicPallet_MouseDown(a); };

    place(PicGrad, Picture1, 4080, 120, 1500, 1980);
    PicGrad.setBorderStyle(0);
    PicGrad.setBackColor(kWhite);
    PicGrad.setToolTip(QStringLiteral("Click and drag over this area to preview color"));
    m_gradient = QImage(PicGrad.size(), QImage::Format_RGB32);
    m_gradient.fill(Qt::white);
    PicGrad.onMouseMove = [this](const MouseArgs& a) { PicGrad_MouseMove(a); };
    PicGrad.onMouseUp = [this](const MouseArgs& a) { PicGrad_MouseUp(a); };

    place(Label1, Picture1, 180, 2280, 1380, 225);
    Label1.setCaption(QStringLiteral("Color Preview"));
    place(PicView, Picture1, 180, 2520, 1215, 585);
    PicView.setBackColor(kWhite);
    place(cmdinvert, Picture1, 180, 3180, 1215, 375);
    cmdinvert.setCaption(QStringLiteral("Invert"));
    cmdinvert.onClick = [this] { cmdinvert_Click(); };

    struct Channel {
        Label& label;
        const char* caption;
        ucSlider& slider;
        chameleonButton& random;
        void (Frmcolorpicker::*click)();
    };
    const Channel channels[] = {{Label2, "Red", hsbred, rndred, &Frmcolorpicker::rndred_Click},
                                {Label3, "Green", hsbgreen, rndgreen, &Frmcolorpicker::rndgreen_Click},
                                {Label4, "Blue", hsbblue, rndblue, &Frmcolorpicker::rndblue_Click}};
    for (int i = 0; i < 3; ++i) {
        // The rows start at 2400, 2820 and 3240 twips.
        const double top = 2400 + 420 * i;
        const Channel& c = channels[i];
        place(c.label, Picture1, 1560, top + 30, 660, 240);
        c.label.setCaption(QString::fromLatin1(c.caption));
        // 0 to 255, so black and the pure colours survive a pick.
        place(c.slider, Picture1, 2220, top, 2460, 300);
        c.slider.setMin(0);
        c.slider.setMax(255);
        // Attached after the limits are set, so that setting them cannot run Update halfway
        // through the building.
        c.slider.onChange = [this] { Update(); };
        place(c.random, Picture1, 4740, top, 900, 300);
        c.random.setCaption(QStringLiteral("Random"));
        // The member pointer is copied into the lambda because c refers to the local array, which
        // is gone once this method returns.
        c.random.onClick = [this, click = c.click] { (this->*click)(); };
    }
    for (Label* label : {&Label1, &Label2, &Label3, &Label4})
        label->setBackStyle(0);

    place(chameleonButton5, *this, 3240, 3900, 1215, 420);
    chameleonButton5.setCaption(QStringLiteral("Cancel"));
    chameleonButton5.onClick = [this] { chameleonButton5_Click(); };
    place(chameleonButton4, *this, 4560, 3900, 1215, 420);
    chameleonButton4.setCaption(QStringLiteral("Select"));
    chameleonButton4.onClick = [this] { chameleonButton4_Click(); };
}

// ---- Load, activation, unload ---------------------------------------------

void Frmcolorpicker::Form_Load() {
    // Opens where it was closed, at the very place stored: a window moved down
    // a little at every start would walk off the screen.
    if (!restorePosition(QStringLiteral("Settings13"))) openCentredOver();
    // The squares have to be drawn before the pick below, which reads a pixel of the drawn image.
    if (OpenPallet(program().path(QStringLiteral("XP.pal"))) != 1) {
        QString title;
        resumeNext([&] { title = forms(program()).Form1().Caption(); });
        program().MsgBox(QStringLiteral("The Pallet can not be loaded."), vbExclamation, title);
    }
    // The first palette colour (the box's white without one) to work with.
    MouseArgs corner;
    // PicPallet_MouseDown ignores other buttons, so the made-up click has to carry button 1.
    corner.Button = 1;
    PicPallet_MouseDown(corner);
}

void Frmcolorpicker::Form_Activate() {
    docolors();
}

void Frmcolorpicker::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Must stay the key that Form_Load restores from.
    storePosition(QStringLiteral("Settings13"));
}

// ---- The palette ------------------------------------------------------------

qint16 Frmcolorpicker::OpenPallet(const QString& fileName) {
    // Emptied first, so a file that is missing or cannot be opened leaves no earlier palette
    // behind. The image is not touched on failure and keeps what it showed.
    palette = PaletteFile{};
    QFile file(fileName);
    if (!FileExists(fileName) || !file.open(QIODevice::ReadOnly)) return 0;
    palette = parsePalette(file.read(PaletteFile::kBytes));
    if (!palette.valid()) return 0;
    DrawPalette();
    return 1;
}

void Frmcolorpicker::DrawPalette() {
    QPainter painter(&m_palette);
    // These are last indexes, not counts, hence the <= in the loops. A width of 255 pixels gives
    // 255 / 32 = 7, so up to eight columns are drawn, the eighth cut one pixel short. The limits
    // from PaletteFile keep palette.at inside its table, and the painter clips squares beyond the
    // image.
    const int columns = std::min(m_palette.width() / kStamp, PaletteFile::kColumns - 1);
    const int rows = std::min(m_palette.height() / kStamp, PaletteFile::kRows - 1);
    for (int c = 0; c <= columns; ++c)
        for (int r = 0; r <= rows; ++r)
            painter.fillRect(QRect(kStamp * c, kStamp * r, kStamp, kStamp), toQColor(palette.at(c, r)));
    painter.end();
    PicPallet.setPicture(QPixmap::fromImage(m_palette));
}

// ---- Picking ----------------------------------------------------------------

qint32 Frmcolorpicker::pointColour(const PictureBox& picture, double X, double Y) const {
    // floor rounds down where a plain int cast would round toward zero: a point at -1 twip becomes
    // pixel -1, off the picture, instead of counting as pixel 0.
    const int x = int(std::floor(X / kTwipsPerPixel));
    const int y = int(std::floor(Y / kTwipsPerPixel));
    if (!picture.rect().contains(x, y)) return -1;
    // Just the palette and the strip have an image to read; another picture, or a point its image
    // does not reach, answers with the back colour.
    const QImage* image = &picture == &PicPallet ? &m_palette : &picture == &PicGrad ? &m_gradient : nullptr;
    if (!image || !image->rect().contains(x, y)) return qint32(picture.BackColor());
    return qint32(fromQColor(image->pixelColor(x, y)));
}

// A setValue that raises onChange runs Update before the other sliders have followed. The
// remaining channels stay right, because Update splits the same rgb.colour again.
void Frmcolorpicker::setSliders() {
    hsbred.setValue(rgb.red);
    hsbgreen.setValue(rgb.green);
    hsbblue.setValue(rgb.blue);
}

void Frmcolorpicker::ColorFromPoint(PictureBox& picture, double X, double Y) {
    rgb.colour = pointColour(picture, X, Y);
    SplitColour(rgb);
    setSliders();
}

void Frmcolorpicker::redrawGradient() {
    // The band height is worked out in twips: a strip 1980 twips high gives 1980 / 512, about
    // 3.87, before wholeNumber.
    const int band = wholeNumber(geometryTwips(&PicGrad).height() / 512.0);
    DrawGradient(m_gradient, band, hsbred.value(), hsbgreen.value(), hsbblue.value());
    PicGrad.setPicture(QPixmap::fromImage(m_gradient));
}

void Frmcolorpicker::Update() {
    SplitColour(rgb);
    PicView.setBackColor(RGB(hsbred.value(), hsbgreen.value(), hsbblue.value()));
    // During a drag the strip is the source of the pick. Redrawing it from each shade picked would
    // change the pixels under the pointer and make the colour ever darker.
    if (!GradientPicking) redrawGradient();
}

void Frmcolorpicker::PicPallet_MouseDown(const MouseArgs& args) {
    if (args.Button != 1) return;
    rgb.colour = pointColour(PicPallet, args.X, args.Y);
    // Needed first for its split of the new rgb.colour, which setSliders reads. It still paints
    // the old slider mix; the new one arrives through the sliders' onChange.
    Update();
    setSliders();
}

void Frmcolorpicker::PicGrad_MouseMove(const MouseArgs& args) {
    if (args.Button != 1) return;
    // Set before the pick, because the sliders' onChange runs Update during it. A press without a
    // move picks nothing, as no press handler is attached to the strip.
    GradientPicking = true;
    resumeNext([&] { ColorFromPoint(PicGrad, args.X, args.Y); });
}

void Frmcolorpicker::PicGrad_MouseUp(const MouseArgs& args) {
    (void)args;
    // Clearing the flag draws nothing by itself: the strip keeps its shades until the next Update.
    GradientPicking = false;
}

void Frmcolorpicker::rndred_Click() {
    // A draw from 0 up to, but not including, 1 gives 1 to 255: 0.5 becomes int(127.5) + 1 = 128.
    // The preview is left to the slider's onChange.
    hsbred.setValue(int(program().Rnd() * 255) + 1);
}

void Frmcolorpicker::rndgreen_Click() {
    hsbgreen.setValue(int(program().Rnd() * 255) + 1);
}

void Frmcolorpicker::rndblue_Click() {
    hsbblue.setValue(int(program().Rnd() * 255) + 1);
}

void Frmcolorpicker::cmdinvert_Click() {
    PicView.setBackColor(InvertColour(qint32(PicView.BackColor())));
    // Saved before Update, which repaints PicView from the sliders while they still hold the
    // colour before the inversion.
    rgb.colour = qint32(PicView.BackColor());
    Update();
    setSliders();
    // Update above drew the strip from the old slider values, so it is drawn again now that they
    // have moved.
    redrawGradient();
}

// ---- Select and Cancel --------------------------------------------------------

void Frmcolorpicker::chameleonButton4_Click() {
    const std::int64_t colour = PicView.BackColor();
    frmDemo& editor = forms(program()).frmDemo();
    const QString role = values(program()).PickedColourRole;
    bool ok = false;
    const int number = role.toInt(&ok);
    // The role must be a plain number from 1 to 15: "7" passes, while "07" reads as 7 but fails
    // the comparison with "7". Any other text writes no colour, yet the window still closes.
    if (ok && QString::number(number) == role && number >= 1 && number <= 15) {
        switch (number) {
        case 1:
            editor.LCD1.setColorbacklight(colour);
            break;
        case 2:
            editor.LCD1.setColorlcdon(colour);
            break;
        case 3:
            editor.LCD1.setColorblend(colour);
            break;
        case 4:
            editor.LCD1.setColorlcdoff(colour);
            break;
        default:
            // Reached for roles 5 to 15, which are kept as decimal text at the index of their own
            // number; roles 1 to 4 go straight to LCD1 and their swatch.
            values(program()).SchemeColours[std::size_t(number)] = QString::number(colour);
        }
        if (number <= 4) editor.swatch(number).setBackColor(colour);
    }
    editor.docolors();
    Hide();
}

void Frmcolorpicker::chameleonButton5_Click() {
    Hide();
}

// ---- Colours --------------------------------------------------------------------

void Frmcolorpicker::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };
    // PicView is left out of the scheme on purpose of its role here: its back colour is the colour
    // being made, which Select and Invert read back.
    for (chameleonButton* b :
         {&rndred, &rndgreen, &rndblue, &cmdinvert, &chameleonButton4, &chameleonButton5}) {
        b->setForeColor(role(6));
        b->setBackColor(role(5));
        b->setBackOver(role(7));
    }
    for (ucSlider* s : {&hsbred, &hsbgreen, &hsbblue}) {
        s->setBackcolor(role(8));
        s->setHighlightcolor(role(14));
        s->setHighlightcolorend(role(15));
    }
    for (Label* label : {&Label1, &Label2, &Label3, &Label4})
        label->setForeColor(role(10));
    Picture1.setBackColor(role(8));
    Shape1.setBorderColor(role(9));
    Shape2.setBorderColor(role(9));
}

} // namespace ovalis
