#pragma once
// CD audio as the CD player window knows it: a command-string interface to the drive under the alias
// "cd", and the CD line's volume. One per program (Program::shared<CdAudio>()).
//
// Commands understood (words compared without regard to case; "wait" and "shareable" are accepted and
// change nothing, since every command here finishes before it returns):
//   open <drive> type cdaudio alias cd     close cd     close all
//   set cd time format tmsf|msf            set cd door open
//   play cd [from <position>]              seek cd to <position>     pause cd     stop cd
//   status cd media present|mode|position|current track|number of tracks
// Positions in the tmsf format are track[:minutes[:seconds[:frames]]] within the track, so a bare number
// is a track; in msf, minutes[:seconds[:frames]] from the start of the disc.
// Replies: "true"/"false", the mode ("not ready", "open", "stopped", "playing", "paused"), positions as
// TT:MM:SS:FF (tmsf) or MM:SS:FF (msf), numbers in decimal. A command that fails answers an empty text
// and a non-zero error number.
#include "platform/cd/cddevice.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ovalis {

class Program;

namespace mci {
// Error numbers of mciSendString (0 is success).
enum Error : int {
    Ok = 0,
    UnrecognisedKeyword = 259,
    UnrecognisedCommand = 261,
    DeviceNotOpen = 263, // no device by that alias
    CannotOpen = 266,
    MissingParameter = 273,
    DeviceNotReady = 276, // no disc
    OutOfRange = 282,
    BadTimeFormat = 281,
    DuplicateAlias = 289,
};
} // namespace mci

class CdAudio {
public:
    CdAudio();
    ~CdAudio();

    // Opens a drive path or a disc image for the alias; the libcdio backend unless a test puts its own here.
    std::function<std::unique_ptr<cd::CdDevice>(const QString& drive)> openDevice;

    // Sends one command; the reply goes into `reply` when given. Returns an mci::Error.
    int mciSendString(const QString& command, QString* reply = nullptr);
    // Every command sent, in order.
    QStringList commandLog;
    // The device open under the alias, or null.
    cd::CdDevice* device() { return m_device.get(); }

    // The CD line: opened when the sound library runs (the CD's bus is then there).
    bool openLine();
    bool lineOpen() const { return m_lineOpen; }
    // The line's volume, 0 to 65535 (larger values are taken as 65535); the bus's gain is value / 65535.
    // False, changing nothing, while the line is not open.
    bool setLineVolume(std::int64_t value);
    // Values sent to the line, as sent.
    std::optional<std::int64_t> lastLineVolume;
    float lineGain() const { return m_gain; }

    static constexpr std::int64_t kLineMaximum = 65535;

private:
    int status(const QStringList& words, QString& reply);
    // A position text in the current time format as a sector; nullopt when it is not one.
    std::optional<std::int32_t> parsePosition(const QString& text);
    QString formatPosition(std::int32_t sector);

    std::unique_ptr<cd::CdDevice> m_device;
    bool m_tmsf = false;
    bool m_lineOpen = false;
    float m_gain = 1.0f;
    std::function<bool()> m_soundRunning;
    friend CdAudio& cdAudio(Program& program);
};

// The program's CD audio, its default device opener bound to the program's sound library.
CdAudio& cdAudio(Program& program);

} // namespace ovalis
