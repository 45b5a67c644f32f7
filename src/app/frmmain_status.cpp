// The main window's status displays: the scheduler and auto-randomize
// status that other windows ask for, the hidden carriers that copy names
// onto the displays and the remote, and the window's timers.
#include "app/Formtips.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/frmrandommain.h"
#include "scheduler/Timers.h"

#include <QTime>

namespace ovalis {

// Slot 4 of LCD4 shows auto-randomize and slot 3 its custom counterpart. Each is read afresh from
// its own window's button and period, so a call is safe to repeat and needs no saved state.
void frmmain::checklcd() {
    Forms f(program());
    if (!f.frmrandommain().chameleonButton31.Value())
        LCD4.write(QStringLiteral("Disabled"), 4);
    else
        LCD4.write(QStringLiteral("Enabled - ") + f.Form3().period() + QStringLiteral("mins"), 4);
    if (!f.frmcustom().chameleonButton60.Value())
        LCD4.write(QStringLiteral("Disabled"), 3);
    else
        LCD4.write(QStringLiteral("Enabled - ") + f.Form33().period() + QStringLiteral("mins"), 3);
}

// Only the slot 4 detail is refreshed here; the Enabled or Disabled word in slot 3 is left as it
// was.
void frmmain::loadlcd1() {
    LCD3.write(forms(program()).Timers().Combo1.Text(), 4);
}

void frmmain::loadlcd3() {
    LCD1.write(QStringLiteral("Auto Change In Progress..."), 4);
}

void frmmain::loadlcd6() {
    LCD6.write(QStringLiteral("Auto Changing...."), 3);
}

// Slot 3 takes the on or off state and slot 4 the chosen time. Only Optionex3 has a time to show,
// taken from Combo1; the other two options show N/A. With none of the three checked, LCD3 keeps
// its text.
void frmmain::Command3_Click() {
    Timers& t = forms(program()).Timers();
    if (t.Optionex1.isChecked()) {
        LCD3.write(QStringLiteral("Disabled"), 3);
        LCD3.write(QStringLiteral("N/A"), 4);
    }
    if (t.Optionex2.isChecked()) {
        LCD3.write(QStringLiteral("Enabled"), 3);
        LCD3.write(QStringLiteral("N/A"), 4);
    }
    if (t.Optionex3.isChecked()) {
        LCD3.write(QStringLiteral("Enabled"), 3);
        LCD3.write(t.Combo1.Text(), 4);
    }
}

// Shows the minutes left, interval minus count, on LCD3 and the remote. An interval of 30 with a
// count of 12 gives "18 mins".
void frmmain::Command4_Click() {
    const ProgramValues& v = values(program());
    const int interval = v.SchedulerIntervalMinutes;
    const int count = v.SchedulerMinuteCount;
    const QString left = QString::number(interval - count);
    Label& remote = forms(program()).frmremote2().Label16;
    LCD3.write(QStringLiteral("Enabled"), 3);
    if (interval <= 60) {
        LCD3.write(left + QStringLiteral(" mins"), 4);
        remote.setCaption(QStringLiteral("Scheduler: On - Next: ") + left + QStringLiteral("mins"));
    }
    if (interval > 60) {
        LCD3.write(QStringLiteral("> 1Hr"), 4);
        remote.setCaption(QStringLiteral("Scheduler: On - Next: > 1Hr"));
    }
    // This must come after the two tests above, because it overwrites what they wrote once an hour
    // or less remains. With an interval of 180, a count of 30 stays at "> 1Hr", while a count of
    // 120 meets 180 - 60 and shows "60 mins". An interval of exactly 60 passes both this test and
    // the first, and this caption is the one that stays.
    if (interval >= 60 && count >= interval - 60) {
        LCD3.write(left + QStringLiteral(" mins"), 4);
        remote.setCaption(QStringLiteral("Scheduler: On - ") + left + QStringLiteral("mins"));
    }
}

void frmmain::Text4_Change() {
    LCD7.write(Text4.Text(), 3);
}

void frmmain::Text5_Change() {
    LCD7.write(Text5.Text(), 4);
}

void frmmain::Label23_Change() {
    LCD8.write(Label23.Caption(), 3);
    forms(program()).frmremote2().Label18.setCaption(u' ' + Label23.Caption());
}

// An empty caption becomes Default.jpg, so the displays always have a name to show.
void frmmain::Label24_Change() {
    if (Label24.Caption().isEmpty()) {
        Label24.setCaption(QStringLiteral("Default.jpg"));
        return; // the nested change has shown it
    }
    // The endings are cut from a copy, so Label24 keeps the full file name for its other readers.
    QString name = Label24.Caption();
    name.replace(QStringLiteral(".jpg"), QString());
    name.replace(QStringLiteral(".bmp"), QString());
    // The .jpg pass does not touch "Beach.jpeg", so this ending needs its own.
    name.replace(QStringLiteral(".jpeg"), QString());
    LCD8.write(name, 4);
    forms(program()).frmremote2().Label19.setCaption(u' ' + name);
}

void frmmain::Timer2_Timer() {
    LCD2.write(program().clock().now().time().toString(QStringLiteral("HH:mm:ss")), 3);
}

// Blanks the slot that loadlcd3 fills with its progress message.
void frmmain::Timer1001_Timer() {
    LCD1.write(QString(), 4);
}

void frmmain::Timer4_Timer() {
    forms(program()).Formtips().Show();
    Timer4.setEnabled(false);
}

// Switching itself off first makes this a single delayed refresh for each time the timer is
// enabled.
void frmmain::timerautorandomlcdupdate_Timer() {
    timerautorandomlcdupdate.setEnabled(false);
    checklcd();
}

void frmmain::Timercustomlcdupdate_Timer() {
    Timercustomlcdupdate.setEnabled(false);
    checklcd();
}

} // namespace ovalis
