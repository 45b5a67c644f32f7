#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct soxr;

namespace ovalis::sound {

// Sample-rate conversion by libsoxr at its high quality (linear phase, 20-bit precision, flat to 0.91 of the
// lower Nyquist frequency). It replaced a 32-tap windowed sinc of our own that lost 2.5 dB at 20 kHz and let
// aliases through 13 dB down, for two and a half to six times the CPU time (bench/sound/resamplebench.cpp).
// Its output is aligned with its input (no filter delay to skip) and the same whatever the pieces it is fed
// in; the callers still ask for pieces whose sizes depend only on the file, so that identity never rests on
// the library alone.
class Resampler {
public:
    // Writes up to `frames` interleaved input frames to `dst` and returns how many: 0 at the end.
    using Source = std::function<std::size_t(float* dst, std::size_t frames)>;

    // `channels` interleaved float channels from inRate to outRate, reading at most `mostIn` input frames at
    // a time from the source.
    Resampler(int channels, int inRate, int outRate, std::size_t mostIn);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Writes up to `frames` converted frames to `out`, reading from `source` as it needs; fewer only at the
    // end, 0 once all is out. The input it reads is in proportion to what is asked, so even a header
    // claiming an absurd rate (1 Hz) never makes more than `frames` at once.
    std::size_t read(float* out, std::size_t frames, const Source& source);
    // Ready for a fresh signal, as just made.
    void clear();

private:
    soxr* m_soxr = nullptr;
    std::size_t m_channels, m_piece;
    std::vector<float> m_input; // read from the source, from m_inputAt on not yet taken
    std::size_t m_inputFrames = 0, m_inputAt = 0;
    bool m_inputEnded = false;
};

} // namespace ovalis::sound
