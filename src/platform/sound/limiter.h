#pragma once

#include <array>
#include <vector>

namespace ovalis::sound {

// Look-ahead peak limiter on interleaved stereo, the last stage before the output. It keeps the reconstructed
// waveform (not only the samples) at or below kCeiling, however a true-peak meter reconstructs it. Meters
// agree up to about 0.45 of the rate and part ways above it: a long interpolator follows the band nearly to
// its top, while the short ones of common meters (ITU-R BS.1770's own, libebur128's, SciPy's resample_poly)
// soften the top of the band and let part of its mirror image through, so on full-band material each reads
// some peaks a few tenths of a decibel above or below the others. The detector therefore reads every interval
// between two samples both ways: at eight points with a long windowed-sinc filter, and at the points those
// three meters interpolate with their own filters. The loudest reading is held a little under the ceiling,
// and material that no reading puts near it passes untouched. One gain serves both channels so the stereo
// image does not move.
//
// The gain eases into what a peak needs over the look-ahead, so it never steps. How it comes back depends on
// the programme: it releases within milliseconds to a sustained level, a slowly moving estimate of what the
// recent passages needed, and releases below that only as the programme's need falls. So a steady loud bed
// gets a steady gain instead of one that dips at every peak, and a short loud event costs the bed nothing
// once it has passed. Below the ceiling the gain is exactly 1 and the output is the input, bit for bit, later
// by latency() frames. All memory is taken at construction; process() never allocates, locks or waits.
class Limiter {
public:
    explicit Limiter(int rate);

    void process(float* lr, int frames);
    void reset();

    // Frames by which the output trails the input.
    int latency() const { return kDetectorHalf + m_lookAhead; }

    static constexpr float kCeiling = 0.89125094f; // -1 dBFS
    static constexpr float kLookAheadSeconds = 0.0015f;

private:
    // The detector judges the interval after history frame kDetectorHalf - 1 from kDetectorHalf frames on
    // either side.
    static constexpr int kDetectorHalf = 40;
    static constexpr int kDetectorTaps = 2 * kDetectorHalf;
    static constexpr int kLanes = 8; // points 0/8 .. 7/8 of the interval; lane 0 (the sample) stays zero
    // Points of the same interval as three short 4x meters interpolate them: BS.1770's at 1/8, 3/8, 5/8 and
    // 7/8, libebur128's at 1/4, 1/2 and 3/4, and SciPy's resample_poly at 0, 1/4, 1/2 and 3/4 (its filter
    // scales the sample itself a little); the last lane stays zero.
    static constexpr int kMeterTaps = 20;
    static constexpr int kMeterBefore = 9; // frames of the meters' window before the interval's first sample
    static constexpr int kMeterLanes = 12;

    float detect(float left, float right);
    float gainFor(float required);
    void endBlock();

    // Detector
    alignas(32) std::array<float, kDetectorTaps * kLanes> m_weights{};
    alignas(32) std::array<float, kMeterTaps * kMeterLanes> m_meter{};
    float m_aim = kCeiling; // where the detector holds the peaks
    float m_quiet = 0;      // input below this cannot make any interval reach the aim
    // The last kDetectorTaps frames of each channel, written twice so that a window is always contiguous.
    std::array<std::array<float, 2 * kDetectorTaps>, 2> m_hist{};
    int m_histPos = 0;
    int m_loudLeft = 0; // frames for which a loud sample is still in the history
    float m_lastInterval = 0;

    // Sliding minimum of the required gains over look-ahead + 1 frames (a monotonic queue in a ring).
    struct MinEntry {
        float gain;
        long long index;
    };
    int m_lookAhead;
    std::vector<MinEntry> m_minRing;
    int m_minHead = 0, m_minCount = 0;
    long long m_index = 0;

    // Release, as attenuation in nepers (-ln gain).
    double m_attenuation = 0; // what is applied before the attack ramp
    double m_sustained = 0;   // the level the fast release stops at, as last set
    double m_glided = 0;      // the same, gliding to each new setting over about a block
    double m_fastCoef, m_fastMaxStep, m_glideCoef;
    // Per block of about 50 ms: the largest need, the last few blocks' largest needs, and the sustained
    // level's movement.
    static constexpr int kRecentBlocks = 8;
    int m_blockFrames;
    int m_blockCount = 0;
    double m_blockNeed = 0;
    std::array<double, kRecentBlocks> m_recent{};
    int m_recentPos = 0;
    double m_riseCoef, m_fallCoef, m_idleStep;
    long m_settling = 0; // blocks since the sustained level jumped to a new passage, 0 when settled
    int m_idleBlocks = 0;

    // The attack: the released gain averaged twice, over two spans that add up to the look-ahead, so that it
    // eases into each dip instead of ramping straight down to it.
    struct MovingAverage {
        std::vector<float> ring;
        int pos = 0;
        double sum = 0;
        int belowOne = 0; // entries below 1: none means the average is exactly 1
        void reset();
        float push(float value);
    };
    MovingAverage m_attack, m_ease;

    // The audio itself, delayed until its gain is known.
    std::vector<float> m_delay;
    int m_delayPos = 0;
};

} // namespace ovalis::sound
