/*
 * Builds one 900 by 660 pixel sheet that shows the controls side by side in fixed sample states,
 * to be looked at or captured as a screenshot. createControlsGallery makes the sheet and passes it
 * to one helper per section. The helpers create controls through put, apart from two that are
 * placed in twips, and then set their properties. Positions are absolute, so a section that grows
 * has to be checked by hand against its neighbours. Values are set once and nothing here connects
 * one control to another. The sample pictures are pixmaps, so a QApplication must exist first.
 */
#include "controls/gallery.h"

#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/klistbox.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/listbox.h"
#include "controls/mastervolume.h"
#include "controls/optionbutton.h"
#include "controls/picture.h"
#include "controls/picturebutton.h"
#include "controls/scrollbar.h"
#include "controls/textbox.h"
#include "controls/ucslider.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

namespace ovalis {

namespace {

// The colour scheme the program starts with, so the gallery looks like the windows do.
constexpr std::int64_t kButtonBack = RGB(0xFF, 0xFF, 0xFF);
constexpr std::int64_t kButtonText = RGB(0x55, 0x55, 0x55);
constexpr std::int64_t kRollover = RGB(0xD8, 0xE4, 0xFF);
// The sheet's own background, given also to the check boxes, the option buttons and their frame so
// that their faces blend into it.
constexpr std::int64_t kBack = 0xFF8080;
constexpr std::int64_t kLines = 0x051615;
constexpr std::int64_t kText = 0;
constexpr std::int64_t kActive = 0x0080FF;
constexpr std::int64_t kGradientStart = 0xFFC0C0;
constexpr std::int64_t kGradientEnd = 0x400000;

// Position and size are in pixels relative to `parent`, which owns the new control under Qt's
// parent rule; callers keep the pointer just to set properties and do not delete it.
template <typename T> T* put(QWidget* parent, int x, int y, int w, int h) {
    auto* control = new T(parent);
    control->setGeometry(x, y, w, h);
    return control;
}

Label* caption(QWidget* parent, const QString& text, int x, int y, int w = 300) {
    auto* label = put<Label>(parent, x, y, w, 16);
    label->setCaption(text);
    label->setBackStyle(0);
    label->setForeColor(kText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The smaller size is scaled from the label's own font, which must be sized in points: for a font
// sized in pixels Qt reports a point size of -1.
Label* note(QWidget* parent, const QString& text, int x, int y, int w = 160) {
    auto* label = put<Label>(parent, x, y, w, 14);
    label->setCaption(text);
    label->setBackStyle(0);
    label->setForeColor(kText);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    return label;
}

// `value` is set against the range the slider is created with. A caller that wants another range
// passes 0, then sets the maximum and the value itself, as the equaliser bands do.
ucSlider* slider(QWidget* parent, int x, int y, int w, int h, int value) {
    auto* s = put<ucSlider>(parent, x, y, w, h);
    s->setBackcolor(kBack);
    s->setHighlightcolor(kGradientStart);
    s->setHighlightcolorend(kGradientEnd);
    s->setValue(value);
    return s;
}

// The default width of 84 leaves 8 pixels between buttons placed 92 apart, as the row in buttons()
// is (12, 104, 196 and so on).
chameleonButton* button(QWidget* parent, const QString& text, int x, int y, int w = 84) {
    auto* b = put<chameleonButton>(parent, x, y, w, 24);
    b->setCaption(text);
    b->setBackColor(kButtonBack);
    b->setForeColor(kButtonText);
    b->setBackOver(kRollover);
    return b;
}

void sliders(QWidget* g) {
    caption(g, "Sliders", 12, 8);
    const int x = 12;
    const struct {
        const char* text;
        int value;
        int style;
        bool enabled;
    } rows[] = {
        {"value 0", 0, 0, true},
        {"value 35", 35, 0, true},
        {"value 100", 100, 0, true},
        {"sounding slot (style 1)", 70, 1, true},
        {"sounding pan (style 3)", 50, 3, true},
        {"disabled", 60, 0, false},
    };
    // Six rows 26 pixels apart: the last starts at 160 and ends at 178, clear of the next
    // section's caption at 196.
    int y = 30;
    for (const auto& row : rows) {
        ucSlider* s = slider(g, x, y, 180, 18, row.value);
        s->setHighlightstyle(row.style);
        s->setEnabled(row.enabled);
        note(g, row.text, x + 188, y + 2);
        y += 26;
    }
    // Equaliser bands: vertical, maximum at the top.
    const int bands[] = {15, 20, 24, 18, 12, 9, 14, 21, 26, 15};
    for (int i = 0; i < 10; ++i) {
        // Taller than wide, which is all that sets these apart from the rows on the left: no
        // orientation is set. The last band starts at 360 + 9 * 22 = 558 and ends at 576, short of
        // the large display at 600.
        ucSlider* s = slider(g, 360 + i * 22, 30, 18, 120, 0);
        // The maximum goes in before the value, so that a band such as 24 is set on the 0 to 30
        // scale it belongs to.
        s->setMax(30);
        s->setValue(bands[i]);
    }
    note(g, "vertical (0 to 30)", 360, 154);
}

void largeDisplay(QWidget* g) {
    // Large enough to show each dot of the matrix, lit and unlit.
    auto* lcd = put<LCD>(g, 600, 30, 290, 96);
    lcd->setLcdrow(2);
    lcd->setLcdcol(16);
    lcd->setBorderstyle(1);
    lcd->setColorpresetpalette(1);
    // The second argument is the row, counted from 1. The row and column counts are set before any
    // text is written, and both texts here are 14 characters, within the 16 columns.
    lcd->write("Sonmira Ovalis", 1);
    lcd->write("Vol 85%  Pan C", 2);
    note(g, "2 rows of 16, preset 1", 600, 130);
}

void displays(QWidget* g) {
    caption(g, "LCD displays", 12, 196);
    // Main-window display: four rows of 21, only rows 3 and 4 shown.
    auto* main = put<LCD>(g, 12, 218, 240, 40);
    main->setLcdrow(4);
    main->setLcdcol(21);
    main->setShownRows(3, 4);
    main->setColorpresetpalette(0);
    // Row 1 lies outside the shown rows 3 to 4, so this text appearing on the sheet would mean
    // that the limit on shown rows does not work.
    main->write("hidden row", 1);
    main->write("Rain on the Roof", 3);
    main->write("Scenario Loaded", 4);
    note(g, "rows 3-4 of 4, preset 0", 12, 260);

    // Recorder display, 3555 by 1035 twips, on its black frame.
    auto* frame = put<PictureBox>(g, 262, 216, 241, 73);
    frame->setBackColor(0);
    frame->setBorderStyle(0);
    auto* recorder = new LCD(frame);
    // At 15 twips to the pixel this is 237 by 69 at (2, 2), which leaves 2 pixels of the 241 by 73
    // frame visible on every side.
    placeTwips(recorder, 30, 30, 3555, 1035);
    recorder->setLcdrow(3);
    recorder->setLcdcol(21);
    recorder->setColorpresetpalette(2);
    recorder->write("Recording", 1);
    recorder->write("00:01:27  44.1 kHz", 2);
    recorder->write("Free: 12.4 GB", 3);
    note(g, "recorder, preset 2", 262, 292);

    auto* mp3 = put<LCD>(g, 514, 216, 240, 60);
    mp3->setLcdrow(3);
    mp3->setLcdcol(24);
    mp3->setColorpresetpalette(6);
    mp3->write("Evening Birdsong.mp3", 1);
    mp3->write("Volume 80 %", 2);
    mp3->write("01:42 / 04:05", 3);
    note(g, "MP3 display, preset 6", 514, 280);

    // Indexed by preset number, so the order matters. The loop below ends at LCD::kPresetCount, so
    // a preset added there needs its name added here, or the loop reads past the array.
    static const char* names[] = {
        "No backlight", "Green Backlight", "Blue Backlight", "Yellow Backlight", "Orange Backlight",
        "Blue",         "Green",           "Orange",         "Yellow",           "Red"};
    for (int i = 0; i < LCD::kPresetCount; ++i) {
        // Five to a row: preset 7 falls in column 2 of the second row, at x = 12 + 2 * 150 = 312
        // and y = 310 + 30 = 340.
        auto* lcd = put<LCD>(g, 12 + (i % 5) * 150, 310 + (i / 5) * 30, 144, 24);
        lcd->setLcdrow(1);
        lcd->setLcdcol(16);
        lcd->setColorpresetpalette(i);
        lcd->write(QString("%1 %2").arg(i).arg(names[i]), 1);
    }
}

void buttons(QWidget* g) {
    caption(g, "Buttons", 12, 378);
    button(g, "Play", 12, 400);
    chameleonButton* hovered = button(g, "Hovered", 104, 400);
    // The pointer resting on it, so the screenshot shows the rollover colour.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers before it returns and does not take the event over, which is why one on
    // the stack will do. The real pointer is not moved.
    QApplication::sendEvent(hovered, &enter);
    chameleonButton* on = button(g, "Auto", 196, 400);
    on->setCheckBoxBehaviour(true);
    on->setValue(true);
    // Replaces the face colour that button() has just set.
    on->setBackColor(kActive);
    button(g, "Disabled", 288, 400)->setEnabled(false);
    chameleonButton* dark = button(g, "Stop", 380, 400);
    dark->setBackColor(RGB(0x30, 0x34, 0x40));
    dark->setForeColor(RGB(0xF0, 0xF0, 0xF0));
    note(g, "plain", 12, 426, 80);
    note(g, "under the pointer", 104, 426, 90);
    note(g, "two-state, on", 196, 426, 90);
    note(g, "disabled", 288, 426, 80);
    note(g, "dark face", 380, 426, 80);
}

QPixmap samplePicture(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2C, 0x4A, 0x7A));
    sky.setColorAt(1, QColor(0xE8, 0xA8, 0x6A));
    p.fillRect(pixmap.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x2A, 0x22));
    p.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.5, size.height() * 0.45);
    p.setBrush(QColor(0x2A, 0x38, 0x2C));
    p.drawEllipse(QPointF(size.width() * 0.85, size.height() * 1.15), size.width() * 0.45,
                  size.height() * 0.5);
    return pixmap;
}

void standard(QWidget* g) {
    caption(g, "Standard controls", 12, 448);
    const int top = 470;
    const int values[] = {0, 1, 2};
    const char* texts[] = {"Off", "On", "Greyed"};
    for (int i = 0; i < 3; ++i) {
        auto* box = put<CheckBox>(g, 12, top + i * 22, 90, 20);
        box->setCaption(texts[i]);
        box->setBackColor(kBack);
        box->setForeColor(kText);
        box->setValue(values[i]);
    }
    auto* disabled = put<CheckBox>(g, 12, top + 66, 90, 20);
    disabled->setCaption("Disabled");
    disabled->setBackColor(kBack);
    disabled->setValue(1);
    disabled->setEnabled(false);

    // A drift-range pair: read-only boxes worked by two-arrow spinners.
    const int spinnerValues[] = {150, 40};
    for (int i = 0; i < 2; ++i) {
        auto* text = put<TextBox>(g, 112 + i * 64, top, 33, 19);
        text->setLocked(true);
        text->setAlignment(2);
        // A vertical scroll bar's value falls towards its top, so the box shows it subtracted from
        // 250 and the number grows upwards: 150 gives 100, and 40 gives 210.
        text->setText(QString::number(250 - spinnerValues[i]));
        // Starts where the box ends (112 + 33 = 145), so the two look like one control.
        auto* spinner = put<VScrollBar>(g, 145 + i * 64, top, 17, 19);
        spinner->setSmallChange(5);
        spinner->setValue(spinnerValues[i]);
    }
    note(g, "spinners", 112, top + 22, 100);
    auto* bar = put<HScrollBar>(g, 112, top + 44, 130, 17);
    bar->setMax(100);
    bar->setLargeChange(10);
    bar->setValue(30);

    auto* notes = put<TextBox>(g, 260, top, 150, 60);
    // Set before the text, which holds a line break.
    notes->setMultiLine(true);
    notes->setText("Notes for this scenario:\nrain at dusk, low birds.");
    auto* list = put<ListBox>(g, 420, top, 130, 84);
    for (const char* name : {"Dawn Chorus", "Forest Rain", "Night Crickets", "Ocean Waves", "Thunder"})
        list->AddItem(name);
    // Chosen after the items are added, since the row has to exist to be selected.
    list->setListIndex(2);
    auto* combo = put<ComboBox>(g, 260, top + 66, 150, 22);
    for (const char* name : {"Default", "Night", "Sunrise"})
        combo->AddItem(name);
    combo->setListIndex(1);

    auto* picture = put<PictureBox>(g, 560, top, 90, 60);
    picture->setBackColor(kBack);
    // Two pixels smaller each way than the control, which leaves room for a one-pixel border.
    picture->setPicture(samplePicture(QSize(88, 58)));
    auto* oval = put<Shape>(g, 660, top, 40, 28);
    oval->setShape(2);
    oval->setFillStyle(0);
    oval->setFillColor(kActive);
    oval->setBorderColor(kLines);
    auto* box = put<Shape>(g, 706, top, 40, 28);
    box->setShape(4);
    box->setBackStyle(1);
    box->setBackColor(kButtonBack);
    box->setBorderColor(kLines);
    box->setBorderWidth(2);
    auto* line = new Line(g);
    // The end points are in twips, hence the 15s. The line runs from the oval's left edge at 660
    // to the box's right edge at 706 + 40 = 746.
    line->setLine(660 * 15, (top + 44) * 15, 746 * 15, (top + 44) * 15);
    line->setBorderColor(kLines);
    line->setBorderWidth(2);
    note(g, "picture, shapes, line", 560, top + 62, 190);

    auto* frame = put<Frame>(g, 760, top - 6, 128, 92);
    frame->setCaption("Order");
    frame->setBackColor(kBack);
    frame->setForeColor(kText);
    const char* orders[] = {"Sequential", "Random", "Shuffle"};
    for (int i = 0; i < 3; ++i) {
        // A child of the frame and not of the sheet, so its position counts from the frame's
        // corner and the three options form a group of their own.
        auto* option = put<OptionButton>(frame, 8, 20 + i * 22, 110, 20);
        option->setCaption(orders[i]);
        option->setBackColor(kBack);
        option->setForeColor(kText);
        // Turns on the second option, "Random", and sets the other two off.
        option->setValue(i == 1);
    }
}

QPixmap buttonPicture(const QColor& face, const QString& text) {
    QPixmap p(96, 30);
    // Clears the undefined contents, so the corners outside the rounded face stay see-through.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 30);
    shade.setColorAt(0, face.lighter(150));
    shade.setColorAt(1, face.darker(130));
    painter.setBrush(shade);
    painter.setPen(face.darker(180));
    // The half-pixel offset centres the one-pixel outline on whole pixels and keeps it inside the
    // 96 by 30 picture.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 95, 29), 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(p.rect(), Qt::AlignCenter, text);
    return p;
}

// The program's own controls: the scenario list with its drawn bar, the desktop's volume, a picture button.
void ownControls(QWidget* g) {
    const int top = 580;
    caption(g, "Scenario list, master volume, picture button", 12, top - 22);
    auto* list = put<KListBox>(g, 12, top, 230, 68);
    list->setBackColor(RGB(192, 192, 192));
    list->setBarButtonColor(RGB(128, 128, 128));
    list->setBarBackColor(kBack);
    // Forty entries cannot fit in 68 pixels of height, so the list has something to scroll and its
    // bar has a use.
    for (int i = 1; i <= 40; ++i)
        list->AddItem(QStringLiteral("Scenario %1").arg(i));
    list->setListIndex(3);

    auto* volume = put<MasterVolume>(g, 270, top + 4, 130, 8);
    MasterVolume::Properties stored;
    stored.BackColor = 0;
    stored.GradientStartColor = RGB(255, 255, 128);
    stored.GradientMidColor = RGB(255, 128, 0);
    stored.Value = 70;
    QPixmap knob(9, 8);
    knob.fill(QColor(210, 210, 210));
    stored.SliderIcon = knob;
    volume->ReadProperties(stored);
    note(g, "volume 70 %", 270, top + 16, 100);
    auto* muted = put<MasterVolume>(g, 270, top + 38, 130, 8);
    // The same properties are read again with just this one changed, so the two volumes differ in
    // nothing but the muting.
    stored.Mute = true;
    muted->ReadProperties(stored);
    note(g, "muted", 270, top + 50, 100);

    auto* picture = put<PictureButton>(g, 430, top, 96, 30);
    // The three pictures share the button's 96 by 30 size, so going from one state to another
    // shifts nothing.
    picture->setPicture(buttonPicture(QColor(64, 77, 191), "Picture"));
    picture->setPictureHover(buttonPicture(QColor(90, 110, 230), "Hover"));
    picture->setPictureDown(buttonPicture(QColor(40, 50, 140), "Down"));
}

} // namespace

// The sheet belongs to `parent`. With a null parent it is a window of its own, which shows the
// title and which the caller must delete. It is returned without being shown.
QWidget* createControlsGallery(QWidget* parent) {
    auto* gallery = new PictureBox(parent);
    gallery->setBorderStyle(0);
    gallery->setBackColor(kBack);
    gallery->resize(900, 660);
    gallery->setWindowTitle("Controls");
    // Since positions are fixed, the order of these calls affects just the stacking and the tab
    // order, not the layout.
    sliders(gallery);
    largeDisplay(gallery);
    displays(gallery);
    buttons(gallery);
    standard(gallery);
    ownControls(gallery);
    return gallery;
}

} // namespace ovalis
