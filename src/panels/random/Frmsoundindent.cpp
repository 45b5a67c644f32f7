#include "panels/random/Frmsoundindent.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"

namespace ovalis {

Frmsoundindent::Frmsoundindent(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Sounds Played"), 5400, 4200);
    list1.setParent(this);
    List2.setParent(this);
    list1.hide();
    List2.hide();
    chameleonButton3_Click();
    Timer1.setParent(this);
    Timer1.setInterval(200);
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

void Frmsoundindent::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings25"));
}

void Frmsoundindent::chameleonButton3_Click() {
    list1.clear();
    List2.clear();
    list1.addItem(QStringLiteral("Waiting..."));
    List2.addItem(QStringLiteral("Waiting..."));
}

void Frmsoundindent::Timer1_Timer() {
    frmmain& main = forms(program()).frmmain();
    if (list1.count() > 0) main.Text4.setText(list1.item(list1.count() - 1)->text());
    if (List2.count() > 0) main.Text5.setText(List2.item(List2.count() - 1)->text());
}

} // namespace ovalis
