#pragma once
// The recorder's wave files: plain PCM RIFF/WAVE in the twelve formats of its
// quality list. The writer keeps the RIFF and data sizes right every few
// seconds while it records, so a crash leaves a playable file, and appends
// to an existing file only when its format is the same.
// Written by hand rather than through libsndfile's read/write mode: that
// mode takes a cut-short file's header at its word and cuts off what was
// recorded after the last size update, and refuses to extend a file with a
// LIST chunk before its samples (bench/recorder/wavebench.cpp shows both).
//
// A recording goes only into a regular file, or through a link to one: never
// into a device (a link to a disk would have its first megabytes written
// over), a named pipe (the writes would wait for a reader for good) or a
// folder. The writer holds no Qt window or box: it reports by its results
// and errorString(), so it can run on any thread.
//
// One file takes one recording at a time: the writer holds an open file
// description lock on the whole file from its open to its close, which a
// writer in another process (by whatever name or link) finds at its open,
// before it has changed anything. And a file another program cuts short
// under the writer ends the take where it was cut, its header whole.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <optional>

class QIODevice;

namespace ovalis {
class ReachedPath;
}

namespace ovalis::recorder {

struct WaveFormat {
    int sampleRate = 44100;
    int bitsPerSample = 16; // 8 (unsigned) or 16 (signed)
    int channels = 2;

    int blockAlign() const { return channels * bitsPerSample / 8; }
    int byteRate() const { return sampleRate * blockAlign(); }
    bool operator==(const WaveFormat&) const = default;
};

// The quality list's wave-format bits (1 = 11 kHz 8-bit mono ... 2048 =
// 44 kHz 16-bit stereo) and the formats they stand for.
std::optional<WaveFormat> formatForQuality(int bits);
// 0 when the format is none of the twelve.
int qualityForFormat(const WaveFormat& format);

struct WaveInfo {
    WaveFormat format;
    qint64 dataOffset = 0;   // where the samples begin
    qint64 dataBytes = 0;    // whole frames of samples present
    bool dataIsLast = false; // nothing follows the samples, so they can be extended
};

// Why a recording may not go into `path`, as a sentence for the user, or an
// empty string when it may: nothing is there yet, a regular file is, or a
// link that leads to one.
QString whyNotRecordable(const QString& path);

// Reads the header of a PCM wave file. The data size is taken from the
// header, or from the file's length when the header was not brought up to
// date (a recording cut short). Returns nothing, with a reason, when the
// file is not a PCM wave file this recorder can use.
std::optional<WaveInfo> readWaveInfo(QIODevice& file, QString* error = nullptr);
// Opens only a regular file, never waiting on what stands at the name (a
// named pipe would hold the open until a writer came, a device is no wave
// file): otherwise it says what stands there.
std::optional<WaveInfo> readWaveInfo(const QString& path, QString* error = nullptr);
// The same for the file a walk reached, opened where the walk reached it,
// following no link: a folder on the way turned into a link since the walk
// cannot lead the read to another file (or into a share that stopped
// answering).
std::optional<WaveInfo> readWaveInfo(const ReachedPath& reached, QString* error = nullptr);
// openRegularForReading with the reason as a message shows it.
int openWaveForReading(const QByteArray& name, QString* error);

// The most samples a RIFF header can declare after a header ending at
// `dataOffset`: both sizes are 32-bit, and the RIFF size also counts the
// header and the pad byte of an odd count. In whole frames of `blockAlign`.
qint64 mostDataBytes(qint64 dataOffset, int blockAlign);

// The file a recording goes into, as the system knows it: a link, a hard
// link or a bind mount of it are the same file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileId&) const = default;
};

// Why a recording in `format` may not go into `path` as it stands now, as a
// sentence for the user: what stands at the name (whyNotRecordable), a file
// this process is recording into (`busy`, asked with the file's identity),
// one another process's recorder holds, or a file the recording could not
// extend (not a wave file, another format, more after its samples, the
// largest size reached). Empty when it may; `exists` then says whether it
// extends a file already there. Asks the disk, without waiting on what
// stands at the name: called off the window's thread, with what the walk of
// the name reached, which it opens following no link. The writer's open
// looks again, as the file may change meanwhile.
QString whyNotRecordableInto(const ReachedPath& reached, const WaveFormat& format, bool* exists,
                             const std::function<QString(const FileId&)>& busy = {});

class WaveWriter {
public:
    ~WaveWriter();

    // Opens `path` for recording in `format`: a new file, or an existing wave
    // file of the same format, which is extended. A file of another format,
    // or one that is not a wave file, is refused and left as it was; so is
    // anything that is not a regular file (whyNotRecordable), looked at
    // before it is opened and again on what was opened.
    // `claim`, when given, is asked about the file once it is open and
    // before anything in it changes; a reason it gives refuses the file. A
    // file another process's writer holds is refused after it.
    bool open(const QString& path, const WaveFormat& format, QString* error,
              const std::function<QString(const FileId&)>& claim = {});
    // Appends interleaved stereo frames in [-1, 1] (the capture's form),
    // converted to the file's format with `gain` applied and clipped. A
    // write that fails (a full disk) keeps what reached the file in whole
    // frames, drops a frame it tore, and brings the header's sizes up to
    // date at once: the file then declares exactly the samples it holds.
    // Samples past the most a header can declare are not written: full()
    // then says so, and the call still succeeds.
    bool writeStereo(const float* frames, qint64 count, float gain);
    // No more samples fit: the header declares the most it can.
    bool full() const { return m_full; }
    // Another program cut the file short (truncated it) while it was open:
    // nothing more is written, and the file was made a whole wave file of
    // the samples it still held at the cut (none when the header went too),
    // unless its first bytes could not be read, when it is left as cut.
    // Known only from what the file shows: a look at it that fails is no cut.
    bool cutShort() const { return m_cutShort; }
    // What the cut left, as a sentence.
    const QString& cutText() const { return m_cutText; }
    // Bytes of samples that still fit.
    qint64 roomBytes() const { return mostDataBytes(m_dataOffset, m_format.blockAlign()) - m_dataBytes; }
    // The file has no name left: it was removed (or its folder was) while
    // open, so what is written goes nowhere anyone can find.
    bool removed() const;
    FileId fileId() const { return m_id; }
    // Brings the two sizes in the header up to date, once the file is found
    // as long as the writer left it and its header still there.
    bool updateSizes();
    // Updates the sizes and closes the file.
    bool close();
    // Closes a file this open made and nothing has been written into yet,
    // and removes it, while its name still leads to it; true when it did.
    // Any other file is left open as it is.
    bool discardIfCreated();

    bool isOpen() const { return m_fd >= 0; }
    const WaveFormat& format() const { return m_format; }
    qint64 dataBytes() const { return m_dataBytes; }
    // What the header on the disk declares: dataBytes() as of the latest
    // size update that went in.
    qint64 declaredBytes() const { return m_declaredBytes; }
    // Why the latest call failed.
    QString errorString() const { return m_error; }

    // Tests only: called by open() with the path between its look at the name
    // and the open itself, where something else may be put at the name.
    static void setBeforeOpenHookForTesting(std::function<void(const QString& path)> hook);

private:
    bool writeData(const char* data, qint64 size);
    bool writeSizes();
    bool fail(int error);
    // Whether another program has cut the file short since the last look:
    // by its length, and with `readHeader` by its first bytes too (a cut
    // that a later write of ours has filled with a hole again). A file found
    // cut is left a whole wave file of what it held at the cut.
    bool foundCutShort(bool readHeader);

    int m_fd = -1;
    QString m_error;
    QString m_cutText;
    WaveFormat m_format;
    qint64 m_dataOffset = 0;
    qint64 m_dataBytes = 0;
    qint64 m_declaredBytes = 0;
    bool m_full = false;
    bool m_cutShort = false;
    bool m_created = false; // the open made the file
    QByteArray m_name;      // the name it was opened by
    FileId m_id;
    // Carried over between calls when a lower rate averages several frames.
    float m_pending[2] = {0, 0};
    int m_pendingCount = 0;
};

} // namespace ovalis::recorder
