#include "platform/sound/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <mutex>

namespace ovalis::sound {

namespace {

// Output frames asked of the library per call: what a piece makes comes out in several calls.
constexpr std::size_t kOutPiece = 16384;

// Every call into the library goes through one lock. Its FFT tables are shared by all converters and set up
// lazily without a lock of their own, and converting from several threads at once has been reported to crash
// it; a call here lasts well under a millisecond, so a thread seldom waits.
std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

Resampler::Resampler(int channels, int inRate, int outRate)
    : m_channels(channels), m_inRate(inRate), m_outRate(outRate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: the callers already run on a thread of their own, and several files convert at once.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    // Null when the library refuses the rates; what is converted is then silence of the right length.
    const std::lock_guard lock(libraryLock());
    m_soxr = soxr_create(inRate, outRate, unsigned(channels), &error, &io, &quality, &runtime);
}

Resampler::~Resampler() {
    if (!m_soxr) return;
    const std::lock_guard lock(libraryLock());
    soxr_delete(m_soxr);
}

std::size_t Resampler::inputPiece(std::size_t outFrames, std::size_t most) const {
    const double in = double(outFrames) * m_inRate / m_outRate;
    return std::clamp<std::size_t>(std::size_t(std::min(in, double(most))), 1, most);
}

void Resampler::process(const float* in, std::size_t frames, std::vector<float>& out) {
    if (frames > 0) run(in, frames, out);
}

void Resampler::finish(std::vector<float>& out) {
    run(nullptr, 0, out);
}

void Resampler::clear() {
    if (!m_soxr) return;
    const std::lock_guard lock(libraryLock());
    soxr_clear(m_soxr);
}

void Resampler::run(const float* in, std::size_t frames, std::vector<float>& out) {
    if (!m_soxr) return;
    const std::size_t ch = std::size_t(m_channels);
    std::size_t used = 0;
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + kOutPiece * ch);
        std::size_t took = 0, made = 0;
        std::unique_lock lock(libraryLock());
        const soxr_error_t error = soxr_process(m_soxr, in ? in + used * ch : nullptr, frames - used, &took,
                                                &out[at], kOutPiece, &made);
        lock.unlock();
        out.resize(at + made * ch);
        used += took;
        if (error) return;
        if (!in) {
            if (made == 0) return; // drained
        } else if (made < kOutPiece && (used == frames || took == 0)) {
            return; // all it can make of this input is out
        }
    }
}

} // namespace ovalis::sound
