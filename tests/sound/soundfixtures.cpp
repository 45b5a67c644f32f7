/*
 * Builds the sound tests' input and reads back their output: files are written to a scratch
 * folder, loaded into a library that mixes when asked, and the mix is returned as stereo floats to
 * compare or measure. The renders share one flag, which records that the output's latency has been
 * dropped once; after that, successive renders join without a gap.
 */
#include "soundfixtures.h"

#include "platform/disk/answerpatience.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace ovalis::testing {

TempDir::TempDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("ovalis-sound-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // With an error code the removal reports failure instead of throwing, which would end the
    // program from a destructor.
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
    // Counts frames, not values: 100 stereo frames take 200 floats from the buffer.
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return file.string();
}

void claimFlacFrames(const std::filesystem::path& file, std::uint64_t frames) {
    // 36 bits from the low half of byte 21: after "fLaC", the block header, the block and frame sizes, the
    // rate, the channels and the bit depth.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char b[26];
    if (!f.read(reinterpret_cast<char*>(b), sizeof b) || std::memcmp(b, "fLaC", 4) != 0)
        throw std::runtime_error("not a FLAC file: " + file.string());
    // The upper four bits belong to the bit depth and are kept; bits of the count above the 36th
    // are dropped. A count of 2^32 + 5 puts 1 here and 0, 0, 0, 5 in the next four bytes.
    b[21] = static_cast<unsigned char>((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
    // Going from reading to writing on one file stream needs a seek between them.
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(b), sizeof b);
}

OfflineLibrary::OfflineLibrary() {
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    setAnswerPatience(std::chrono::seconds(30)); // a loaded machine never makes a healthy file late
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
    // A first render drops the latency itself, so dropping it here too would lose the sound's
    // start.
    if (!m_aligned) return render(frames);
    const int lag = lib.outputLatency();
    // The first lag frames were mixed before the latest calls. They are discarded but still
    // advance the mix, by frames + lag in all.
    auto out = render(frames + lag);
    out.erase(out.begin(), out.begin() + 2 * lag);
    return out;
}

double rms(const std::vector<float>& lr, int channel, int begin, int end) {
    double sum = 0;
    for (int i = begin; i < end; ++i)
        sum += double(lr[std::size_t(2 * i + channel)]) * lr[std::size_t(2 * i + channel)];
    // An empty range gives 0 instead of dividing by zero.
    return std::sqrt(sum / std::max(1, end - begin));
}

} // namespace ovalis::testing
