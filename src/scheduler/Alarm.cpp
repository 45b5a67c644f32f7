#include "scheduler/Alarm.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/stubwindow.h"
#include "media/frmremote2.h"

namespace ovalis {

Alarm::Alarm(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Alarm"), 5400, 4200);
    for (QWidget* w : std::initializer_list<QWidget*>{&Text1, &Text2, &chameleonbutton1, &xpbs1, &xpbs2}) {
        w->setParent(this);
        w->hide();
    }
    Text1.setText(QStringLiteral("00"));
    Text2.setText(QStringLiteral("00"));
    chameleonbutton1.setCaption(QStringLiteral("Stop Alarm"));
    xpbs1.setCaption(QStringLiteral("Test Alarm"));
    xpbs2.setCaption(QStringLiteral("Stop Test"));
}

void Alarm::Form_Load() {
    restorePosition(QStringLiteral("Settings1"));
}

void Alarm::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings1"));
}

void Alarm::XpBs2_Click() {
    values(program()).AlarmEnabled = QStringLiteral("False");
    ShowAlarmStatus(program());
    program().sound().StopSound(channel);
    xpbs1.show();
    xpbs2.hide();
}

void Alarm::ENABLEALARM_Click() {}

void ShowAlarmStatus(Program& program) {
    Forms f(program);
    frmmain& main = f.frmmain();
    if (values(program).AlarmEnabled == QLatin1String("False")) {
        main.xpbs27.hide();
        main.xpbs28.show();
        return;
    }
    Alarm& alarm = f.Alarm();
    const QString time = alarm.Text1.Text() + u':' + alarm.Text2.Text() + QStringLiteral(":00");
    main.LCD2.write(time, 4);
    f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:") + time);
    main.xpbs28.hide();
    main.xpbs27.show();
}

} // namespace ovalis
