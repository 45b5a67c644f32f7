#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace ovalis {

class SoundLibrary;

// The media player the MP3 windows (and the recorder's playback) use: one file at a time, decoded as it plays
// on a stream bus of the sound library, so it is heard beside the soundscape, outside its effects and its
// pause. Members keep the names the windows know them by.
class MediaPlayer : public QObject {
    Q_OBJECT

public:
    explicit MediaPlayer(SoundLibrary& sound, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Opens the file (recognised by its content, not its name) and starts it from the beginning. An empty
    // name closes the file. False, with nothing playing, when the file cannot be opened.
    bool setFileName(const QString& path);
    QString FileName() const { return m_fileName; }
    // Length of the open file in seconds, exact from the moment it was opened; 0 without a file.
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
    bool isPlaying() const { return m_stream > 0; }

    // Runs on the UI thread, from the event loop, once each time the open file has played to its end.
    std::function<void()> EndOfStream;

private:
    bool start(std::int64_t fromFrame);
    void halt();
    float gain() const;

    SoundLibrary& m_sound;
    QString m_fileName;
    std::int64_t m_frames = 0;   // length at the mix rate
    std::int64_t m_resumeAt = 0; // where Play starts while nothing plays
    int m_stream = 0;            // the library's stream handle while playing
    int m_volume = 0;
    QTimer m_poll; // lets the library report the end while nothing else calls it
};

} // namespace ovalis
