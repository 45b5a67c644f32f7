#pragma once

#include <vector>

namespace ovalis::sound {

// Look-ahead peak limiter on interleaved stereo, the last stage before the output. It keeps the reconstructed
// waveform (not only the samples) at or below kCeiling: the detector estimates the peaks between samples by
// 4x oversampling. One gain serves both channels so the stereo image does not move.
//
// The gain reaches what a peak needs in a linear ramp over the look-ahead, so it never steps, and recovers
// with a slow release, so a steady loud bed gets a steady gain instead of one that follows every wave. Below
// the ceiling the gain is exactly 1 and the output is the input, bit for bit, later by latency() frames.
// All memory is taken at construction; process() never allocates.
class Limiter {
public:
    explicit Limiter(int rate);

    void process(float* lr, int frames);
    void reset();

    // Frames by which the output trails the input.
    int latency() const { return kDetectorDelay + m_lookAhead; }

    static constexpr float kCeiling = 0.89125094f; // -1 dBFS
    static constexpr float kLookAheadSeconds = 0.0015f;
    static constexpr float kReleaseSeconds = 0.08f;

private:
    // The intersample estimate for the interval after a sample needs the four samples that follow it.
    static constexpr int kDetectorTaps = 8;
    static constexpr int kDetectorDelay = kDetectorTaps / 2;
    static constexpr int kPhases = 3; // estimates at 1/4, 2/4 and 3/4 between two samples

    float detect(float left, float right);
    float smoothedGain(float required);

    int m_lookAhead;
    float m_releaseCoef;

    // Detector history: the last kDetectorTaps input frames of each channel, oldest first.
    float m_hist[2][kDetectorTaps] = {};
    float m_weights[kPhases][kDetectorTaps] = {};
    float m_lastInterval = 0; // peak estimate of the interval before the sample being judged

    // Sliding minimum of the required gains over look-ahead + 1 frames (a monotonic queue in a ring).
    struct MinEntry {
        float gain;
        long long index;
    };
    std::vector<MinEntry> m_minRing;
    int m_minHead = 0, m_minCount = 0;
    long long m_index = 0;

    // The minimum, released slowly upwards; in double, as its last steps are finer than a float resolves.
    double m_release = 1.0;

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
