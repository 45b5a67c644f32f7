#pragma once
// What the looping background pages share: both background banks and the
// custom background page. A slot is a switch, a volume, a pan and a speed
// slider, a drift timer and a drift range of two locked boxes, each beside a
// spinner. The pages differ in their tables (how many spinners, where they
// start) and in where a slot's sample comes from; what a slot does with its
// sliders, spinners and timer is here, once.
#include "app/soundpage.h"
#include "controls/scrollbar.h"
#include "controls/textbox.h"
#include "controls/ucslider.h"

#include <QtGlobal>

#include <span>
#include <vector>

namespace ovalis {

class Random;
class SoundLibrary;

// The marks of a sounding slot: volume and speed sliders 1, pan slider 3;
// all 0 when the slot is off.
void markSlot(ucSlider& volume, ucSlider& pan, ucSlider& speed, bool on);

// Plays `sample` looping on a free channel at `pan` and `volume`; returns
// the channel as the library gave it.
int startLoop(SoundLibrary& sound, int sample, int pan, int volume);

// The drift timer's interval for a speed slider value: 0 stops the ticks,
// otherwise (1000 - speed) x 5 ms, 4995 ms at speed 1 down to 5 ms at 999.
int driftInterval(int speed);

// The whole number a range box shows; 0 for text that holds none. The boxes
// only ever hold numbers their spinners wrote.
qint16 rangeNumber(const TextBox& box);

// A new drift target between the bounds the slot's two boxes show.
void drawDriftTarget(qint16& target, const TextBox& low, const TextBox& high, Random& random);

// When a tick looks for arrival: after its step (every slot of the banks,
// and all but slot 4 of the custom page), or before it (the custom page's
// slot 4, which so draws its next target a tick after it arrived).
enum class DriftOrder { StepThenArrive, ArriveThenStep };

// One tick of a slot's drift: a target of 0 (none yet, or a draw of 0)
// becomes 125; the volume slider moves one unit toward the target, read
// afresh for each test; on arrival a new target is drawn from the range
// boxes. The slider's change handler sends the volume.
void driftTick(qint16& target, ucSlider& volume, const TextBox& low, const TextBox& high, Random& random,
               DriftOrder order = DriftOrder::StepThenArrive);

// A range spinner changed: its box shows 250 - value (the box's change
// draws a new target); a value above 250 is pulled back to 250; a low
// spinner below its partner, or a high one above it, takes the partner's
// value. Each correction is a change of its own whose nested run rewrites
// the box.
void rangeSpinnerChanged(VScrollBar& spinner, const VScrollBar& partner, TextBox& box, bool low);

// The range buttons: each of the spinners first, first + 2, ... last is
// asked for its value plus `delta`; a value the spinner refuses (below its
// minimum) leaves that slot's range alone and the others still move.
void stepSpinners(std::span<VScrollBar> spinners, int first, int last, int delta);

// The bulk slider buttons: every slider of `numbers` set to `value`, or
// stepped by `step`, one after another (each raising its own change). The
// sliders keep themselves in range.
void setSliders(std::span<ucSlider> sliders, const std::vector<int>& numbers, int value);
void stepSliders(std::span<ucSlider> sliders, const std::vector<int>& numbers, int step);

// Slider numbers first, first + 1, ... last.
std::vector<int> sliderNumbers(int first, int last);

} // namespace ovalis
