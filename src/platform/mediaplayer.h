#pragma once

#include "platform/disk/poollookups.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ovalis {

class SoundLibrary;

// The media player the MP3 windows (and the recorder's playback) use: one file at a time, decoded as it plays
// on a stream bus of the sound library, so it is heard beside the soundscape, outside its effects and its
// pause. Members keep the names the windows know them by.
//
// The window's thread never reads the file: it is opened on the watched pool as every question of a disk is
// (PoolLookups), and the window waits for that only a moment (answerPatience). A file that has not opened by
// then (a disk that hangs) plays once it opens, from where it was asked to, with DurationChange telling its
// length. A file that will not open, at once or then (not audio, damaged from its first bytes), is told
// through NotPlayable; without it, on stderr.
class MediaPlayer : public QObject {
    Q_OBJECT

public:
    explicit MediaPlayer(SoundLibrary& sound, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Opens the file (recognised by its content, not its name) and starts it from the beginning. An empty
    // name closes the file. False, with nothing playing, when the file cannot be opened; true also while the
    // file is still being opened.
    bool setFileName(const QString& path);
    QString FileName() const { return m_fileName; }
    // Length of the open file in seconds; 0 without a file. Exact from the moment it was opened, except for
    // an MPEG file, whose header may promise more than decodes (a file cut short or damaged): its length is
    // then measured by decoding it on the watched pool, and DurationChange tells when it differs.
    double Duration() const;
    // Play position in seconds; setting it seeks (clamped to the file).
    double CurrentPosition() const;
    void setCurrentPosition(double seconds);
    // Hundredths of a decibel, 0 full volume; -10000 and below is silent.
    int Volume() const { return m_volume; }
    void setVolume(int hundredthsOfDb);
    // Plays the open file on from where it stands (from the start after Stop or its end). False without a
    // playable file.
    bool Play();
    // Stops and goes back to the start.
    void Stop();
    // Playing, or about to once its file has opened.
    bool isPlaying() const { return m_stream > 0 || (m_opening && m_playWhenOpen); }

    // Runs on the UI thread, from the event loop, once each time the open file has played to its end.
    std::function<void()> EndOfStream;
    // Runs just before EndOfStream when the file stopped short, on damage the decoder could not get past.
    std::function<void()> Error;
    // Runs on the UI thread, from the event loop, when a file asked to play cannot be played at all (it
    // will not open, or has nothing to decode), and EndOfStream after it, as Error and EndOfStream run for
    // a file that stops short. A file asked for since drops both. Unset: nothing runs for such a file.
    std::function<void()> NotPlayable;
    // Runs on the UI thread, from the event loop, when the measured length of the open file differs from
    // the one given at the open.
    std::function<void()> DurationChange;
    // Blocks until the open file's length is measured, and takes it (tests).
    void waitForDuration();

private:
    struct Opened;
    bool start(std::int64_t fromFrame);
    bool opened(Opened& found, bool late);
    void halt();
    float gain() const;
    void measure();
    void stopMeasuring();
    void takeLength(int opened, std::int64_t frames);
    // Tells NotPlayable, from the event loop, that the file asked for cannot be played.
    void notPlayable();

    SoundLibrary& m_sound;
    QString m_fileName;
    std::int64_t m_frames = 0;   // length at the mix rate
    std::int64_t m_resumeAt = 0; // where Play starts while nothing plays
    int m_stream = 0;            // the library's stream handle while playing
    int m_volume = 0;
    QTimer m_poll; // lets the library report the end while nothing else calls it
    std::shared_ptr<const std::atomic<bool>> m_failed; // the playing reader's: it stopped on damage
    int m_opened = 0;                                  // counts the files opened, to match a measurement
    // The opens and the measurements of the files, asked of the disk on the pool; a late answer is handed
    // over only while the player lives.
    PoolLookups<std::shared_ptr<Opened>> m_openings;
    PoolLookups<std::int64_t> m_measurements;
    // The measurement out, never waited for (a read from a hung disk must not hold the window), and what
    // stops it once another file is opened or the player goes.
    std::shared_ptr<PoolLookups<std::int64_t>::Pending> m_measurement;
    std::shared_ptr<std::atomic<bool>> m_measureCancel;
    // The file being opened on the pool, what lets it go before it begins once another file is opened, and
    // whether to play it once it is.
    std::shared_ptr<PoolLookups<std::shared_ptr<Opened>>::Pending> m_opening;
    std::shared_ptr<std::atomic<bool>> m_openingDropped;
    bool m_playWhenOpen = false;
};

} // namespace ovalis
