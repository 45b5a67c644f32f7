#pragma once
// Audio CDs. A CdDevice is one drive, or a disc image standing in for one, that plays its audio on a stream
// bus of the sound library: beside the soundscape, outside its effects and its pause, at a gain of its own.
// Positions are sectors (1/75 s) from the start of the disc.
#include "platform/disk/watchedpool.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovalis {

class SoundLibrary;

namespace cd {

constexpr int kSectorBytes = 2352;    // one sector of CD audio
constexpr int kSectorFrames = 588;    // stereo 16-bit frames in it
constexpr int kSectorsPerSecond = 75; // so a sector is also the "frame" of minutes:seconds:frames
constexpr int kCdRate = 44100;

enum class Mode { NotReady, Open, Stopped, Playing, Paused };

// Every call to a drive or an image (its open, a look at the disc, a read, the eject) runs on the watched
// pool under the drive's or image's path: a drive stuck on a scratch, or an image on a share gone quiet,
// never holds the window, and holds only the calls to the same drive queued behind it. A call not back after
// kStuckCall has its thread written off (a disc spinning up takes a few seconds).
constexpr auto kStuckCall = std::chrono::milliseconds(3000);
WatchedPool::Client& cdCalls();

class CdDevice {
public:
    virtual ~CdDevice() = default;

    // A readable disc is in the drive (the tray closed).
    virtual bool mediaPresent() = 0;
    // Tracks 1 to trackCount(); 0 without a disc.
    virtual int trackCount() = 0;
    // First sector of a track; trackCount() + 1 gives the end of the disc. -1 for any other number.
    virtual std::int32_t trackStart(int track) = 0;
    // The track that holds a sector (the last one at the end of the disc); 0 without a disc.
    int trackAt(std::int32_t sector);

    // Plays from the sector to the end of the disc. False without a disc or a sound output.
    virtual bool play(std::int32_t fromSector) = 0;
    // Stops and moves to the sector.
    virtual bool seek(std::int32_t sector) = 0;
    // Both keep the position; a later play goes on from there.
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Plays on from the exact frame where the last pause or stop left it (or from where a seek put it).
    virtual bool resume() = 0;
    virtual std::int32_t position() = 0;
    virtual Mode mode() = 0;
    // Stops and opens the tray; the disc is then absent.
    virtual bool eject() = 0;
    // Linear gain of the audio (the CD line's volume).
    virtual void setGain(float gain) = 0;
};

// Where the audio comes from: sectors of 16-bit stereo, read on the player's own thread.
class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Reads `count` sectors from `sector` into `out` (count * kSectorFrames * 2 samples, host order);
    // returns how many were read, 0 at a read failure.
    virtual int read(std::int32_t sector, int count, std::int16_t* out) = 0;
};

struct PlayProgress;

// The playing common to every device: the pool reads sectors from the source ahead of the mix into the sound
// library's stream, so the drive is never read on the thread that controls it, and a slow drive costs a
// short silence rather than a stalled window.
class StreamedCdDevice : public CdDevice {
public:
    explicit StreamedCdDevice(SoundLibrary& sound);
    ~StreamedCdDevice() override;

    bool play(std::int32_t fromSector) override;
    bool seek(std::int32_t sector) override;
    void pause() override;
    void stop() override;
    bool resume() override;
    std::int32_t position() override;
    Mode mode() override;
    void setGain(float gain) override;

protected:
    // A new source for one play (shared with the read-ahead, which may outlive the play).
    virtual std::shared_ptr<SectorSource> source() = 0;
    // What the pool knows the device's calls by: the drive's or image's path; "" for one that cannot hang.
    virtual std::string deviceKey() const { return {}; }
    // Ends the play at once, keeping the position (before an eject or when the disc goes).
    void halt(Mode after);
    void setPosition(std::int32_t sector) { m_frame = std::int64_t(sector) * kSectorFrames; }
    void setMode(Mode mode) { m_mode = mode; }

private:
    bool streaming();
    bool playFrom(std::int64_t frame);
    // Where the play has got, in frames of the disc (588 to a sector) from its start.
    std::int64_t framePosition();

    SoundLibrary& m_sound;
    int m_stream = 0;
    std::int64_t m_startFrame = 0;
    std::shared_ptr<PlayProgress> m_progress;
    // The position to the frame, so a pause and a play go on exactly where the pause left off.
    std::int64_t m_frame = 0;
    Mode m_mode = Mode::Stopped;
    float m_gain = 1.0f;
};

// The libcdio backend: an optical drive by its device path (read through cdparanoia) or a disc image
// (a .cue sheet with its .bin, read directly). Null when nothing is at the path (as far as the disk the path
// leads to answers within a moment, answerPatience). The drive or image is opened and its table of contents
// read on the pool: the device has no disc until that answers, and looks again in the background as it is
// polled.
std::unique_ptr<CdDevice> openCdioDevice(const std::string& path, SoundLibrary& sound);
// Whether every data file that a disc image's sheet (a .cue, or cdrdao's .toc) names, relative to the sheet's
// folder, is a regular file or missing; openCdioDevice opens no image for which this is false. True for any
// other image.
bool imageDataFilesAreRegular(const std::string& imagePath);

// A disc for tests and demonstrations: tracks of steady tones, a disc that can be taken out and put back,
// and a tray. Track n is a sine of toneFrequency(n) at half of full scale.
struct ToneDisc {
    std::vector<double> trackSeconds;
    bool inserted = true;
    bool trayOpen = false;
    static double toneFrequency(int track) { return 220.0 * track; }
    static constexpr float kAmplitude = 0.5f;
};
std::unique_ptr<CdDevice> openToneDevice(std::shared_ptr<ToneDisc> disc, SoundLibrary& sound);

} // namespace cd
} // namespace ovalis
