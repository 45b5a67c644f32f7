#pragma once
// The auto-randomize dialogs: Form3 for the four random banks and Form33 for
// the custom random page share one design: the period in minutes between
// two randomizations, the frequency threshold (the ceiling of the new
// frequencies) and "Close", whose click each dialog handles for its pages.
// Each keeps its own position in the settings.
//
// The period box takes only a number of minutes a timer can count (0 to
// 65.535); whatever else it holds, the last such period stays in force, and
// the box shows it again once it is left or closed. A period typed with blanks
// around it or with an unfinished point is taken as the number it is.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class WindowDrag;

class AutoRandomDialog : public Form {
    Q_OBJECT

public:
    AutoRandomDialog(Program& program, QString positionSection);

    PictureBox Picture1;              // holds the rest but "Close"; the drag surface
    ovalis::Label Label1;             // "Randomize every ... minutes"
    ovalis::Label Label2;             // "Frequency threshold"
    ComboBox Combo1;                  // period in minutes
    ucSlider ucSlider1;               // frequency threshold
    chameleonButton chameleonButton6; // "Close"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;
    virtual void chameleonButton6_Click() = 0;

    // The period in force, as the box last showed it, and its timer interval in ms.
    const QString& period() const { return m_period; }
    int interval() const { return m_interval; }

protected:
    // Puts the period in force back into the box when the box holds none, or holds it as typed unfinished.
    void settlePeriod();

private:
    QString m_positionSection;
    QString m_period = QStringLiteral("5");
    int m_interval = 5000;
    WindowDrag* m_drag = nullptr;
};

// A period as it reads back: blanks around it dropped and an unfinished point completed ("12." is "12",
// ".5" is "0.5").
QString periodText(const QString& text);
// The period lists' items, in minutes.
const QStringList& autoRandomPeriods();
// A period list's text as a timer interval: minutes x 1000 ms (the timers
// count 60 ticks per randomization), to the nearest whole number. False, and
// `interval` untouched, when the text is not a number or the interval would
// fall outside a timer's 0 to 65535 ms.
bool periodInterval(const QString& text, int& interval);

} // namespace ovalis
