// The journal a set save leaves when it is cut short (a scenario's files
// being put in place), as the next start finds it. Whatever it holds, the
// start renames nothing but the set's own temporary files onto files of the
// folder, touches nothing outside the folder, and leaves no journal behind
// (one naming a file a folder stands in place of is completed without it). A
// journal that is read back writes back the same.
#include "fuzzing.h"

#include "platform/files.h"
#include "platform/fileset.h"

#include <QDir>
#include <QFile>

namespace ovalis::fuzz {

namespace {

const QString kToken = QStringLiteral("k1ll");
const QStringList kSet{"Rain1.scs", "Rain2.scs", "Rain.snl"};
// A folder of the user's stands where this file of the set would go.
const QString kFolderInTheWay = QStringLiteral("Rain3.scs");

QString folder() {
    return testProgram().folder() + QStringLiteral("/config/scenarios");
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(__FILE__, __LINE__, "fixture written", path);
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("journal"), formatSetSaveJournal({kToken, kSet}));
    seeds.add(QStringLiteral("one"),
              formatSetSaveJournal({QStringLiteral("0"), {QStringLiteral("a b.snl")}}));
    seeds.add(QStringLiteral("blocked"), formatSetSaveJournal({kToken, kSet + QStringList{kFolderInTheWay}}));
}

void fuzzOne(const QByteArray& data) {
    // The folder: an old set, the new set under its temporary names, and a
    // file beside the folder that no journal may reach.
    const QString dir = folder();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString outside = testProgram().folder() + QStringLiteral("/config/outside.scs");
    put(outside, "outside");
    for (const QString& file : kSet) {
        put(dir + u'/' + file, "old");
        put(dir + u'/' + temporaryName(file, kToken), "new");
    }
    QDir(dir).mkdir(QStringLiteral("sub"));
    put(dir + QStringLiteral("/sub/Rain1.scs"), "sub");
    QDir(dir).mkdir(kFolderInTheWay);
    put(dir + u'/' + kFolderInTheWay + QStringLiteral("/mine"), "mine");
    put(dir + u'/' + temporaryName(kFolderInTheWay, kToken), "new");
    put(dir + u'/' + FileSetSave::kJournalName, data);

    const std::optional<SetSaveJournal> journal = parseSetSaveJournal(data);
    if (journal)
        FUZZ_CHECK(parseSetSaveJournal(formatSetSaveJournal(*journal)) == journal,
                   QStringLiteral("the journal reads back otherwise"));

    FUZZ_CHECK(finishInterruptedSetSave(dir), QStringLiteral("a journal is left"));
    FUZZ_CHECK(!QFile::exists(dir + u'/' + FileSetSave::kJournalName));
    FUZZ_CHECK(contents(outside) == "outside");
    FUZZ_CHECK(contents(dir + QStringLiteral("/sub/Rain1.scs")) == "sub");
    FUZZ_CHECK(contents(dir + u'/' + kFolderInTheWay + QStringLiteral("/mine")) == "mine");
    QStringList expected{QStringLiteral("sub"), kFolderInTheWay};
    // Its new contents have nowhere to go once the journal names it.
    if (!(journal && journal->token == kToken && journal->files.contains(kFolderInTheWay)))
        expected << temporaryName(kFolderInTheWay, kToken);
    for (const QString& file : kSet) {
        // Each file is the old or the new one, and the new one only when the
        // journal names it with its token.
        const bool renamed = journal && journal->token == kToken && journal->files.contains(file);
        FUZZ_CHECK(contents(dir + u'/' + file) == (renamed ? "new" : "old"), file);
        expected << file;
        if (!renamed) expected << temporaryName(file, kToken);
    }
    expected.sort();
    QStringList found = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    found.sort();
    FUZZ_CHECK(found == expected, found.join(u' '));
}

} // namespace ovalis::fuzz
