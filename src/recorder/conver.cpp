// conver: turns a wave file into an MP3 for the recorder's "MP3" tool.
//
//   conver <wave file> <mp3 file>
//
// The MP3 is written beside its final name and renamed into place only once
// it is complete, so the recorder never finds half a file under that name.
// The exit status is 0 only then; otherwise it is 1 and the reason goes to
// standard error.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "conver: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: conver <wave file> <mp3 file>");
    const std::filesystem::path wavePath = argv[1];
    const std::filesystem::path mp3Path = argv[2];

    SF_INFO inInfo{};
    SNDFILE* in = sf_open(wavePath.c_str(), SFM_READ, &inInfo);
    if (!in) return fail("cannot read " + wavePath.string() + ": " + sf_strerror(nullptr));

    const std::filesystem::path partPath = mp3Path.string() + ".part";
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(partPath.c_str(), SFM_WRITE, &outInfo);
    if (!out) {
        sf_close(in);
        return fail("cannot write " + partPath.string() + ": " + sf_strerror(nullptr));
    }
    // A good quality variable bit rate for voice and ambience alike.
    int mode = SF_BITRATE_MODE_VARIABLE;
    sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    double level = 0.3; // 0 best .. 1 smallest
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);

    std::vector<float> block(4096 * size_t(inInfo.channels));
    bool ok = true;
    for (;;) {
        const sf_count_t got = sf_readf_float(in, block.data(), 4096);
        if (got <= 0) break;
        if (sf_writef_float(out, block.data(), got) != got) {
            ok = false;
            break;
        }
    }
    const std::string writeError = sf_strerror(out);
    sf_close(in);
    if (sf_close(out) != 0) ok = false;

    std::error_code error;
    if (ok) std::filesystem::rename(partPath, mp3Path, error);
    if (!ok || error) {
        std::filesystem::remove(partPath, error);
        return fail("cannot write " + mp3Path.string() + ": " + (ok ? error.message() : writeError));
    }
    return 0;
}
