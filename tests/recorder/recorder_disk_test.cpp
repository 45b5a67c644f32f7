// The recording's disk: a writer across a disk that stalls or is slow, a
// take at the largest size a wave header can declare, a file removed while
// it is recorded into, and a window that reads nothing back from a disk
// that may hang.
#include "recorderfixture.h"

#include "recorder/recordingwriter.h"
#include "recorder/wavefile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ovalis::recorder;
using namespace ovalis::recorder::test;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The sizes the header of a wave file declares, and what the file holds.
struct HeaderSizes {
    qint64 riff = -1, data = -1, fileSize = -1;
};

HeaderSizes headerSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44) return {};
    return {qFromLittleEndian<quint32>(bytes.constData() + 4),
            qFromLittleEndian<quint32>(bytes.constData() + 40), bytes.size()};
}

TEST(RecordingWriter, WhatWaitsForAStalledDiskIsBoundedAndWrittenWholeWhenItAnswers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stalled.wav"));
    StalledDisk disk;
    RecordingWriter writer;
    writer.open(path, *formatForQuality(2048));
    ASSERT_TRUE(writer.waitIdle(5s));
    ASSERT_TRUE(writer.startError().isEmpty());
    disk.hold(path);
    // A second of sound at a time, as the window hands it over, never waits.
    const std::vector<float> second(2 * kCaptureRate, 0.25f);
    qint64 accepted = 0;
    const auto start = SteadyClock::now();
    for (int i = 0; i < 60; ++i)
        if (writer.write(second.data(), kCaptureRate, 1.0f)) accepted += kCaptureRate;
    EXPECT_LT(SteadyClock::now() - start, 1s);
    ASSERT_TRUE(disk.writeWaits(2s));
    // The piece being written counts with those waiting: the bound is all
    // the sound the writer holds.
    EXPECT_EQ(accepted, RecordingWriter::kMostQueuedFrames);
    EXPECT_EQ(writer.queuedFrames(), RecordingWriter::kMostQueuedFrames);
    std::this_thread::sleep_for(RecordingWriter::kStalledAfter);
    EXPECT_GE(writer.writeOutFor(), RecordingWriter::kStalledAfter);
    EXPECT_EQ(writer.dataBytes(), accepted * 4);

    // Finishing does not wait for the disk.
    const auto finishing = SteadyClock::now();
    EXPECT_FALSE(writer.finish(100ms));
    EXPECT_LT(SteadyClock::now() - finishing, 600ms);
    // Another recording into the same file waits until this one is done,
    // whatever name leads to it: a link, a hard link (the file itself by
    // another name), the same name written otherwise. Its file is left as
    // it was.
    const QString link = dir.filePath(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(path, link));
    const QString hardLink = dir.filePath(QStringLiteral("hard.wav"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const qint64 sizeBefore = QFileInfo(path).size();
    for (const QString& name : {link, hardLink, dir.path() + QStringLiteral("/./stalled.wav")}) {
        SCOPED_TRACE(name.toStdString());
        RecordingWriter second_;
        second_.open(name, *formatForQuality(2048));
        ASSERT_TRUE(second_.waitIdle(5s)) << "the second waited for the first's disk";
        EXPECT_TRUE(second_.startError().contains("still being written"))
            << second_.startError().toStdString();
        EXPECT_FALSE(second_.write(second.data(), kCaptureRate, 1.0f));
    }
    EXPECT_EQ(QFileInfo(path).size(), sizeBefore);

    disk.answer();
    EXPECT_TRUE(writer.finish(5s));
    EXPECT_EQ(writer.writeOutFor(), 0ms);
    EXPECT_TRUE(writer.closeError().isEmpty());
    const HeaderSizes sizes = headerSizes(path);
    EXPECT_EQ(sizes.data, accepted * 4);
    EXPECT_EQ(sizes.fileSize, 44 + accepted * 4);
    EXPECT_EQ(sizes.riff, sizes.fileSize - 8);
    RecordingWriter::waitForAllFinished(); // returns: nothing of this process is unfinished
    RecordingWriter again;
    again.open(hardLink, *formatForQuality(2048));
    ASSERT_TRUE(again.waitIdle(5s));
    EXPECT_TRUE(again.startError().isEmpty()) << again.startError().toStdString();
}

} // namespace
