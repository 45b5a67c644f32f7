#pragma once

// Turns a catalogue entry into finished audio: runs its model, makes loops seamless, removes DC, brings it to
// its category's loudness under the peak ceiling, and encodes it.

#include "catalog.h"
#include "dsp.h"
#include "measure.h"

#include <cstdint>
#include <vector>

namespace ovalis::content {

// Joins the end of `s` to its start: the last `fade` seconds are crossfaded (at equal power, as the two
// ends are uncorrelated) into the first ones and dropped.
Stereo makeLoop(const Stereo& s, double fade);

// Look-ahead peak limiter: the gain never lets a sample over `ceilingDb` and recovers smoothly. A circular
// limiter treats the buffer as a loop, so its gain is continuous across the join.
void limitPeaks(Stereo& s, double ceilingDb, bool circular);

Audio toAudio(const Stereo& s);

// The encoded file for an entry; checks the decoded result against the peak ceiling and tightens the limiter
// until it holds (lossy coding can raise peaks a little).
std::vector<uint8_t> encodeSound(const SoundEntry& entry);

} // namespace ovalis::content
