/*
 * Routes the events of a page of looping slots to the right slot, turning control numbers into
 * slot numbers. A slider change, whether from the user, a bulk button or a drift tick, arrives in
 * ucSlider_Change and goes on to the page's own applyVolume or applyPan, or to applySpeed. The
 * drift half adds a second loop: spinners rewrite range boxes, a changed box draws a new target,
 * and timer ticks walk the volume slider toward it.
 */
#include "panels/background/slotpage.h"

#include "platform/numbers.h"
#include "platform/program.h"

namespace ovalis {

// The derived page's control arrays are not yet constructed here, so the spans start empty; the
// page must call takeSlots before anything reaches sliderAt or the bulk buttons.
SlotPage::SlotPage(Program& program, Group group, const QString& title, int slotCount)
    : SoundPage(program, group, title), m_slotCount(slotCount) {}

void SlotPage::ucSlider_Change(int Index) {
    // With 16 slots, 23 is the pan of slot 3 and 45 the speed of slot 4, while 17 to 20 and 37 to
    // 41 match no branch and are ignored.
    if (Index >= 1 && Index <= m_slotCount)
        applyVolume(Index);
    else if (Index >= 21 && Index <= 20 + m_slotCount)
        applyPan(Index - 20);
    else if (Index >= 42 && Index <= 41 + m_slotCount)
        applySpeed(Index - 41);
}

// The speed slider is hooked in setUpDrift instead, because a page without drift may have no
// slider 41 + k in its array.
void SlotPage::hookSliders(int k) {
    for (int n : {k, 20 + k})
        sliderAt(n).onChange = [this, n] { ucSlider_Change(n); };
}

void SlotPage::groupVolumeChanged() {
    for (int k = 1; k <= m_slotCount; ++k)
        applyVolume(k);
}

void SlotPage::masterVolumeChanged() {
    for (int k = 1; k <= m_slotCount; ++k)
        applyVolume(k);
}

void SlotPage::applyLoaded(bool otherMirrors) {
    for (int k = 1; k <= m_slotCount; ++k)
        applyVolume(k);
    ucSlider20_Change();
    for (int k = 1; k <= m_slotCount; ++k)
        applyPan(k);
    if (otherMirrors) {
        ucSlider40_Change();
        ucSlider41_Change();
    }
    for (int k = 1; k <= m_slotCount; ++k)
        applySpeed(k);
}

void SlotPage::chameleonButton1_Click() {
    setSliders(m_sliders, m_volumeColumn, 0);
}
void SlotPage::chameleonButton2_Click() {
    stepSliders(m_sliders, m_volumeColumn, -15);
}
void SlotPage::chameleonButton3_Click() {
    stepSliders(m_sliders, m_volumeColumn, 15);
}
void SlotPage::chameleonButton4_Click() {
    setSliders(m_sliders, m_volumeColumn, 250);
}
void SlotPage::chameleonButton5_Click() {
    setSliders(m_sliders, m_panColumn, 0);
}
void SlotPage::chameleonButton6_Click() {
    stepSliders(m_sliders, m_panColumn, -15);
}
void SlotPage::chameleonButton7_Click() {
    stepSliders(m_sliders, m_panColumn, 15);
}
void SlotPage::chameleonButton8_Click() {
    setSliders(m_sliders, m_panColumn, 250);
}

void SlotPage::chameleonButton9_Click() {
    for (int k = 1; k <= m_slotCount; ++k)
        m_boxes[std::size_t(k)].setValue(0);
}

// ---- Drift --------------------------------------------------------------------

DriftPage::DriftPage(Program& program, Group group, const QString& title, int slotCount)
    : SlotPage(program, group, title, slotCount) {}

// The handlers are hooked last, so setting the starting value does not run VScroll_Change and the
// box keeps its initial text.
void DriftPage::setUpRange(int n, const QFont* font, int min, int value) {
    TextBox& text = m_texts[std::size_t(n)];
    VScrollBar& spinner = m_spinners[std::size_t(n)];
    text.setLocked(true);
    text.setAlignment(2);
    if (font) text.editor()->setFont(*font);
    text.setText(n % 2 == 1 ? QStringLiteral("0") : QStringLiteral("250"));
    spinner.setMin(min);
    spinner.setMax(32767);
    spinner.setSmallChange(5);
    spinner.setLargeChange(n <= 2 ? 5 : 1);
    spinner.setValue(value);
    spinner.onChange = [this, n] { VScroll_Change(n); };
    spinner.onScroll = [this, n] { VScroll_Change(n); };
}

void DriftPage::setUpDrift(int k) {
    sliderAt(41 + k).onChange = [this, n = 41 + k] { ucSlider_Change(n); };
    ovalis::Timer& timer = m_timers[std::size_t(k)];
    timer.setEnabled(false);
    timer.setInterval(20);
    timer.onTimer = [this, k] { Timer_Timer(k); };
}

void DriftPage::applySpeed(int k) {
    m_timers[std::size_t(k)].setInterval(driftInterval(sliderAt(41 + k).value()));
}

DriftOrder DriftPage::driftOrder(int k) const {
    (void)k;
    return DriftOrder::StepThenArrive;
}

// Slot 3 reads boxes 5 and 6. Moving the slider raises its change, which sends the volume, so
// nothing is sent here.
void DriftPage::Timer_Timer(int Index) {
    const int k = Index;
    driftTick(DriftTarget[std::size_t(k)], sliderAt(k), m_texts[std::size_t(2 * k - 1)],
              m_texts[std::size_t(2 * k)], program().random(), driftOrder(k));
}

void DriftPage::Text_Change(int Index) {
    // Both boxes of a pair give the same slot: 5 and 6 both yield 3.
    const int k = (Index + 1) / 2;
    drawDriftTarget(DriftTarget[std::size_t(k)], m_texts[std::size_t(2 * k - 1)], m_texts[std::size_t(2 * k)],
                    program().random());
}

void DriftPage::VScroll_Change(int Index) {
    const int n = Index;
    const bool low = n % 2 == 1;
    rangeSpinnerChanged(m_spinners[std::size_t(n)], m_spinners[std::size_t(low ? n + 1 : n - 1)],
                        m_texts[std::size_t(n)], low);
}

qint16 DriftPage::Rnd2(qint16 low, qint16 high) {
    // The qualification is needed: inside the class, plain Rnd2 would find this two-argument
    // member and hide the namespace's function.
    return ovalis::Rnd2(program().random(), low, high);
}

void DriftPage::chameleonButton18_Click() {
    setSliders(slotSliders(), m_speedColumn, 0);
}
void DriftPage::chameleonButton19_Click() {
    stepSliders(slotSliders(), m_speedColumn, -50);
}
void DriftPage::chameleonButton20_Click() {
    stepSliders(slotSliders(), m_speedColumn, 50);
}
void DriftPage::chameleonButton21_Click() {
    setSliders(slotSliders(), m_speedColumn, 999);
}

// Stepping a spinner down raises the shown bound: 100 becomes 85, so the box goes from 150 to 165.
// If the high spinner stands at 95, the low one is then set to 95 and both boxes show 155.
void DriftPage::chameleonButton42_Click() {
    stepSpinners(m_spinners, 1, m_lastLowSpinner, -15);
}
void DriftPage::chameleonButton43_Click() {
    stepSpinners(m_spinners, 1, m_lastLowSpinner, 15);
}
void DriftPage::chameleonButton44_Click() {
    stepSpinners(m_spinners, 2, m_lastLowSpinner + 1, -5);
}
void DriftPage::chameleonButton45_Click() {
    stepSpinners(m_spinners, 2, m_lastLowSpinner + 1, 5);
}

} // namespace ovalis
