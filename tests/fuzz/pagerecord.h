#pragma once
// What the record of a sound page must keep, for the page targets: a record
// the page refuses (it says so in a message box) leaves the page as it was,
// and a record it takes saves and loads back to the same record. The page's
// state is compared through what it saves.
//
// A page whose record is applied control by control (the background banks)
// stops at an item that is not a number or that a control refuses, keeping
// what it set before: give `wholeItems`, the record's
// length, and a record that holds them all may then be refused with the
// page changed.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/soundpage.h"

#include "platform/errors.h"
#include "platform/records.h"

#include <QFile>

namespace ovalis::fuzz {

// The page, loaded with the main window up (it sets the sound library up):
//   frmback& bank = page(&Forms::frmback);
template <class Page> Page& page(Page& (Forms::*accessor)()) {
    Forms forms(testProgram().program());
    forms.frmmain();
    return (forms.*accessor)();
}

inline QByteArray savedRecord(SoundPage& page) {
    const QString path = testProgram().folder() + QStringLiteral("/saved.rec");
    QFile::remove(path);
    page.dosave(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the page saves its record", path);
    return file.readAll();
}

inline bool holdsItems(const QByteArray& data, int items) {
    try {
        (void)RecordReader::fromBytes(data).read(items);
        return true;
    } catch (const Error&) {
        return false;
    }
}

inline void checkPageRecord(SoundPage& page, const QByteArray& data, int wholeItems = 0) {
    test::ScriptedDialogs& dialogs = testProgram().dialogs();
    const QByteArray before = savedRecord(page);
    dialogs.clearCalls();
    page.doload(writeInput(QStringLiteral("input.rec"), data));
    const bool refused = !dialogs.calls().empty();
    const QByteArray after = savedRecord(page);
    if (refused) {
        if (wholeItems > 0 && holdsItems(data, wholeItems)) return;
        FUZZ_CHECK(after == before, QStringLiteral("refused, yet the page changed:\n%1\n%2")
                                        .arg(QString::fromUtf8(before), QString::fromUtf8(after)));
        return;
    }
    dialogs.clearCalls();
    page.doload(writeInput(QStringLiteral("again.rec"), after));
    FUZZ_CHECK(dialogs.calls().empty(), QStringLiteral("the page refuses its own record"));
    FUZZ_CHECK(savedRecord(page) == after, QStringLiteral("the saved record loads back differently"));
}

// Seeds: the page's record as it is now, then after `change`.
template <class Change> void addPageSeeds(Seeds& seeds, SoundPage& page, const QString& name, Change change) {
    seeds.add(name + QStringLiteral("-default"), savedRecord(page));
    change();
    seeds.add(name + QStringLiteral("-changed"), savedRecord(page));
}

} // namespace ovalis::fuzz
