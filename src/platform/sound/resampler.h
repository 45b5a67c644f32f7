#pragma once

#include <cstddef>
#include <vector>

struct soxr;

namespace ovalis::sound {

// Sample-rate conversion by libsoxr at its high quality (linear phase, 20-bit precision, flat to 0.91 of the
// lower Nyquist frequency). It replaced a 32-tap windowed sinc of our own that lost 2.5 dB at 20 kHz and let
// aliases through 13 dB down, for two and a half to six times the CPU time (bench/sound/resamplebench.cpp).
// Its output is aligned with its input (no filter delay to skip) and the same whatever the pieces it is fed
// in; the callers still feed it pieces whose sizes depend only on the file, so that identity never rests on
// the library alone.
class Resampler {
public:
    // `channels` interleaved float channels from inRate to outRate.
    Resampler(int channels, int inRate, int outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Input frames to give process() at a time so that about `outFrames` frames come out of each piece, but
    // never more than `most`: at an absurd rate (a damaged header claiming 1 Hz) one input frame would
    // otherwise make a whole second.
    std::size_t inputPiece(std::size_t outFrames, std::size_t most) const;
    // Converts `frames` input frames and appends what comes out to `out`.
    void process(const float* in, std::size_t frames, std::vector<float>& out);
    // The input has ended: appends what the filter still holds to `out`.
    void finish(std::vector<float>& out);
    // Ready for a fresh signal, as just made.
    void clear();

private:
    void run(const float* in, std::size_t frames, std::vector<float>& out);

    soxr* m_soxr = nullptr;
    int m_channels, m_inRate, m_outRate;
};

} // namespace ovalis::sound
