#pragma once
// The colour picker: the user makes one colour from a palette (XP.pal), a
// strip of ever darker shades of the current colour, three channel sliders,
// a random value per channel or the inversion of the preview, and "Select"
// writes it to the colour role the scheme window named (PickedColourRole).
// "Select" and "Cancel" only hide the window: it keeps its colour for the
// next time it is shown.
#include "appearance/Modulecolorpicker.h"
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/ucslider.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <QImage>

namespace ovalis {

class Frmcolorpicker : public Form {
    Q_OBJECT

public:
    explicit Frmcolorpicker(Program& program);

    PictureBox Picture1;          // the inner panel
    PictureBox PicPallet;         // the palette, 255 x 132 pixels
    PictureBox PicGrad;           // the shades, 100 x 132 pixels
    PictureBox PicView;           // the preview: the colour made
    Label Label1;                 // "Color Preview"
    Label Label2, Label3, Label4; // "Red", "Green", "Blue"
    ucSlider hsbred, hsbgreen, hsbblue;
    chameleonButton rndred, rndgreen, rndblue; // "Random"
    chameleonButton cmdinvert;                 // "Invert"
    chameleonButton chameleonButton5;          // "Cancel"
    chameleonButton chameleonButton4;          // "Select"
    Shape Shape1, Shape2;

    // ---- Module state -----------------------------------------------------
    PickerRGB rgb;
    PaletteFile palette;
    bool GradientPicking = false;

    // ---- Operations and handlers --------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    // 1 when the file is a palette (it is then drawn), 0 otherwise.
    qint16 OpenPallet(const QString& fileName);
    void DrawPalette();
    // The colour of `picture` at (X, Y) twips into the working colour and the
    // sliders; a point off the picture gives black.
    void ColorFromPoint(PictureBox& picture, double X, double Y);
    // The preview (and, unless a shade is being picked, the strip) from the
    // sliders.
    void Update();
    void docolors();

    void PicPallet_MouseDown(const MouseArgs& args);
    void PicGrad_MouseMove(const MouseArgs& args);
    void PicGrad_MouseUp(const MouseArgs& args);
    void rndred_Click();
    void rndgreen_Click();
    void rndblue_Click();
    void cmdinvert_Click();
    void chameleonButton4_Click(); // "Select"
    void chameleonButton5_Click(); // "Cancel"

private:
    void buildControls();
    // The colour a picture shows at a point in twips, or -1 off the picture
    // (Point).
    qint32 pointColour(const PictureBox& picture, double X, double Y) const;
    void setSliders();
    void redrawGradient();

    QImage m_palette;
    QImage m_gradient;
    WindowDrag m_drag;
};

} // namespace ovalis
