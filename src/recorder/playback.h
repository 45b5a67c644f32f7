#pragma once
// Plays a recording back for the recording control: one file, its position
// in milliseconds, a seek, and word when it ends by itself.
#include <QString>

#include <functional>
#include <memory>

namespace ovalis::recorder {

class Playback {
public:
    Playback();
    ~Playback();

    // Starts `path` from its beginning; false with a reason when it cannot.
    bool play(const QString& path, bool loop, QString* error);
    void stop();
    bool playing() const;
    double position() const;
    void seek(double ms);

    std::function<void()> onEnded;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovalis::recorder
