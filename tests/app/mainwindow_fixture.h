#pragma once
// A test program with the main window up on its temporary program folder,
// with helpers to give the background banks short tones to play and the
// panels previous-run records to read.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "platform/testing/testprogram.h"
#include "sound/soundfixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <cmath>

namespace ovalis::test {

struct MainWindowFixture {
    TestProgram t{mainProgramTitle(), mainProgramExeName()};

    Forms f() { return Forms(t.program()); }
    frmmain& main() { return f().frmmain(); }
    ProgramValues& v() { return values(t.program()); }

    // A 0.1 s sine tone as bin/<number>.isz, the file of a background slot.
    void writeTone(int number) {
        const QString path = t.folder() + QStringLiteral("/bin/%1.isz").arg(number);
        ovalis::testing::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                                    [](int i, int) { return float(std::sin(2 * M_PI * 440 * i / 44100.0)); });
    }

    // A record of `fields` whole numbers 1, 2, 3 ... as `relative`.
    QByteArray writeRecord(const QString& relative, int fields) {
        QByteArray record;
        for (int i = 1; i <= fields; ++i) {
            // The custom background record's check boxes (fields 59-94) take 0, 1 or 2.
            const int value = fields == 162 && i >= 59 && i <= 94 ? i % 3 : i;
            record += (i > 1 ? "," : "") + QByteArray::number(value);
        }
        record += "\r\n";
        t.writeFile(relative, record);
        return record;
    }
};

// The files of one program folder copied into another: the next run of the
// program on the same installation.
inline void copyProgramFiles(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(source, target);
    }
}

} // namespace ovalis::test
