#include "media/frmremote2.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"

#include <QCloseEvent>

#include <algorithm>

namespace ovalis {

frmremote2::frmremote2(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Remote"), 5760, 4800);
    std::vector<QWidget*> hidden = {&ucSlider1, &ucSlider2, &ucSlider3, &ucSlider4, &ctlscrollbar1,
                                    &ctlscrollbar2, &Label15, &Label16, &Label18, &Label19, &Label4,
                                    &Label5, &Label6, &Label14, &Picture5, &Picture3, &Picture2, &chameleonButton6,
                                    &chameleonButton21, &chameleonButton22, &chameleonButton8};
    for (chameleonButton& b : chameleonButton31) hidden.push_back(&b);
    for (QWidget* w : hidden) {
        w->setParent(this);
        w->hide();
    }
    for (ucSlider* s : {&ucSlider1, &ucSlider2, &ucSlider3, &ucSlider4})
        s->setMin(1);
    ctlscrollbar2.setMax(5000);
    ctlscrollbar2.setValue(2500);
    for (int i = 0; i < 14; ++i)
        chameleonButton31[std::size_t(i)].onClick = [this, i] {
            forms(this->program()).frmmain().cmdpreset_Click(i);
        };
    chameleonButton21.onClick = [this] { forms(this->program()).frmmain().chameleonButton9_Click(); };
    ucSlider1.onChange = [this] { ucSlider1_Change(); };
    ucSlider2.onChange = [this] { ucSlider2_Change(); };
    ucSlider3.onChange = [this] { ucSlider3_Change(); };
    ucSlider4.onChange = [this] { ucSlider4_Change(); };
    ctlscrollbar1.onChange = [this] { ctlscrollbar1_Change(); };
    ctlscrollbar2.onChange = [this] { ctlscrollbar2_Change(); };
    chameleonButton6.onClick = [this] { chameleonButton6_Click(); };
    // The way back to the main window, which "Switch To Controller" hides
    // behind the remote: shown while the remote shows nothing else.
    chameleonButton6.setCaption(QStringLiteral("Main"));
    chameleonButton6.setGeometry(twipsRect(2340, 3960, 1080, 375));
    chameleonButton6.show();
    chameleonButton6.raise();
}

void frmremote2::Form_Load() {}

void frmremote2::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings24"));
}

void frmremote2::ucSlider1_Change() {
    forms(program()).frmmain().ucSlider5.setValue(ucSlider1.value());
}
void frmremote2::ucSlider2_Change() {
    forms(program()).frmmain().ucSlider2.setValue(ucSlider2.value());
}
void frmremote2::ucSlider3_Change() {
    forms(program()).frmmain().ucSlider1.setValue(ucSlider3.value());
}
void frmremote2::ucSlider4_Change() {
    forms(program()).frmmain().ucSlider3.setValue(ucSlider4.value());
}
void frmremote2::ctlscrollbar1_Change() {
    forms(program()).frmcd().hscroll1.setValue(ctlscrollbar1.value());
}
void frmremote2::ctlscrollbar2_Change() {
    frmmainmp3& mp3 = forms(program()).frmmainmp3();
    mp3.hscroll1.setValue(ctlscrollbar2.value());
    mp3.Timer3.setEnabled(true);
}

void frmremote2::chameleonButton6_Click() {
    Hide();
    forms(program()).frmmain().Show();
}

void frmremote2::closeEvent(QCloseEvent* event) {
    Form::closeEvent(event);
    if (!event->isAccepted()) return;
    // Closed from the desktop while it was the only window showing (after
    // "Switch To Controller"): the main window comes back, so the program
    // is never left with no window.
    Program& p = program();
    const QList<Form*> loaded = p.registry().loadedForms();
    const bool anotherShows = std::any_of(loaded.begin(), loaded.end(),
                                          [this](Form* form) { return form != this && form->isVisible(); });
    if (!anotherShows && p.registry().isLoaded(QStringLiteral("frmmain"))) forms(p).frmmain().Show();
}

} // namespace ovalis
