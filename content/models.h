#pragma once

// The sound models: one function per family of captions, each taking a seeded generator, its variant and the
// length wanted (loops; one-shots choose their own length). Scenes layer the building blocks declared here.

#include "dsp.h"

#include <string>

namespace ovalis::content {

using Model = Stereo (*)(Rng& rng, int variant, double seconds);

// The model of the given name, or nullptr.
Model findModel(const std::string& name);

// Building blocks shared between models.

// Band-limited noise with slow gusting. `low`/`high` bound the band's centre as the gust rises; `gustRate`
// sets how quickly the gusts come and go (Hz); `whistle` adds narrow resonant howls in the gusts.
struct WindParams {
    double low = 200, high = 900, q = 0.7, gustRate = 0.1, depth = 0.6, whistle = 0.0, floor = 0.25;
};
Mono windBed(Rng& rng, size_t n, const WindParams& p, std::vector<float>* strengthOut = nullptr);

// Leaf rustle: a dense stream of short high noise grains, as many as the wind strength asks.
Mono rustle(Rng& rng, const std::vector<float>& strength, double maxRate, double centre, double q);

// One call of a small bird of the given species (see song variants), mono, natural attack and decay.
Mono birdSong(Rng& rng, int species);
// One gull call series.
Mono gullCall(Rng& rng, double pitch);
// A cricket chirp train at carrier `freq` for `seconds`.
Mono cricketTrack(Rng& rng, size_t n, double freq, double chirpRate, int pulses, double pulseRate);
// A cicada phrase: pulsed band of noise and tone around `freq`; envelope given per sample.
Mono cicadaTrack(Rng& rng, const std::vector<float>& envelope, double freq, double pulseRate);
// One frog call of the given kind (see frog variants).
Mono frogCall(Rng& rng, int kind);
// Small waves lapping at a shore or a hull.
Mono lapping(Rng& rng, size_t n, double rate, double centre);

// A single call placed a little off centre in a room of the given size, reverberation time and wet level,
// with room for the reverberation to die away.
Stereo placeInRoom(Mono s, Rng& rng, double roomSize, double decay, double wet);

// Spreads event sounds made by `make` over the stereo field at Poisson times of the given rate.
void scatter(Stereo& out, Rng& rng, double rate, double gain, double distance,
             const std::function<Mono(Rng&)>& make);

} // namespace ovalis::content
