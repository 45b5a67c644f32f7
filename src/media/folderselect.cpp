#include "media/folderselect.h"

#include "app/forms.h"
#include "media/frmremote2.h"
#include "platform/program.h"

namespace ovalis {

folderselect::folderselect(Program& program) : Form(program) {
    setCaption(QStringLiteral("Select Slideshow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(5400), twipsToPixels(4800));

    Label1.setParent(this);
    placeTwips(&Label1, 120, 120, 5160, 255);
    Label1.setCaption(QStringLiteral("Select your preferred slideshow folder for this scenario"));
    Drive1.setParent(this);
    placeTwips(&Drive1, 120, 480, 2520, 315);
    Dir1.setParent(this);
    placeTwips(&Dir1, 120, 900, 2520, 3180);
    Label2.setParent(this);
    placeTwips(&Label2, 2760, 480, 2520, 255);
    Label2.setCaption(QStringLiteral("Images In Directory"));
    File2.setParent(this);
    placeTwips(&File2, 2760, 900, 2520, 3180);
    File2.setPattern(QStringLiteral("*.jpg;*.bmp"));
    Command1.setParent(this);
    placeTwips(&Command1, 2760, 4200, 1200, 375);
    Command1.setCaption(QStringLiteral("Select"));
    Command2.setParent(this);
    placeTwips(&Command2, 4080, 4200, 1200, 375);
    Command2.setCaption(QStringLiteral("Cancel"));

    Dir1.onChange = [this] { Dir1_Change(); };
}

void folderselect::Form_Load() {
    // The stored top edge as it is: adding to it at every load would walk the window down the screen run
    // after run.
    if (!restorePosition(QStringLiteral("Settings2"))) openCentredOver();
    try {
        Dir1.setPath(forms(program()).frmremote2().Dir1.Path());
        // The folder may be the one the list started on, which raises no change.
        Dir1_Change();
    } catch (...) {
        // The remote's folder has gone: the lists stay as they were.
    }
}

void folderselect::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings2"));
}

void folderselect::Dir1_Change() {
    File2.setPath(Dir1.Path());
}

} // namespace ovalis
