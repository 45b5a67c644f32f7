// Colour schemes: scheme files (.clr, previous.tmp), the scenario parts 7
// and 9, and colors.tmp. A file is read whole or not at all: one that is
// refused leaves the colour-scheme window's scheme as it was, and one that is
// taken writes back and reads again the same.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "appearance/frmDemo.h"
#include "appearance/schemefiles.h"
#include "platform/errors.h"

namespace ovalis::fuzz {

namespace {

frmDemo& window() {
    Forms forms(testProgram().program());
    forms.frmmain();
    return forms.frmDemo();
}

QString scratch(const QString& name) {
    return testProgram().folder() + u'/' + name;
}

template <class Record, class Read, class Write>
std::optional<Record> roundTrip(const QString& path, Read read, Write write) {
    std::optional<Record> record;
    try {
        record = read(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    write(scratch(QStringLiteral("again.clr")), *record);
    FUZZ_CHECK(read(scratch(QStringLiteral("again.clr"))) == *record,
               QStringLiteral("a record read back differently"));
    return record;
}

} // namespace

void writeSeeds(Seeds& seeds) {
    frmDemo& w = window();
    w.WriteSchemeRecord(scratch(QStringLiteral("seed.clr")));
    seeds.addFile(QStringLiteral("scheme.clr"), scratch(QStringLiteral("seed.clr")));
    w.dosave(scratch(QStringLiteral("seed9.scs")));
    seeds.addFile(QStringLiteral("part9.scs"), scratch(QStringLiteral("seed9.scs")));
    writeColorsState(scratch(QStringLiteral("colors.tmp")), w.currentScheme(),
                     QStringLiteral("Forest \"green\""));
    seeds.addFile(QStringLiteral("colors.tmp"), scratch(QStringLiteral("colors.tmp")));
}

void fuzzOne(const QByteArray& data) {
    const QString path = writeInput(QStringLiteral("input.clr"), data);
    frmDemo& w = window();

    // A scheme file, on its own and taken by the window.
    const std::optional<SchemeRecord> scheme = roundTrip<SchemeRecord>(path, readSchemeFile, writeSchemeFile);
    const SchemeRecord before = w.currentScheme();
    try {
        w.LoadSchemeRecord(path);
        FUZZ_CHECK(scheme.has_value(), QStringLiteral("the window took a file the reader refuses"));
    } catch (const Error&) {
        FUZZ_CHECK(!scheme.has_value(), QStringLiteral("the window refused a file the reader takes"));
        FUZZ_CHECK(w.currentScheme() == before, QStringLiteral("a refused scheme file changed the scheme"));
    }

    // A scenario part.
    const std::optional<SchemePart> part = roundTrip<SchemePart>(path, readSchemePart, writeSchemePart);
    const QString saved = scratch(QStringLiteral("saved.scs"));
    w.dosave(saved);
    const SchemePart partBefore = readSchemePart(saved);
    w.doload(path);
    w.dosave(saved);
    if (!part)
        FUZZ_CHECK(readSchemePart(saved) == partBefore, QStringLiteral("a refused part changed the scheme"));

    // colors.tmp: any file reads.
    (void)readColorsState(path);
}

} // namespace ovalis::fuzz
