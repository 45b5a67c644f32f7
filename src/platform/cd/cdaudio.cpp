/*
 * Parses text commands for one CD device, calls the matching device methods and turns the outcome
 * into an error number and a reply text. An open command creates the device through openDevice,
 * and everything but open and "close all" needs that device. Play, seek and status convert between
 * position texts and sectors according to m_tmsf, which "set cd time format" switches. The line
 * volume is kept as a gain apart from the device, so it outlasts a close and is applied again at
 * the next open.
 */
#include "platform/cd/cdaudio.h"

#include "platform/program.h"
#include "platform/sound/soundlibrary.h"

#include <QRegularExpression>

#include <algorithm>

namespace ovalis {

using cd::kSectorsPerSecond;

namespace {

// The lead-in before the first track: absolute (msf) positions count it, as a CD player's clock does.
constexpr std::int32_t kLeadIn = 2 * kSectorsPerSecond;

bool same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// These words are dropped wherever they stand among the words, so "notify" is accepted but sends
// no notification.
bool isFlag(const QString& word) {
    return same(word, "wait") || same(word, "shareable") || same(word, "notify");
}

QString modeText(cd::Mode mode) {
    switch (mode) {
    case cd::Mode::NotReady:
        return QStringLiteral("not ready");
    case cd::Mode::Open:
        return QStringLiteral("open");
    case cd::Mode::Stopped:
        return QStringLiteral("stopped");
    case cd::Mode::Playing:
        return QStringLiteral("playing");
    case cd::Mode::Paused:
        return QStringLiteral("paused");
    }
    return QString();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

CdAudio::CdAudio() = default;
CdAudio::~CdAudio() = default;

// The work sits in a lambda so that all its early returns meet at one place, where the reply is
// cleared unless the result is Ok. The command is logged before it is parsed, so failed ones are
// in the log too.
int CdAudio::mciSendString(const QString& command, QString* reply) {
    commandLog.append(command);
    QString answer;
    const int result = [&]() -> int {
        // The drive's name may hold blanks: it is everything between "open" and the last "type".
        static const QRegularExpression open(
            QStringLiteral(R"(^\s*open\s+(.*)\s+type\s+(\S+)\s+alias\s+(\S+)((?:\s+\S+)*)\s*$)"),
            QRegularExpression::CaseInsensitiveOption);
        // Matched on the raw text, before the words are split and lower-cased below, because that
        // would change the case and the blanks of a path.
        if (const auto m = open.match(command); m.hasMatch()) {
            for (const QString& flag : m.captured(4).split(u' ', Qt::SkipEmptyParts))
                if (!isFlag(flag)) return mci::UnrecognisedKeyword;
            if (!same(m.captured(2), "cdaudio") || !same(m.captured(3), "cd")) return mci::CannotOpen;
            // Tested before openDevice is called, so a second open leaves the current device and
            // its play untouched.
            if (m_device) return mci::DuplicateAlias;
            QString drive = m.captured(1).trimmed();
            // The size test keeps a lone quote mark from counting as both the opening and the
            // closing one.
            if (drive.size() >= 2 && drive.startsWith(u'"') && drive.endsWith(u'"'))
                drive = drive.mid(1, drive.size() - 2);
            if (drive.isEmpty() || !openDevice) return mci::CannotOpen;
            m_device = openDevice(drive);
            if (!m_device) return mci::CannotOpen;
            // A newly opened device starts in msf, whatever format was set for the one before.
            m_tmsf = false;
            m_device->setGain(m_gain);
            return mci::Ok;
        }
        QStringList words;
        for (const QString& w : command.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (!isFlag(w)) words.append(w.toLower());
        if (words.size() < 2) return mci::UnrecognisedCommand;
        const QString& verb = words[0];
        // Has to come before the device check, since "close all" succeeds with nothing open.
        if (verb == u"close" && words[1] == u"all" && words.size() == 2) {
            m_device.reset();
            return mci::Ok;
        }
        // Past this line m_device is set; status, parsePosition and formatPosition rely on that
        // and do not test it.
        if (words[1] != u"cd" || !m_device) return mci::DeviceNotOpen;
        cd::CdDevice& d = *m_device;
        const QStringList rest = words.mid(2);
        if (verb == u"close" && rest.isEmpty()) {
            m_device.reset();
            return mci::Ok;
        }
        if (verb == u"set") {
            if (rest.size() == 3 && rest[0] == u"time" && rest[1] == u"format") {
                if (rest[2] != u"tmsf" && rest[2] != u"msf") return mci::BadTimeFormat;
                m_tmsf = rest[2] == u"tmsf";
                return mci::Ok;
            }
            if (rest == QStringList{QStringLiteral("door"), QStringLiteral("open")})
                return d.eject() ? mci::Ok : mci::DeviceNotReady;
            return mci::UnrecognisedKeyword;
        }
        if (verb == u"status") return status(rest, answer);
        if (verb == u"pause" || verb == u"stop") {
            if (!rest.isEmpty()) return mci::UnrecognisedKeyword;
            // Both answer Ok even when nothing is playing.
            verb == u"pause" ? d.pause() : d.stop();
            return mci::Ok;
        }
        if (verb == u"play" || verb == u"seek") {
            // Checked before the position is parsed, because the track starts it is measured
            // against need a disc.
            if (!d.mediaPresent()) return mci::DeviceNotReady;
            if (rest.isEmpty()) {
                if (verb == u"seek") return mci::MissingParameter;
                // A bare play goes on where the pause left off, to the frame.
                return d.resume() ? mci::Ok : mci::DeviceNotReady;
            }
            const char* keyword = verb == u"play" ? "from" : "to";
            if (rest.size() != 2 || rest[0] != QLatin1String(keyword)) return mci::UnrecognisedKeyword;
            const auto at = rest[1] == u"start" ? std::optional(d.trackStart(1)) : parsePosition(rest[1]);
            if (!at) return mci::OutOfRange;
            if (verb == u"seek") return d.seek(*at) ? mci::Ok : mci::DeviceNotReady;
            return d.play(*at) ? mci::Ok : mci::DeviceNotReady;
        }
        return mci::UnrecognisedCommand;
    }();
    if (reply) *reply = result == mci::Ok ? answer : QString();
    return result;
}

// "media present" and "mode" are answered without a disc; the other items fail with
// DeviceNotReady.
int CdAudio::status(const QStringList& rest, QString& reply) {
    cd::CdDevice& d = *m_device;
    const QString item = rest.join(u' ');
    if (item == u"media present") {
        reply = d.mediaPresent() ? QStringLiteral("true") : QStringLiteral("false");
        return mci::Ok;
    }
    if (item == u"mode") {
        reply = modeText(d.mode());
        return mci::Ok;
    }
    if (item != u"position" && item != u"current track" && item != u"number of tracks")
        return mci::UnrecognisedKeyword;
    if (!d.mediaPresent()) return mci::DeviceNotReady;
    if (item == u"number of tracks")
        reply = QString::number(d.trackCount());
    else if (item == u"current track")
        reply = QString::number(d.trackAt(d.position()));
    else
        reply = formatPosition(d.position());
    return mci::Ok;
}

// Missing fields count as 0. In tmsf "2:01:10:30" is the start of track 2 plus 70 * 75 + 30 = 5280
// sectors; in msf "00:02:00" is 150 - 150 = sector 0.
std::optional<std::int32_t> CdAudio::parsePosition(const QString& text) {
    cd::CdDevice& d = *m_device;
    const QStringList parts = text.split(u':');
    // Also keeps the loop below inside the four elements of n.
    if (parts.size() > 4 || (!m_tmsf && parts.size() > 3)) return std::nullopt;
    int n[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok || n[i] < 0) return std::nullopt;
    }
    const std::int32_t end = d.trackStart(d.trackCount() + 1);
    std::int32_t sector;
    if (m_tmsf) {
        if (n[0] < 1 || n[0] > d.trackCount()) return std::nullopt;
        sector = d.trackStart(n[0]) + (n[1] * 60 + n[2]) * kSectorsPerSecond + n[3];
    } else {
        sector = (n[0] * 60 + n[1]) * kSectorsPerSecond + n[2] - kLeadIn;
    }
    // The end of the disc itself is accepted. In msf a bare "0" gives -150, which lies before the
    // first track and is refused.
    if (sector < d.trackStart(1) || sector > end) return std::nullopt;
    return sector;
}

// In msf sector 5000 becomes 5150 with the lead-in, which is 68 seconds and 50 frames: "01:08:50".
// In tmsf the time counts from the start of the track, without the lead-in.
QString CdAudio::formatPosition(std::int32_t sector) {
    cd::CdDevice& d = *m_device;
    std::int32_t within = sector + kLeadIn;
    QString text;
    if (m_tmsf) {
        const int track = d.trackAt(sector);
        // trackAt answers 1 for a sector before the first track, where the difference would be
        // negative.
        within = std::max(0, sector - d.trackStart(track));
        text = twoDigits(track) + u':';
    }
    const int seconds = within / kSectorsPerSecond;
    return text + twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60) + u':' +
           twoDigits(within % kSectorsPerSecond);
}

// Asks again at each call, so a line that was open is closed if the sound library no longer runs.
bool CdAudio::openLine() {
    m_lineOpen = m_soundRunning && m_soundRunning();
    return m_lineOpen;
}

bool CdAudio::setLineVolume(std::int64_t value) {
    if (!m_lineOpen) return false;
    lastLineVolume = value;
    // Clamped only for the gain: 70000 plays at 1.0, while lastLineVolume keeps 70000.
    m_gain = float(std::clamp<std::int64_t>(value, 0, kLineMaximum)) / float(kLineMaximum);
    if (m_device) m_device->setGain(m_gain);
    return true;
}

// Fills in only what is still empty, so repeated calls are harmless and an openDevice set by a
// caller stays. Both lambdas hold the sound library by reference, so it must still exist whenever
// they run.
CdAudio& cdAudio(Program& program) {
    CdAudio& audio = program.shared<CdAudio>();
    SoundLibrary& sound = program.sound();
    if (!audio.openDevice)
        audio.openDevice = [&sound](const QString& drive) {
            return cd::openCdioDevice(drive.toStdString(), sound);
        };
    if (!audio.m_soundRunning) audio.m_soundRunning = [&sound] { return sound.mixRate() > 0; };
    return audio;
}

} // namespace ovalis
