/*
 * Builds the tips window entirely in its constructor: a coloured heading band, four wrapped tips
 * on a plain frame below it, and a button that closes it. Loading the form also shows it, so
 * touching its accessor is enough to bring it up. The button unloads the form rather than hiding
 * it, so a later touch builds a new one.
 */
#include "app/Formtips.h"

#include "app/dialogface.h"

#include "media/maketopmost.h"

namespace ovalis {

Formtips::Formtips(Program& program) : Form(program) {
    setCaption(QStringLiteral("First Run "));
    resize(twipsToPixels(6600), twipsToPixels(5160));
    centreOnScreen(*this);
    setAutoFillBackground(true);
    setPaletteColor(this, QPalette::Window, RGB(236, 238, 246));

    // The header declares the frames before the labels, so the labels are destroyed first and
    // detach from their frames. In the other order a frame would delete its child labels, which
    // are members and not heap objects.
    Frame1.setParent(this);
    placeTwips(&Frame1, 0, 0, 6600, 720);
    Frame1.setAutoFillBackground(true);
    setPaletteColor(&Frame1, QPalette::Window, RGB(64, 64, 160));
    Frame2.setParent(this);
    placeTwips(&Frame2, 240, 900, 6120, 3480);

    Label1.setParent(&Frame1);
    placeTwips(&Label1, 240, 150, 6000, 420);
    Label1.setCaption(QStringLiteral("Welcome to Sonmira Ovalis"));
    Label1.setBackStyle(0);
    Label1.setForeColor(RGB(255, 255, 255));
    QFont heading = Label1.font();
    heading.setPointSizeF(14);
    heading.setBold(true);
    Label1.setFont(heading);

    // Ties a text to a label member by reference; `top` and `height` are twips inside Frame2, not
    // inside the window.
    struct Tip {
        Label& label;
        const char* text;
        int top, height;
    };
    // The rows must not overlap and must end within Frame2's 3480: the second starts at 780, 60
    // below the end of the first (0 + 720), and the last ends at 2040 + 1380 = 3420.
    const Tip tips[] = {
        {Label2,
         "To get started - double click a scenario from the list down the left of the main interface. "
         "Alternatively, click one of the preset buttons.",
         0, 720},
        {Label3,
         "Clicking the 'Background' button will set the slideshow running in the background while you "
         "experiment with the program. ",
         780, 720},
        {Label4, "Press F1 at anytime to open the helpfile. ", 1560, 360},
        {Label5,
         "Sonmira Ovalis is currently configured to change color schemes with each scenario. This may result "
         "in "
         "scenario loading taking a few seconds longer. You can disable this feature from the program "
         "options "
         "panel if you prefer a static color scheme or you find loading takes too long.",
         2040, 1380},
    };
    for (const Tip& tip : tips) {
        tip.label.setParent(&Frame2);
        placeTwips(&tip.label, 0, tip.top, 6120, tip.height);
        tip.label.setCaption(QString::fromLatin1(tip.text));
        tip.label.setWordWrap(true);
        tip.label.setBackStyle(0);
        tip.label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // A child of the window, not of Frame2, so its top counts from the window's edge: Frame2 ends
    // at 900 + 3480 = 4380 and the button starts at 4560.
    chameleonButton2.setParent(this);
    placeTwips(&chameleonButton2, 5040, 4560, 1320, 405);
    chameleonButton2.setCaption(QStringLiteral("Close"));
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
}

void Formtips::Form_Load() {
    MakeTopmost(*this);
    Show();
}

void Formtips::chameleonButton2_Click() {
    Unload();
}

} // namespace ovalis
