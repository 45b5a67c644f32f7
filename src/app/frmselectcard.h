#pragma once
// "Soundcard Configuration": the output driver the sound library opens at the
// next start.
#include "controls/chameleonbutton.h"
#include "controls/listbox.h"
#include "controls/timer.h"
#include "platform/form.h"

#include <vector>

namespace ovalis {

class SoundLibrary;

class frmselectcard : public Form {
    Q_OBJECT

public:
    explicit frmselectcard(Program& program);

    ComboBox Combo4;         // the drivers by name
    chameleonButton xpbs1;            // "Apply"
    chameleonButton chameleonbutton1; // "Cancel"
    Timer Timer1;                     // 50 ms: fills the list once

    void Form_Load() override;
    void Timer1_Timer();
    void xpbs1_Click();
    void chameleonbutton1_Click();

    // The driver number of each entry of Combo4, in list order.
    const std::vector<int>& entryDrivers() const { return m_entryDrivers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> m_entryDrivers;
};

// The output the user's choice stands for by name, once known: picked in
// this window, kept beside the number from an earlier run, or read by the
// running sound library from the number (as it reads it against a list with
// outputs in it); "" until then.
QString knownOutputName(Program& program);
// The choice as the options show it: that name, else the name the number has
// in the list of drivers now.
QString chosenOutputCaption(Program& program);

// A driver name from the sound library as text: at most 255 characters, up
// to its first NUL; empty for a null pointer.
QString CStringToString(const char* text);

} // namespace ovalis
