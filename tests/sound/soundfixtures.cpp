#include "soundfixtures.h"

#include <sndfile.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace ovalis::testing {

TempDir::TempDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("ovalis-sound-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string writeSound(const std::filesystem::path& file, int format, int channels, int rate, int frames,
                       const std::function<float(int, int)>& value) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error(std::string("cannot write test sound: ") + sf_strerror(nullptr));
    std::vector<float> data(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(i) * channels + c] = value(i, c);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return file.string();
}

OfflineLibrary::OfflineLibrary() {
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
}

int OfflineLibrary::load(const std::string& path, unsigned mode) {
    const int handle = lib.Sample_Load(FSOUND_FREE, path, mode, 0, 0);
    lib.waitForDecoding();
    return handle;
}

std::vector<float> OfflineLibrary::render(int frames) {
    const int skip = m_aligned ? 0 : lib.outputLatency();
    m_aligned = true;
    std::vector<float> out(std::size_t(frames + skip) * 2);
    lib.renderOffline(out.data(), frames + skip);
    out.erase(out.begin(), out.begin() + 2 * skip);
    return out;
}

std::vector<float> OfflineLibrary::renderFromNow(int frames) {
    if (!m_aligned) return render(frames);
    const int lag = lib.outputLatency();
    auto out = render(frames + lag);
    out.erase(out.begin(), out.begin() + 2 * lag);
    return out;
}

double rms(const std::vector<float>& lr, int channel, int begin, int end) {
    double sum = 0;
    for (int i = begin; i < end; ++i)
        sum += double(lr[std::size_t(2 * i + channel)]) * lr[std::size_t(2 * i + channel)];
    return std::sqrt(sum / std::max(1, end - begin));
}

} // namespace ovalis::testing
