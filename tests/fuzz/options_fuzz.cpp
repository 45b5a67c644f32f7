// The options window's files: opt.tmp, read field by field as the window
// loads and written as it unloads, and settings.ini, where the launch at
// login sets one entry. What the window takes from opt.tmp it writes back,
// and that loads again to the same options; setting an entry keeps every
// other line of settings.ini byte for byte.
#include "fuzzing.h"

#include "app/forms.h"
#include "appearance/FRMOPTIONS.h"
#include "platform/errors.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

struct Options {
    int check1, check2, check20, check4, check5;
    QString inactivity;
    bool operator==(const Options&) const = default;
};

Options loadOptions() {
    const FRMOPTIONS& o = Forms(testProgram().program()).FRMOPTIONS();
    return {o.Check1.Value(), o.Check2.Value(), o.Check20.Value(),
            o.Check4.Value(), o.Check5.Value(), o.Text1.Text()};
}

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the file was written", path);
    return file.readAll();
}

// Unloads the window and returns the opt.tmp it wrote.
QByteArray unloadOptions() {
    unloadNow(Forms(testProgram().program()).FRMOPTIONS());
    return contents(testProgram().folder() + QStringLiteral("/opt.tmp"));
}

// A value no seed holds, so the entry set is told from the lines kept.
const QString kSection = QStringLiteral("Startup");
const QString kKey = QStringLiteral("Display");
const QByteArray kEntry = "Display=set by the run";

// The lines of an INI file as the writer sees them: split at LF, a CR
// before it dropped, a last empty line dropped.
QList<QByteArray> iniLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void checkIniEntry(const QByteArray& data) {
    const QString path = writeInput(QStringLiteral("settings.ini"), data);
    try {
        WritePrivateProfileString(kSection, kKey, QString::fromUtf8(kEntry.mid(kKey.size() + 1)), path);
    } catch (const Error& error) {
        fail(__FILE__, __LINE__, "the entry is set", error.message());
    }
    const QList<QByteArray> before = iniLines(data);
    QList<QByteArray> after = iniLines(contents(path));
    FUZZ_CHECK(after.count(kEntry) == before.count(kEntry) + 1 || after.count(kEntry) == before.count(kEntry),
               QStringLiteral("the entry is not there once"));
    // The entry out, the rest is the file as it was: with a section line
    // added at the end, or with the one line the entry replaced left out.
    after.removeOne(kEntry);
    if (after == before) return;
    if (after == before + QList<QByteArray>{"[" + kSection.toUtf8() + "]"}) return;
    qsizetype k = 0;
    while (k < after.size() && after[k] == before[k])
        ++k;
    FUZZ_CHECK(k < before.size() && before[k].contains('='), QStringLiteral("a line was lost or changed"));
    const QByteArray key = before[k].left(before[k].indexOf('=')).trimmed();
    QList<QByteArray> replaced = before;
    replaced.removeAt(k);
    FUZZ_CHECK(after == replaced && key.compare(kKey.toUtf8(), Qt::CaseInsensitive) == 0,
               QStringLiteral("a line other than the entry's was lost or changed"));
}

} // namespace

void writeSeeds(Seeds& seeds) {
    loadOptions();
    seeds.add(QStringLiteral("opt-first-run.tmp"), unloadOptions());
    FRMOPTIONS& o = Forms(testProgram().program()).FRMOPTIONS();
    o.Check1.setValue(0);
    o.Check4.setValue(0);
    o.Check5.setValue(1);
    o.Text1.setText(QStringLiteral("45"));
    seeds.add(QStringLiteral("opt-changed.tmp"), unloadOptions());

    const QString ini = testProgram().folder() + QStringLiteral("/seed.ini");
    QFile::remove(ini);
    WritePrivateProfileString(QStringLiteral("Startup"), QStringLiteral("AutoLaunch"), QStringLiteral("1"),
                              ini);
    WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("Path"), QStringLiteral("/home/é"),
                              ini);
    WritePrivateProfileString(QStringLiteral("Startup"), QStringLiteral("Display"), QStringLiteral("2"), ini);
    seeds.addFile(QStringLiteral("settings.ini"), ini);
}

void fuzzOne(const QByteArray& data) {
    writeInput(QStringLiteral("opt.tmp"), data);
    const Options taken = loadOptions();
    const QByteArray written = unloadOptions();
    FUZZ_CHECK(loadOptions() == taken, QStringLiteral("the options written load back differently"));
    FUZZ_CHECK(unloadOptions() == written, QStringLiteral("the options are written differently again"));

    checkIniEntry(data);
}

} // namespace ovalis::fuzz
