#include "appearance/FRMOPTIONS.h"

#include "app/frmselectcard.h"
#include "app/programvalues.h"
#include "app/stubwindow.h"

namespace ovalis {

FRMOPTIONS::FRMOPTIONS(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Options"), 7200, 6000);
    Check1.setCaption(QStringLiteral("Allow color scheme change with scenario change"));
    Check20.setCaption(QStringLiteral("Change volumes on scenario load"));
    Check3.setCaption(
        QStringLiteral("Show window contents while dragging     ( Turn off to improve performance )"));
    for (QWidget* w : std::initializer_list<QWidget*>{&Check1, &Check20, &Check3, &Label5}) {
        w->setParent(this);
        w->hide();
    }
    // On in the window's design: a scenario brings its colours and volumes.
    Check1.setValue(1);
    Check20.setValue(1);
    Check3.setValue(1);
}

void FRMOPTIONS::Form_Load() {
    Label5.setCaption(CStringToString(program().sound().GetDriverName(values(program()).SoundDriverIndex)));
}

} // namespace ovalis
