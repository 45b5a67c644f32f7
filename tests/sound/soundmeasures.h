#pragma once
// Measures of a mix at 44100 Hz (interleaved stereo), and the noise the limiter is tried on.
#include <vector>

namespace ovalis::testing {

double dB(double x);

// Gaussian noise of the given rms, each channel its own.
std::vector<float> whiteNoise(double seconds, double rms, unsigned seed);
// Noise falling at 3 dB per octave, scaled to the given rms.
std::vector<float> pinkNoise(double seconds, double rms, unsigned seed);

// The true peak of the waveform between the samples (linear), as four meters reconstruct it: the 4x
// interpolator of ITU-R BS.1770 (Annex 2); a long Kaiser-windowed sinc at 8x (96 taps a phase), whose even
// points give a 4x reading too; libebur128's true peak; and SciPy's resample_poly(x, 4, 1) with its default
// filter. `rate` matters to libebur128 only.
struct TruePeak {
    double bs1770, at4, at8, ebur128, resamplePoly;
    double highest() const;
};
TruePeak truePeak(const std::vector<float>& lr, int rate = 44100);

// The gain a limiter applied to each frame, from its output and the input it delayed by `lag` frames.
std::vector<double> gainOf(const std::vector<float>& in, const std::vector<float>& out, int lag);
// How much a gain moves between 1 and 20 Hz from frame `from` on: the rms in dB of that band of the gain in
// dB averaged over 10 ms.
double gainModulation(const std::vector<double>& gain, int from);
// The standard deviation in dB of the level of successive 50 ms stretches from frame `from` on.
double levelVariation(const std::vector<float>& lr, int from);

} // namespace ovalis::testing
