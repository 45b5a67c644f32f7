#pragma once
// A client of a test's own sound server that plays a steady tone into its
// default sink, as music playing on a desktop: what the sink's monitor
// carries to a recording. It connects again when the server comes back
// after a restart.
#include <atomic>
#include <string>
#include <thread>

namespace ovalis::testing {

class TonePlayer {
public:
    // `server` as the sound client takes it ("unix:/path/to/socket").
    explicit TonePlayer(std::string server, float amplitude = 0.5f, double hertz = 440.0);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    static constexpr int kRate = 44100;

private:
    void run();

    std::string m_server;
    float m_amplitude;
    double m_hertz;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace ovalis::testing
