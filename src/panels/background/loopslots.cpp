/*
 * Holds the steps that slot pages share: starting a loop, drifting a volume towards a random
 * target, and keeping a range's two spinners in order. The functions keep no state; target,
 * controls and random source come from the caller.
 */
#include "panels/background/loopslots.h"

#include "controls/controls.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/sound/soundlibrary.h"

namespace ovalis {

void markSlot(ucSlider& volume, ucSlider& pan, ucSlider& speed, bool on) {
    volume.setHighlightstyle(on ? 1 : 0);
    pan.setHighlightstyle(on ? 3 : 0);
    speed.setHighlightstyle(on ? 1 : 0);
}

int startLoop(SoundLibrary& sound, int sample, int pan, int volume) {
    const int channel = sound.PlaySound(FSOUND_FREE, sample);
    sound.SetPan(channel, pan);
    sound.SetVolume(channel, volume);
    sound.SetLoopMode(channel, FSOUND_LOOP_NORMAL);
    return channel;
}

// Speed 0 gives 0 instead of the longest interval; speed 1 gives 4995.
int driftInterval(int speed) {
    return speed == 0 ? 0 : (1000 - speed) * 5;
}

qint16 rangeNumber(const TextBox& box) {
    bool ok = false;
    const double number = box.Text().trimmed().toDouble(&ok);
    // Text that is not a number counts as 0.
    return ok ? toInt16(number) : 0;
}

void drawDriftTarget(qint16& target, const TextBox& low, const TextBox& high, Random& random) {
    target = Rnd2(random, rangeNumber(low), rangeNumber(high));
}

void driftTick(qint16& target, ucSlider& volume, const TextBox& low, const TextBox& high, Random& random,
               DriftOrder order) {
    // Zero stands for no target yet.
    if (target == 0) target = 125;
    const auto arrive = [&] {
        if (volume.value() == target) drawDriftTarget(target, low, high, random);
    };
    // With volume 99 and target 100, StepThenArrive reaches 100 and draws anew in the same tick;
    // ArriveThenStep draws on the next one.
    if (order == DriftOrder::ArriveThenStep) arrive();
    if (volume.value() < target) volume.setValue(volume.value() + 1);
    if (volume.value() > target) volume.setValue(volume.value() - 1);
    if (order == DriftOrder::StepThenArrive) arrive();
}

void rangeSpinnerChanged(VScrollBar& spinner, const VScrollBar& partner, TextBox& box, bool low) {
    box.setText(QString::number(250 - spinner.Value()));
    if (spinner.Value() > 250) spinner.setValue(250);
    // Spinners run against the numbers shown: low 100 beside high 150 would show 150 and 100, so
    // low is raised to 150.
    if (low && spinner.Value() < partner.Value()) spinner.setValue(partner.Value());
    if (!low && spinner.Value() > partner.Value()) spinner.setValue(partner.Value());
}

namespace {

bool trySetSpinner(VScrollBar& spinner, int value) {
    try {
        spinner.setValue(value);
        return true;
    } catch (const ControlError&) {
        // A refused value leaves stepSpinners free to go on with the next spinner.
        return false;
    }
}

} // namespace

std::vector<int> sliderNumbers(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

void stepSpinners(std::span<VScrollBar> spinners, int first, int last, int delta) {
    // Steps of two stay on one kind of end, low or high.
    for (int n = first; n <= last; n += 2)
        trySetSpinner(spinners[std::size_t(n)], spinners[std::size_t(n)].Value() + delta);
}

void setSliders(std::span<ucSlider> sliders, const std::vector<int>& numbers, int value) {
    for (int n : numbers)
        sliders[std::size_t(n)].setValue(value);
}

void stepSliders(std::span<ucSlider> sliders, const std::vector<int>& numbers, int step) {
    for (int n : numbers)
        sliders[std::size_t(n)].setValue(sliders[std::size_t(n)].value() + step);
}

} // namespace ovalis
