// Disc image sheets (.cue, cdrdao's .toc) as the CD player checks them before
// libcdio opens one: every data file a sheet names must be a regular file, so
// that no named pipe or device holds the window. Whatever the sheet holds,
// the check ends, and a sheet that names the pipe beside it is refused.
#include "fuzzing.h"

#include "platform/cd/cddevice.h"

#include <QFile>

#include <sys/stat.h>

namespace ovalis::fuzz {

namespace {

// A named pipe beside the sheet, made once; nothing ever opens it.
const QString& pipePath() {
    static const QString path = [] {
        const QString p = testProgram().folder() + QStringLiteral("/pipe.bin");
        ::mkfifo(QFile::encodeName(p).constData(), 0600);
        return p;
    }();
    return path;
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("disc.cue"), "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
    seeds.add(QStringLiteral("pipe.cue"), "FILE \"pipe.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    seeds.add(QStringLiteral("bare.cue"), "file pipe.bin binary\r\n");
    seeds.add(QStringLiteral("disc.toc"), "CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" 0 00:02:00\n"
                                         "TRACK AUDIO\nDATAFILE \"pipe.bin\"\n");
}

void fuzzOne(const QByteArray& data) {
    pipePath();
    for (const char* name : {"input.cue", "input.toc"}) {
        const std::string sheet = QFile::encodeName(writeInput(QString::fromLatin1(name), data)).toStdString();
        const bool regular = cd::imageDataFilesAreRegular(sheet);
        // The plainest naming of the pipe is always caught.
        if (data.startsWith("FILE \"pipe.bin\"")) FUZZ_CHECK(!regular, QStringLiteral("the pipe was let through"));
    }
}

} // namespace ovalis::fuzz
