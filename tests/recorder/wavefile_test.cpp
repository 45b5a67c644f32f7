#include "platform/disk/nolinkopen.h"
#include "platform/disk/pathwalk.h"
#include "platform/nodekinds.h"
#include "recorder/capture.h"
#include "recorder/wavefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

using namespace ovalis::recorder;

namespace {

// Frames of the stand-in's tone, interleaved stereo.
std::vector<float> tone(qint64 frames) {
    StandInCapture source;
    source.open(0, nullptr);
    source.produce(frames);
    return source.take();
}

struct ReadBack {
    int rate = 0, channels = 0, format = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;
};

// What an independent reader makes of the file.
ReadBack readBack(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return {};
    ReadBack r{info.samplerate, info.channels, info.format & SF_FORMAT_SUBMASK, info.frames, {}};
    r.samples.resize(size_t(info.frames * info.channels));
    sf_readf_float(file, r.samples.data(), info.frames);
    sf_close(file);
    return r;
}

bool writeTone(const QString& path, const WaveFormat& format, qint64 frames, float gain = 1,
               QString* error = nullptr) {
    WaveWriter writer;
    if (!writer.open(path, format, error)) return false;
    const std::vector<float> t = tone(frames);
    return writer.writeStereo(t.data(), frames, gain) && writer.close();
}

TEST(WaveFileTest, RecordingsReadBackWithTheirFormatAndLength) {
    QTemporaryDir dir;
    const int qualities[] = {1, 8, 64, 512, 2048};
    for (int bits : qualities) {
        SCOPED_TRACE(bits);
        const WaveFormat format = *formatForQuality(bits);
        const QString path = dir.filePath(QStringLiteral("q%1.wav").arg(bits));
        ASSERT_TRUE(writeTone(path, format, 44100)); // one second
        const ReadBack r = readBack(path);
        EXPECT_EQ(r.rate, format.sampleRate);
        EXPECT_EQ(r.channels, format.channels);
        EXPECT_EQ(r.format, format.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
        EXPECT_EQ(r.frames, format.sampleRate);
        // The tone keeps its level through the conversion.
        float peak = 0;
        for (float v : r.samples)
            peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, StandInCapture::kAmplitude, 0.03);
        EXPECT_EQ(qualityForFormat(readWaveInfo(path)->format), bits);
    }
}

TEST(WaveFileTest, GainIsAppliedAndClipped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loud.wav"));
    ASSERT_TRUE(writeTone(path, *formatForQuality(2048), 4410, 4.0f));
    const ReadBack r = readBack(path);
    float peak = 0;
    for (float v : r.samples)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 1.0f, 0.001f);
}

TEST(WaveFileTest, AppendingExtendsOnlyAFileOfTheSameFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    const WaveFormat cd = *formatForQuality(2048);
    ASSERT_TRUE(writeTone(path, cd, 44100));
    ASSERT_TRUE(writeTone(path, cd, 22050));
    EXPECT_EQ(readBack(path).frames, 66150);

    // Another format: refused, the file as it was.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString error;
    EXPECT_FALSE(writeTone(path, *formatForQuality(1), 11025, 1, &error));
    EXPECT_TRUE(error.contains("another format")) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // Not a wave file at all: refused and untouched.
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list");
    notes.close();
    EXPECT_FALSE(writeTone(text, cd, 100));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("shopping list"));
}

TEST(WaveFileTest, AFileCutShortPlaysUpToTheLastSizeUpdateAndCanBeExtended) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.wav"));
    const WaveFormat format = *formatForQuality(1024);
    {
        WaveWriter writer;
        ASSERT_TRUE(writer.open(path, format, nullptr));
        const std::vector<float> t = tone(44100);
        writer.writeStereo(t.data(), 44100, 1);
        writer.updateSizes();
        writer.writeStereo(t.data(), 22050, 1);
        // A crash: the copy is what lies on disk, header and all.
        QFile::copy(path, dir.filePath(QStringLiteral("copy.wav")));
    }
    const QString copy = dir.filePath(QStringLiteral("copy.wav"));
    EXPECT_GE(readBack(copy).frames, 44100);
    // The recorder itself takes the samples past the header's size too.
    EXPECT_EQ(readWaveInfo(copy)->dataBytes, 66150 * 2);
    ASSERT_TRUE(writeTone(copy, format, 100));
    EXPECT_EQ(readBack(copy).frames, 66250);
}

// A wave file whose reads fail from `failFrom` on, as a share's outage fails them: a read is served up to
// there, and the next one fails.
class FailingFile : public QBuffer {
public:
    FailingFile(const QByteArray& bytes, qint64 failFrom) : m_failFrom(failFrom) { setData(bytes); }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (pos() >= m_failFrom) return -1;
        return QBuffer::readData(data, std::min(most, m_failFrom - pos()));
    }

private:
    qint64 m_failFrom;
};

// A read that fails part-way through a file refuses it as not read: the place it failed is never taken for
// the file's end, nor the chunk after the samples for more samples.
TEST(WaveFileTest, AReadThatFailsRefusesTheFileRatherThanEndingItThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noted.wav"));
    ASSERT_TRUE(writeTone(path, *formatForQuality(2048), 4410));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A note after the samples, as other programs add one.
    const QByteArray bytes = file.readAll() + QByteArray("LIST\4\0\0\0INFO", 12);
    const qint64 samplesEnd = 44 + 4410 * 4;
    const struct {
        const char* what;
        qint64 failFrom;
    } rows[] = {
        {"its first bytes", 0},
        {"the format chunk", 24},
        {"the chunk after the samples", samplesEnd + 4},
        {"nowhere", bytes.size()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FailingFile failing(bytes, row.failFrom);
        ASSERT_TRUE(failing.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QString why;
        const std::optional<WaveInfo> info = readWaveInfo(failing, &why);
        if (row.failFrom == bytes.size()) {
            ASSERT_TRUE(info) << why.toStdString();
            EXPECT_EQ(info->dataBytes, 4410 * 4);
            EXPECT_FALSE(info->dataIsLast);
            continue;
        }
        EXPECT_FALSE(info) << "taken as " << info->dataBytes << " bytes of samples";
        EXPECT_EQ(why.toStdString(), "The file could not be read.");
    }
}

// The writer refuses what is not a regular file by itself, whoever opens
// it: a pipe is not waited on, a device or a folder is not touched, and the
// reason names what stands there.
TEST(WaveFileTest, TheWriterOpensOnlyARegularFile) {
    using ovalis::test::NodeKind;
    const struct {
        NodeKind kind;
        const char* says;
    } rows[] = {
        {NodeKind::Fifo, "a named pipe, not a regular file"},
        {NodeKind::Folder, "a folder, not a regular file"},
        {NodeKind::CharDevice, "a character device, not a regular file"},
    };
    for (const auto& row : rows) {
        for (const bool throughALink : {false, true}) {
            SCOPED_TRACE(std::string(row.says) + (throughALink ? " behind a link" : ""));
            QTemporaryDir dir;
            const QString node = dir.filePath(QStringLiteral("node"));
            if (!ovalis::test::makeNode(row.kind, node)) continue; // a device node takes root
            const QString name = throughALink ? dir.filePath(QStringLiteral("take.wav")) : node;
            if (throughALink) ASSERT_TRUE(QFile::link(node, name));
            const auto before = ovalis::test::identityOf(node);
            WaveWriter writer;
            QString error;
            EXPECT_FALSE(writer.open(name, *formatForQuality(2048), &error));
            EXPECT_FALSE(writer.isOpen());
            EXPECT_TRUE(error.contains(name) && error.contains(QLatin1String(row.says)))
                << error.toStdString();
            EXPECT_EQ(ovalis::test::identityOf(node), before);
            const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
            EXPECT_EQ(QDir(dir.path()).entryList(all).size(), throughALink ? 2 : 1)
                << "nothing made beside it";
        }
    }
}

// What is put at the name after the writer looked at it and before it opens
// it (a pipe, a link to a device) is found on what was opened: refused with
// what stands there named, and nothing written into it.
TEST(WaveFileTest, WhatIsPutAtTheNameAfterItsLookIsRefusedOnWhatWasOpened) {
    const struct {
        const char* what;
        std::function<bool(const QString&)> put;
        const char* says;
    } rows[] = {
        {"a named pipe",
         [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; },
         "a named pipe, not a regular file"},
        {"a link to a device", [](const QString& at) { return QFile::link(QStringLiteral("/dev/null"), at); },
         "a character device, not a regular file"},
    };
    for (const auto& row : rows) {
        for (const bool replacingATake : {false, true}) {
            SCOPED_TRACE(std::string(row.what) +
                         (replacingATake ? " in place of a take" : " at a free name"));
            QTemporaryDir dir;
            const QString name = dir.filePath(QStringLiteral("take.wav"));
            if (replacingATake) ASSERT_TRUE(writeTone(name, *formatForQuality(2048), 100));
            bool put = false;
            WaveWriter::setBeforeOpenHookForTesting([&](const QString& path) {
                QFile::remove(path);
                put = row.put(path);
            });
            WaveWriter writer;
            QString error;
            const bool opened = writer.open(name, *formatForQuality(2048), &error);
            WaveWriter::setBeforeOpenHookForTesting({});
            ASSERT_TRUE(put);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(writer.isOpen());
            EXPECT_TRUE(error.contains(name) && error.contains(QLatin1String(row.says)))
                << error.toStdString();
        }
    }
}

// A folder of the path a walk reached, turned into a link since the walk (to
// a folder holding another take, or into a share that stopped answering): the
// reads of the recorder's file and the Record look open what the walk
// reached, following no link, so neither is led to the other file, whether
// the system takes openat2 or refuses it.
TEST(WaveFileTest, OpensAfterTheWalkFollowNoFolderTurnedIntoALink) {
    for (const int refused : {0, EPERM}) {
        SCOPED_TRACE(refused);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("takes"));
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
        const WaveFormat format = *formatForQuality(2048);
        ASSERT_TRUE(writeTone(dir.filePath(QStringLiteral("takes/take.wav")), format, 100));
        ASSERT_TRUE(writeTone(dir.filePath(QStringLiteral("elsewhere/take.wav")), *formatForQuality(1), 100));
        ovalis::PathWalk walk(dir.filePath(QStringLiteral("takes/take.wav")));
        while (walk.step()) {
        }
        const ovalis::ReachedPath reached = walk.reachedPath();
        ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("takes"), QStringLiteral("takes.old")));
        ASSERT_TRUE(
            QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("takes"))));
        ovalis::refuseOpenat2(refused);
        const auto asked = qScopeGuard([] { ovalis::refuseOpenat2(0); });

        QString why;
        EXPECT_FALSE(readWaveInfo(reached, &why)) << "the read was led through the link";
        EXPECT_FALSE(why.isEmpty());
        bool exists = true;
        why = whyNotRecordableInto(reached, format, &exists);
        EXPECT_FALSE(exists) << why.toStdString();
        EXPECT_TRUE(why.contains(reached.text())) << why.toStdString();
    }
}

} // namespace
