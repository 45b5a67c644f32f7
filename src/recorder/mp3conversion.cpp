#include "recorder/mp3conversion.h"

#include "platform/regularfile.h"

#include <sndfile.h>

#include <system_error>
#include <vector>

namespace ovalis::recorder {

bool convertToMp3(const std::filesystem::path& wave, const std::filesystem::path& mp3, std::string& error) {
    // Only a regular file is read, and nothing at the name is waited on (a
    // named pipe would hold the converter until a writer came).
    int why = 0;
    const int fd = openRegularForReading(wave.c_str(), why);
    if (fd < 0) {
        error =
            "cannot read " + wave.string() + ": " +
            (why != 0 ? std::error_code(why, std::generic_category()).message() : "it is not a regular file");
        return false;
    }
    // The descriptor is closed here, whatever the library made of it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    SF_INFO inInfo{};
    SNDFILE* in = sf_open_fd(fd, SFM_READ, &inInfo, SF_FALSE);
    if (!in) {
        error = "cannot read " + wave.string() + ": " + sf_strerror(nullptr);
        return false;
    }

    const std::filesystem::path partPath = mp3.string() + ".part";
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(partPath.c_str(), SFM_WRITE, &outInfo);
    if (!out) {
        sf_close(in);
        error = "cannot write " + partPath.string() + ": " + sf_strerror(nullptr);
        // The encoder may have made the file before it refused the format.
        std::error_code ignored;
        std::filesystem::remove(partPath, ignored);
        return false;
    }
    // A good quality variable bit rate for voice and ambience alike.
    int mode = SF_BITRATE_MODE_VARIABLE;
    sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    double level = 0.3; // 0 best .. 1 smallest
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);

    std::vector<float> block(4096 * size_t(inInfo.channels));
    bool ok = true;
    sf_count_t converted = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(in, block.data(), 4096);
        if (got <= 0) break;
        if (sf_writef_float(out, block.data(), got) != got) {
            ok = false;
            break;
        }
        converted += got;
    }
    // A wave without samples would give an empty file that is no MP3.
    const std::string writeError = converted == 0 ? wave.string() + " holds no sound" : sf_strerror(out);
    sf_close(in);
    if (sf_close(out) != 0 || converted == 0) ok = false;

    std::error_code renameError;
    if (ok) std::filesystem::rename(partPath, mp3, renameError);
    if (!ok || renameError) {
        std::error_code ignored;
        std::filesystem::remove(partPath, ignored);
        error = "cannot write " + mp3.string() + ": " + (ok ? renameError.message() : writeError);
        return false;
    }
    return true;
}

} // namespace ovalis::recorder
