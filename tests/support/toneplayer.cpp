/*
 * Plays a sine on a thread of its own for as long as the object lives. The outer loop connects,
 * trying again every 50 ms, and the inner one writes blocks until a write fails or the destructor
 * asks for the end.
 */
#include "toneplayer.h"

#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace ovalis::testing {

// The thread starts here and reads the other members, so m_thread must stay declared last.
TonePlayer::TonePlayer(std::string server, float amplitude, double hertz)
    : m_server(std::move(server)), m_amplitude(amplitude), m_hertz(hertz), m_thread([this] { run(); }) {}

TonePlayer::~TonePlayer() {
    m_stopping = true;
    m_thread.join();
}

void TonePlayer::run() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
    // Small blocks and a short buffer: each write returns soon, so the
    // player stops soon, and the tone is in the sink within a moment.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // 4410 frames of two floats, 35280 bytes: a tenth of a second.
    attr.tlength = uint32_t(kRate / 10 * 2 * sizeof(float));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // 882 stereo frames, 20 ms a block.
    std::vector<float> block(2 * (kRate / 50));
    // Kept outside the loops, so the sine goes on from its place after a reconnect.
    long long phase = 0;
    while (!m_stopping) {
        int error = 0;
        pa_simple* stream = pa_simple_new(m_server.c_str(), "Tone", PA_STREAM_PLAYBACK, nullptr, "Tone",
                                          &spec, nullptr, &attr, &error);
        if (!stream) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        while (!m_stopping) {
            for (std::size_t i = 0; i < block.size() / 2; ++i) {
                const float v =
                    m_amplitude * float(std::sin(2 * std::numbers::pi * m_hertz * double(phase++) / kRate));
                block[2 * i] = block[2 * i + 1] = v;
            }
            if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0) break;
        }
        pa_simple_free(stream);
    }
}

} // namespace ovalis::testing
