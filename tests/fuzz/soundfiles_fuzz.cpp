// Sound files as the sound library reads them: decoded whole into a sample
// (the panels' sounds), streamed from the file as a long sample plays, and
// read as a stream (music). Whatever a file holds, a sample is never filled
// past what it holds and ends complete, a streamed sample's read-ahead never
// holds more than its ring and loops with passes of one length (kept whole
// once a pass turns out to fit, when its header claimed more), and a stream
// gives no more frames than asked for and ends.
#include "fuzzing.h"

#include "platform/sound/decoder.h"
#include "platform/sound/samplestream.h"
#include "platform/sound/stream.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovalis::fuzz {

namespace {

constexpr int kMixRate = 44100;
// Frames read from a stream at most: a short file whose header claims hours
// is read only this far.
constexpr std::int64_t kMostStreamFrames = std::int64_t(kMixRate) * 10;
// The highest rate streamed pass after pass below: well above what any recorder makes.
constexpr int kMostStreamedRate = 4'000'000;

void checkSample(const std::string& path) {
    sound::Decoder decoder(kMixRate);
    const std::shared_ptr<sound::Sample> sample = decoder.open(path);
    decoder.waitIdle();
    if (!sample) return;
    FUZZ_CHECK(sample->channels == 1 || sample->channels == 2);
    FUZZ_CHECK(sample->complete.load(), QStringLiteral("decoding ended with the sample incomplete"));
    FUZZ_CHECK(sample->ready.load() <= sample->capacity, QStringLiteral("a sample was filled past its end"));
}

// The same file streamed as a looping sample plays it: three passes, or as
// far as a stream goes within the frame limit. With a threshold above 0, a
// pass that fits under it is kept whole and later passes come from memory.
void checkSampleStream(const std::string& path, std::size_t threshold) {
    sound::Decoder decoder(kMixRate);
    decoder.setStreamThreshold(threshold);
    const std::shared_ptr<sound::Sample> sample = decoder.open(path);
    if (!sample) return;
    FUZZ_CHECK(sample->streamed != nullptr, QStringLiteral("a sample above the threshold is not streamed"));
    FUZZ_CHECK(!sample->data, QStringLiteral("a streamed sample holds decoded sound"));
    sound::SampleStream stream(sample->streamed, kMixRate);
    std::uint64_t played = 0;
    // A little is asked for at first and twice as much each time after: a file whose header gives a rate in
    // the megahertz has passes of a few frames, each of which costs the converter a whole drain, and 4096
    // frames at once would be hundreds of passes where three are checked.
    int ask = 1;
    for (;;) {
        const bool more = stream.fill(ask);
        ask = std::min(2 * ask, 4096);
        const std::uint64_t written = stream.writeIndex();
        const std::uint64_t pass = stream.passLength();
        FUZZ_CHECK(written - played <= std::uint64_t(sound::SampleStream::kCapacity),
                   QStringLiteral("the read-ahead holds more than its ring"));
        FUZZ_CHECK(pass == 0 || (written >= pass && written <= 3 * pass + sound::SampleStream::kCapacity));
        if (written == played) {
            FUZZ_CHECK(!more, QStringLiteral("a stream that is not over gave nothing"));
            break;
        }
        stream.consume(int(written - played));
        played = written;
        if (std::int64_t(played) >= kMostStreamFrames || (pass && played >= 3 * pass)) break;
    }
    if (const auto whole = sample->streamed->whole()) {
        FUZZ_CHECK(whole->complete.load() && whole->ready.load() == stream.passLength(),
                   QStringLiteral("a sound kept whole is not one pass long"));
        FUZZ_CHECK(whole->ready.load() * std::size_t(whole->channels) * 2 <= threshold,
                   QStringLiteral("a sound kept whole is larger than the threshold"));
    }
}

// What the header claims; all zero for a file that does not open.
SF_INFO headerOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return SF_INFO{};
    sf_close(file);
    return info;
}

// Half of what the header claims the file decodes to: a file that holds
// less than that is streamed, and then kept whole once its pass is known.
std::size_t halfTheClaim(const SF_INFO& info) {
    if (info.frames <= 0 || info.samplerate <= 0 || info.channels <= 0) return 0;
    const double bytes = double(info.frames) * kMixRate / info.samplerate * (info.channels >= 2 ? 4 : 2);
    return std::size_t(std::min(bytes / 2, double(std::size_t(1) << 30)));
}

void checkStream(const std::string& path, int passes) {
    std::int64_t frames = 0;
    sound::FileStreamState state;
    const std::unique_ptr<sound::StreamReader> reader = sound::openFileStream(path, kMixRate, frames, &state);
    if (!reader) return;
    FUZZ_CHECK(frames >= 0);
    FUZZ_CHECK(state.failed != nullptr);
    // The length of what decodes, as the MP3 player measures it.
    const std::atomic<bool> cancel{false};
    FUZZ_CHECK(sound::measureFileStream(path, kMixRate, cancel) >= 0,
               QStringLiteral("a file that opens could not be measured"));
    std::vector<float> block(2 * 4096);
    std::int64_t total = 0;
    for (int pass = 0; pass < passes; ++pass) {
        while (total < kMostStreamFrames) {
            const int got = reader->read(block.data(), 4096);
            FUZZ_CHECK(got >= 0 && got <= 4096, QStringLiteral("read %1 frames of 4096").arg(got));
            if (got == 0) break;
            total += got;
        }
        // Back to the start, as a loop does.
        if (!reader->seek(0)) break;
        total = 0;
    }
}

// A second of a tone written with libsndfile in `format`.
QByteArray toneFile(int format, int channels, int rate) {
    const QString path = testProgram().folder() + QStringLiteral("/seed.snd");
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) fail(__FILE__, __LINE__, "the seed is written", QString::fromUtf8(sf_strerror(nullptr)));
    std::vector<float> frames(std::size_t(rate / 10) * std::size_t(channels));
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * float(std::sin(double(i) * 0.05));
    sf_writef_float(file, frames.data(), sf_count_t(rate / 10));
    sf_close(file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the seed is readable", path);
    return in.readAll();
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("tone-16.wav"), toneFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100));
    seeds.add(QStringLiteral("tone-8-mono.wav"), toneFile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050));
    seeds.add(QStringLiteral("tone-float.wav"), toneFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000));
    seeds.add(QStringLiteral("tone.ogg"), toneFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100));
    // A FLAC file whose stream info claims an hour: its 36-bit frame count
    // starts in the low half of byte 21.
    QByteArray lying = toneFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000);
    const std::uint64_t hour = 3600 * 48000;
    lying[21] = char((lying[21] & 0xf0) | int(hour >> 32));
    for (int i = 0; i < 4; ++i)
        lying[22 + i] = char(hour >> (24 - 8 * i));
    seeds.add(QStringLiteral("lying.flac"), lying);
    // A WAV file whose header gives 33.6 MHz (bytes 24 to 27): each pass of it is six frames at the mix
    // rate, and each costs the converter a long drain.
    QByteArray megahertz = toneFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000);
    const std::uint32_t rate = 33'602'432;
    for (int i = 0; i < 4; ++i)
        megahertz[24 + i] = char(rate >> (8 * i));
    seeds.add(QStringLiteral("megahertz.wav"), megahertz);
}

void fuzzOne(const QByteArray& data) {
    const std::string path = QFile::encodeName(writeInput(QStringLiteral("input.snd"), data)).toStdString();
    const SF_INFO header = headerOf(path);
    checkSample(path);
    // Each pass of a stream costs the converter a drain that grows with the ratio of the rates, about a
    // second at a gigahertz, for a pass of a frame or two. The program streams a file at such a rate for two
    // passes at most (it is held whole, or kept whole once its first pass fits under the threshold); these
    // checks stream every pass from the file, so above the rates that recordings have they read it once.
    const bool recorded = header.samplerate <= kMostStreamedRate;
    if (recorded) {
        checkSampleStream(path, 0);
        if (const std::size_t half = halfTheClaim(header)) checkSampleStream(path, half);
    }
    checkStream(path, recorded ? 2 : 1);
}

} // namespace ovalis::fuzz
