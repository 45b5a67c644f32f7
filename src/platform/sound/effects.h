#pragma once

#include <array>
#include <vector>

namespace ovalis::sound {

// Parameters of one parametric EQ unit as the library's callers give them.
struct EqParams {
    float center = 8000.0f;  // Hz
    float bandwidth = 12.0f; // semitones
    float gain = 0.0f;       // dB
};

// The twelve I3DL2 parameters in the order of the library call; levels in millibels.
struct ReverbParams {
    float room = -1000.0f;
    float roomHF = -100.0f;
    float roomRolloffFactor = 0.0f;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    float reflections = -2602.0f;
    float reflectionsDelay = 0.007f;
    float reverb = 200.0f;
    float reverbDelay = 0.011f;
    float diffusion = 100.0f;
    float density = 100.0f;
    float hfReference = 5000.0f;
};

// Parameters of an echo unit: wet share and feedback in percent, delays in ms, pan delay 0 or 1.
struct EchoParams {
    float wetDryMix = 50.0f;
    float feedback = 50.0f;
    float leftDelay = 500.0f;
    float rightDelay = 500.0f;
    int panDelay = 0;
};

// Clamps every parameter to the I3DL2 ranges; a value that is not a number takes its default.
ReverbParams clampReverbParams(ReverbParams p);
EqParams clampEqParams(EqParams p, float rate);
EchoParams clampEchoParams(EchoParams p);

// Peaking biquad on interleaved stereo (the cookbook's peaking EQ, bandwidth given in octaves). At 0 dB the
// coefficients make it an identity, and once the state left from an earlier gain has died away it is skipped
// entirely, so 0 dB is an exact pass-through.
// A gain change glides by at most kGlideDb per block, so a slider step or a preset never clicks.
class ParamEq {
public:
    void set(const EqParams& p, float rate);
    void reset();
    void process(float* lr, int frames);

    static constexpr float kGlideDb = 1.0f;

private:
    void compute();

    float m_rate = 44100;
    bool m_hasParams = false;
    EqParams m_target, m_current;
    float m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    float m_z1[2] = {0, 0}, m_z2[2] = {0, 0};
    bool m_flat = true;
    bool m_idle = true; // flat and no state left: output == input
};

// I3DL2 reverb: a tapped pre-delay feeds early reflections and, after the reverb delay, a diffusing allpass
// chain and an eight-line feedback delay network with per-line damping that sets the low- and high-frequency
// decay times. The wet signal is added to the dry one. All memory is taken at construction; set() and
// process() never allocate.
class I3dl2Reverb {
public:
    explicit I3dl2Reverb(float rate);
    void set(const ReverbParams& p);
    void reset();
    void process(float* lr, int frames);

    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;
    static constexpr int kTaps = 8;

private:
    struct Delay {
        std::vector<float> buf;
        int mask = 0;
        int pos = 0;
    };
    static void makeDelay(Delay& d, int maxLength);
    template <bool Glide> void run(float* lr, int frames);

    float m_rate;
    ReverbParams m_params;

    // Input shaping: the room HF level is a one-pole low-pass at the HF reference.
    float m_inCoef = 0, m_inState = 0;
    // After reset() the input fades in, so switching the unit on adds no click to the wet sound.
    int m_fadeFrames;
    int m_fadedIn = 0;

    Delay m_pre; // shared pre-delay for reflections and late reverb
    std::array<int, kTaps> m_tapDelay{};
    std::array<float, kTaps> m_tapLeft{}, m_tapRight{};
    int m_lateDelay = 0;

    std::array<Delay, kDiffusers> m_diff;
    std::array<int, kDiffusers> m_diffLength{};
    float m_diffCoef = 0;

    std::array<Delay, kLines> m_line;
    std::array<int, kLines> m_lineLength{};
    // Delays in force during the last block: a changed delay is cross-faded from the old read position to the
    // new one over a block, since a jump of the read position would click.
    std::array<int, kTaps> m_lastTapDelay{};
    int m_lastLateDelay = 0;
    std::array<int, kLines> m_lastLineLength{};
    std::array<float, kLines> m_lineGain{}, m_lineDamp{}, m_lineState{};

    // Output levels are glided over a block so a slider step does not click.
    float m_erGain = 0, m_erTarget = 0;
    float m_lateGain = 0, m_lateTarget = 0;
};

// Stereo echo with feedback; with pan delay on, each repeat crosses to the other side.
class Echo {
public:
    explicit Echo(float rate);
    void set(const EchoParams& p);
    void reset();
    void process(float* lr, int frames);

private:
    float m_rate;
    std::vector<float> m_buf[2];
    int m_mask = 0;
    int m_pos = 0;
    int m_delay[2] = {1, 1};
    float m_wet = 0.5f, m_feedback = 0.5f;
    bool m_cross = false;
};

} // namespace ovalis::sound
