/*
 * Turns slot numbers into control numbers and applies the bulk buttons to whole columns. Each
 * handler picks a column and a value or step, and setColumn or stepColumn carries it through all
 * slots. The sliders and the toggle come from takeSlots, which must run before any handler.
 */
#include "panels/random/randompage.h"

namespace ovalis {

RandomPage::RandomPage(Program& program, const QString& title) : SoundPage(program, Group::Random, title) {}

int RandomPage::labelNumber(int k) {
    return k <= 13 ? k + 6 : k + 7;
}

int RandomPage::volumeNumber(int k) {
    // Slot 18 gives 18, slot 19 jumps to 35 and slot 24 to 42.
    return k <= 18 ? k : (k <= 23 ? k + 16 : k + 18);
}

int RandomPage::frequencyNumber(int k) {
    return k <= 14 ? k + 20 : k + 32;
}

bool RandomPage::allDown() const {
    return m_all->Value();
}

void RandomPage::setColumn(bool frequency, int value, bool soundingOnly) {
    for (int k = 1; k <= kSlots; ++k) {
        ovalis::ucSlider& slider = frequency ? frequencySlider(k) : volumeSlider(k);
        if (!soundingOnly || slider.value() > 0) slider.setValue(value);
    }
}

void RandomPage::stepColumn(bool frequency, int step, bool soundingOnly) {
    for (int k = 1; k <= kSlots; ++k) {
        ovalis::ucSlider& slider = frequency ? frequencySlider(k) : volumeSlider(k);
        if (!soundingOnly || slider.value() > 0) slider.setValue(slider.value() + step);
    }
}

void RandomPage::chameleonButton9_Click() {
    setColumn(false, m_volumeFloor);
}
void RandomPage::chameleonButton4_Click() {
    stepColumn(false, -25);
}
void RandomPage::chameleonButton5_Click() {
    stepColumn(false, 25);
}
void RandomPage::chameleonButton18_Click() {
    setColumn(false, 255);
}
void RandomPage::chameleonButton6_Click() {
    setColumn(true, 0);
}
void RandomPage::chameleonButton8_Click() {
    // A frequency of 20 ends at 0 here, and ">" then passes that slot over until "All" is down.
    stepColumn(true, -25);
}
void RandomPage::chameleonButton7_Click() {
    stepColumn(true, 25, !allDown());
}
void RandomPage::chameleonButton19_Click() {
    setColumn(true, 255, !allDown());
}

} // namespace ovalis
