#include "scheduler/Timers.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/stubwindow.h"

namespace ovalis {

Timers::Timers(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Scheduler"), 9000, 6600);
    Optionex1.setText(QStringLiteral("Disable Scheduling"));
    Optionex2.setText(QStringLiteral("Change scenario according to time of day"));
    Optionex3.setText(QStringLiteral("Change scenario at a specified interval"));
    for (QWidget* w : std::initializer_list<QWidget*>{&Optionex1, &Optionex2, &Optionex3, &Combo1}) {
        w->setParent(this);
        w->hide();
    }
    Optionex1.setChecked(true);
    for (const char* item : {"5 Min", "10 Min", "30 Min", "60 Min"}) Combo1.AddItem(QString::fromLatin1(item));
    Combo1.setText(QStringLiteral("5 min"));
}

void Timers::Form_Load() {
    restorePosition(QStringLiteral("Settings26"));
    forms(program()).frmmain().loadlcd1();
    refreshStatus();
}

void Timers::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings26"));
}

void Timers::refreshStatus() {
    frmmain& main = forms(program()).frmmain();
    if (Optionex3.isChecked())
        main.Command4_Click();
    else
        main.Command3_Click();
}

void Timers::doloadroutine(const QString& name) {
    values(program()).AutoChangeMark = QStringLiteral("Auto");
    frmmain& main = forms(program()).frmmain();
    main.loadlcd6();
    main.doload(name);
}

} // namespace ovalis
