#pragma once

#include <array>
#include <vector>

namespace ovalis::sound {

// Look-ahead peak limiter on interleaved stereo, the last stage before the output. It keeps the reconstructed
// waveform (not only the samples) at or below kCeiling: the detector interpolates every interval between two
// samples at eight points with a long windowed-sinc filter and, besides, with the 4x interpolator of ITU-R
// BS.1770 (whose own small overshoot a true-peak meter would otherwise read), and aims a little under the
// ceiling for what no finite filter resolves near the top of the band. One gain serves both channels so the
// stereo image does not move.
//
// The gain reaches what a peak needs in a linear ramp over the look-ahead, so it never steps. How it comes
// back depends on the programme: it releases within milliseconds to a sustained level, a slowly moving
// estimate of what the recent passages needed, and releases below that only as the programme's need falls.
// So a steady loud bed gets a steady gain instead of one that dips at every peak, and a short loud event
// costs the bed nothing once it has passed. Below the ceiling the gain is exactly 1 and the output is the
// input, bit for bit, later by latency() frames. All memory is taken at construction; process() never
// allocates, locks or waits.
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
    static constexpr int kDetectorHalf = 32;
    static constexpr int kDetectorTaps = 2 * kDetectorHalf;
    static constexpr int kLanes = 8; // points 0/8 .. 7/8 of the interval; lane 0 (the sample) stays zero
    static constexpr int kMeterTaps = 12;
    static constexpr int kMeterPhases = 4;

    float detect(float left, float right);
    float gainFor(float required);
    void endBlock();

    // Detector
    alignas(32) std::array<float, kDetectorTaps * kLanes> m_weights{};
    alignas(16) std::array<float, kMeterTaps * kMeterPhases> m_meter{};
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

    // Moving average of the released gain over look-ahead + 1 frames: the linear attack ramp.
    std::vector<float> m_avgRing;
    int m_avgPos = 0;
    double m_avgSum = 0;
    int m_belowOne = 0; // entries of the average below 1: none means the gain is exactly 1

    // The audio itself, delayed until its gain is known.
    std::vector<float> m_delay;
    int m_delayPos = 0;
};

} // namespace ovalis::sound
