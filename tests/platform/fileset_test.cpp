// Files replaced together (a scenario's set), the journal that finishes a
// set a kill cut short, and the clean-up of what interrupted saves leave.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fileset.h"
#include "platform/nodekinds.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace ovalis;

namespace {

struct Folder {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    void write(const QString& name, const QByteArray& contents) const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // Sets the file's last write back by `seconds`.
    void age(const QString& name, int seconds) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds),
                                     QFileDevice::FileModificationTime));
    }
};

// Holds a file or folder locked as a save under way does.
struct Held {
    int fd;
    Held(const QString& path, int how) : fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
        EXPECT_EQ(::flock(fd, how | LOCK_NB), 0);
    }
    ~Held() { ::close(fd); }
};

const QStringList kSet{"Rain1.scs", "Rain2.scs", "Rain.snl"};

} // namespace

TEST(FileSetSave, TheSetGoesInWholeOrNotAtAll) {
    Folder f;
    f.write("Rain1.scs", "old 1");
    f.write("Rain2.scs", "old 2");
    {
        FileSetSave set(f.dir.path());
        for (const QString& file : kSet)
            saveFile(set.stage(file), "new " + file.toUtf8());
        EXPECT_EQ(f.read("Rain1.scs"), "old 1") << "nothing is replaced before the commit";
        set.commit();
    }
    for (const QString& file : kSet)
        EXPECT_EQ(f.read(file), "new " + file.toUtf8());
    EXPECT_EQ(f.files(), (QStringList{"Rain.snl", "Rain1.scs", "Rain2.scs"}))
        << "no journal, nothing temporary";

    // Given up before its commit (a part could not be written): every file
    // stays as it was, and only what the save made goes.
    {
        FileSetSave set(f.dir.path());
        saveFile(set.stage("Rain1.scs"), "newer 1");
        saveFile(set.stage("Rain3.scs"), "newer 3");
        set.stage("Rain2.scs");
        EXPECT_THROW(set.commit(), Error) << "Rain2.scs was never written";
    }
    EXPECT_EQ(f.read("Rain1.scs"), "new Rain1.scs");
    EXPECT_EQ(f.files(), (QStringList{"Rain.snl", "Rain1.scs", "Rain2.scs"}));

    // A folder in a file's place is found before anything is written.
    QDir().mkpath(f.path("Rain4.scs"));
    FileSetSave set(f.dir.path());
    EXPECT_THROW(set.stage("Rain4.scs"), Error);
}

// What a kill leaves, at each moment of the commit, and what the next start
// makes of it: before the journal, the old set; from the journal on, the new.
TEST(FileSetSave, TheNextStartFinishesOrDropsASetThatWasCutShort) {
    for (int renamed = -1; renamed <= 3; ++renamed) {
        SCOPED_TRACE(renamed);
        Folder f;
        for (const QString& file : kSet)
            f.write(file, "old");
        const QString token = QStringLiteral("k1ll");
        for (int i = 0; i < kSet.size(); ++i)
            f.write(i < renamed ? kSet[i] : temporaryName(kSet[i], token), "new");
        if (renamed >= 0) f.write(FileSetSave::kJournalName, formatSetSaveJournal({token, kSet}));
        for (const QString& file : f.files())
            f.age(file, 60);

        EXPECT_TRUE(finishInterruptedSetSave(f.dir.path()));
        removeSaveLeftovers(f.dir.path(), QDateTime::currentDateTimeUtc());
        for (const QString& file : kSet)
            EXPECT_EQ(f.read(file), renamed >= 0 ? "new" : "old") << file.toStdString();
        EXPECT_EQ(f.files(), (QStringList{"Rain.snl", "Rain1.scs", "Rain2.scs"}));
    }
}

TEST(FileSetSave, ADamagedJournalRenamesNothing) {
    const QByteArray journals[] = {
        "",
        "Sonmira Ovalis set save\r\n",                                     // no token, no files
        "Sonmira Ovalis set save\r\nk1ll\r\n",                             // no files
        "something else\r\nk1ll\r\nRain1.scs\r\n",                         // not a journal
        "Sonmira Ovalis set save\r\nK1LL\r\nRain1.scs\r\n",                // not a token
        "Sonmira Ovalis set save\r\nk1ll\r\n../Rain1.scs\r\n",             // out of the folder
        "Sonmira Ovalis set save\r\nk1ll\r\nsub/Rain1.scs\r\n",            // into another
        "Sonmira Ovalis set save\r\nk1ll\r\n..\r\n",                       // the folder above
        "Sonmira Ovalis set save\r\nk1ll\r\nRain1.scs.ab.ovalis-save\r\n", // a temporary file
        "Sonmira Ovalis set save\r\nk1ll\r\nsaving.journal\r\n",           // itself
        "Sonmira Ovalis set save\r\nk1ll\r\nRain1.scs\r\nRa\tin\r\n",      // a control character
    };
    for (const QByteArray& journal : journals) {
        SCOPED_TRACE(journal.toStdString());
        EXPECT_FALSE(parseSetSaveJournal(journal).has_value());
        Folder f;
        f.write("Rain1.scs", "old");
        f.write(temporaryName("Rain1.scs", "k1ll"), "new");
        f.write(FileSetSave::kJournalName, journal);
        EXPECT_TRUE(finishInterruptedSetSave(f.dir.path()));
        EXPECT_EQ(f.read("Rain1.scs"), "old");
        EXPECT_FALSE(QFile::exists(f.path(FileSetSave::kJournalName)));
    }
    const auto good = parseSetSaveJournal(formatSetSaveJournal({"k1ll", kSet}));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->token, "k1ll");
    EXPECT_EQ(good->files, kSet);
}

// A journal that cannot be completed: a folder now stands where one of its
// files goes, or where the journal itself goes. Whether a start or the next
// save finds it, it is set aside (saying so once), nothing of the folder's
// is lost, and saving goes on.
TEST(FileSetSave, AJournalThatCannotBeCompletedDoesNotStopSaving) {
    const struct {
        const char* what;
        QString folder; // made a folder, with a file of the user's in it
        QString notice; // what the notice names
        QStringList renamed;
    } cases[] = {
        {"a part is a folder", "Rain2.scs", "Rain2.scs", {"Rain1.scs", "Rain.snl"}},
        {"the journal is a folder", FileSetSave::kJournalName, "saving.journal (set aside)", {}},
    };
    for (const auto& c : cases) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (atStart ? " at a start" : " at a save"));
            Folder f;
            for (const QString& file : kSet) {
                if (file != c.folder) f.write(file, "old");
                f.write(temporaryName(file, "k1ll"), "new");
            }
            f.write(c.folder + "/mine.txt", "the user's");
            if (c.folder != FileSetSave::kJournalName)
                f.write(FileSetSave::kJournalName, formatSetSaveJournal({"k1ll", kSet}));

            std::optional<FileSetSave> set;
            QString notice;
            if (atStart) {
                EXPECT_TRUE(finishInterruptedSetSave(f.dir.path(), &notice));
                QString again;
                EXPECT_TRUE(finishInterruptedSetSave(f.dir.path(), &again));
                EXPECT_TRUE(again.isEmpty()) << "said once: " << again.toStdString();
                set.emplace(f.dir.path());
                EXPECT_TRUE(set->notice().isEmpty());
            } else {
                set.emplace(f.dir.path());
                notice = set->notice();
            }
            EXPECT_TRUE(notice.contains(c.notice)) << notice.toStdString();
            for (const QString& file : kSet)
                if (file != c.folder)
                    EXPECT_EQ(f.read(file), c.renamed.contains(file) ? "new" : "old") << file.toStdString();
            const QString moved = c.folder == FileSetSave::kJournalName ? c.notice : c.folder;
            EXPECT_EQ(f.read(moved + "/mine.txt"), "the user's");

            saveFile(set->stage("Rain1.scs"), "newer");
            EXPECT_NO_THROW(set->commit());
            set.reset();
            EXPECT_EQ(f.read("Rain1.scs"), "newer");
            EXPECT_FALSE(QFileInfo::exists(f.path(FileSetSave::kJournalName)));
        }
    }
}

// A pipe or a device where a file of the set goes, or a link there to one,
// stays the very node it was, whenever it is found: as the file is staged,
// at the commit (made once the set was written), or when a journal a kill
// left is finished (that file is then left out, and the rest go in).
TEST(FileSetSave, NothingButAFileIsReplaced) {
    enum class Found { AtStage, AtCommit, AtStart };
    const char* const when[] = {"as it is staged", "at the commit", "at the next start"};
    for (const test::NodeKind kind : {test::NodeKind::Fifo, test::NodeKind::CharDevice}) {
        for (const bool throughALink : {false, true}) {
            for (const Found found : {Found::AtStage, Found::AtCommit, Found::AtStart}) {
                SCOPED_TRACE(std::string(kind == test::NodeKind::Fifo ? "a pipe" : "a device") +
                             (throughALink ? " behind a link, found " : ", found ") + when[int(found)]);
                Folder f;
                QTemporaryDir elsewhere;
                for (const QString& file : kSet)
                    f.write(file, "old");
                const QStringList nodes = {f.path("Rain2.scs"), elsewhere.path() + "/node"};
                std::vector<std::optional<test::NodeIdentity>> made;
                const auto makeNode = [&] {
                    QFile::remove(nodes[0]);
                    if (!test::makeNode(kind, nodes[throughALink ? 1 : 0])) return false;
                    if (throughALink && !QFile::link(nodes[1], nodes[0])) return false;
                    for (const QString& node : nodes)
                        made.push_back(test::identityOf(node));
                    return true;
                };
                const auto entries = [&] {
                    return QDir(f.dir.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
                };
                if (found == Found::AtStart) {
                    for (const QString& file : kSet)
                        f.write(temporaryName(file, "k1ll"), "new");
                    f.write(FileSetSave::kJournalName, formatSetSaveJournal({"k1ll", kSet}));
                }
                if (found != Found::AtCommit && !makeNode())
                    GTEST_SKIP() << "no device node can be made here";

                QStringList told;
                if (found == Found::AtStart) {
                    QString notice;
                    EXPECT_TRUE(finishInterruptedSetSave(f.dir.path(), &notice));
                    told << notice;
                    EXPECT_EQ(f.read("Rain1.scs"), "new");
                    EXPECT_EQ(f.read("Rain.snl"), "new");
                } else {
                    {
                        FileSetSave set(f.dir.path());
                        try {
                            for (const QString& file : kSet)
                                saveFile(set.stage(file), "new");
                            if (found == Found::AtCommit && !makeNode())
                                GTEST_SKIP() << "no device node can be made here";
                            set.commit();
                        } catch (const Error& e) {
                            told << e.message();
                        }
                    }
                    EXPECT_EQ(f.read("Rain1.scs"), "old");
                    EXPECT_EQ(f.read("Rain.snl"), "old");
                }
                ASSERT_EQ(told.size(), 1) << "saved over it";
                EXPECT_TRUE(told[0].contains("Rain2.scs")) << told[0].toStdString();
                for (std::size_t i = 0; i < made.size(); ++i)
                    EXPECT_EQ(test::identityOf(nodes[qsizetype(i)]), made[i])
                        << nodes[qsizetype(i)].toStdString();
                EXPECT_EQ(entries(), (QStringList{"Rain.snl", "Rain1.scs", "Rain2.scs"}))
                    << "no journal, nothing temporary";
            }
        }
    }
}

// A file of the set that is a link to a file elsewhere is saved through the
// link, as saveFile saves one: the file it leads to gets the new contents and
// the link stays, whether the set goes in at its commit or a journal a kill
// left is finished at the next start. Nothing temporary is left in either
// folder.
TEST(FileSetSave, ALinkToAFileIsSavedThroughAndStays) {
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "finished at the next start" : "committed");
        Folder f, elsewhere;
        for (const QString& file : kSet)
            f.write(file, "old");
        elsewhere.write("Rain2.scs", "old, elsewhere");
        ASSERT_TRUE(QFile::remove(f.path("Rain2.scs")));
        ASSERT_TRUE(QFile::link(elsewhere.path("Rain2.scs"), f.path("Rain2.scs")));
        const auto link = test::identityOf(f.path("Rain2.scs"));
        const auto linkedTo = test::identityOf(elsewhere.path("Rain2.scs"));

        if (atStart) {
            // Killed just after the journal: the staged files lie beside the
            // files they replace.
            f.write(temporaryName("Rain1.scs", "k1ll"), "new");
            f.write(temporaryName("Rain.snl", "k1ll"), "new");
            elsewhere.write(temporaryName("Rain2.scs", "k1ll"), "new");
            f.write(FileSetSave::kJournalName, formatSetSaveJournal({"k1ll", kSet}));
            EXPECT_TRUE(finishInterruptedSetSave(f.dir.path()));
        } else {
            FileSetSave set(f.dir.path());
            for (const QString& file : kSet)
                saveFile(set.stage(file), "new");
            set.commit();
        }

        for (const QString& file : kSet)
            EXPECT_EQ(f.read(file), "new") << file.toStdString();
        EXPECT_EQ(test::identityOf(f.path("Rain2.scs")), link) << "the link was replaced";
        EXPECT_EQ(elsewhere.read("Rain2.scs"), "new");
        EXPECT_NE(test::identityOf(elsewhere.path("Rain2.scs")), linkedTo)
            << "the file was written over in place, not replaced whole";
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(f.dir.path()).entryList(all, QDir::Name),
                  (QStringList{"Rain.snl", "Rain1.scs", "Rain2.scs"}));
        EXPECT_EQ(QDir(elsewhere.dir.path()).entryList(all, QDir::Name), QStringList{"Rain2.scs"});
    }
}

TEST(FileSetSave, AFolderBeingSavedIsLeftToItsSave) {
    Folder f;
    f.write("Rain1.scs", "old");
    FileSetSave set(f.dir.path());
    const QString staged = set.stage("Rain1.scs");
    saveFile(staged, "new");
    // A second program starting now: the set's temporary file is not its
    // to remove, nor a journal there its to finish.
    f.age(lastPathComponent(staged), 60);
    EXPECT_EQ(removeSaveLeftovers(f.dir.path(), QDateTime::currentDateTimeUtc()), 0);
    f.write(FileSetSave::kJournalName, formatSetSaveJournal({"k1ll", {"Rain1.scs"}}));
    EXPECT_FALSE(finishInterruptedSetSave(f.dir.path()));
    QFile::remove(f.path(FileSetSave::kJournalName));
    set.commit();
    EXPECT_EQ(f.read("Rain1.scs"), "new");
}

TEST(SaveLeftovers, OnlyOldUnheldTemporaryFilesOfTheSaverGo) {
    Folder f;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const struct {
        QString name;
        int age; // seconds before the start; negative: written after it
        bool goes;
    } files[] = {
        {temporaryName("main.tmp", "1x9k2"), 60, true},
        {temporaryName("Rain1.scs", "a"), 1, true},
        {temporaryName(temporaryName("Rain.snl", "a"), "b"), 60, true}, // a set's file being written
        {"main.tmp", 60, false},
        // Other programs' unfinished files, named as a save's once were.
        {"Rain Forest.mp3.part", 60, false},
        {"Lesson.2.part", 60, false},
        {"main.tmp.1x9k2.part", 60, false},
        {"notes.ovalis-save", 60, false},             // no token
        {"main.tmp.1X9K2.ovalis-save", 60, false},    // not a token
        {"main.tmp.12345678.ovalis-save", 60, false}, // longer than a token
        {temporaryName("main.tmp", "1x9k2") + ".bak", 60, false},
        {temporaryName("mp3.tmp", "zz"), -60, false}, // begun after the start
        {"sub/" + temporaryName("STATES.tmp", "q"), 60, false},
        {"held/" + temporaryName("main2.tmp", "q"), 60, false},
        {"pending/" + temporaryName("Rain2.scs", "q"), 60, false},
    };
    for (const auto& file : files) {
        f.write(file.name, "x");
        f.age(file.name, file.age);
    }
    // A save under way in another program holds its file; a journal still
    // to be finished owns the temporary files of its folder.
    Held held(f.path("held/" + temporaryName("main2.tmp", "q")), LOCK_EX);
    f.write("pending/" + FileSetSave::kJournalName, formatSetSaveJournal({"q", {"Rain2.scs"}}));

    EXPECT_EQ(removeSaveLeftovers(f.dir.path(), start), 3) << "subfolders are not looked into";
    EXPECT_EQ(removeSaveLeftovers(f.path("held"), start), 0);
    EXPECT_EQ(removeSaveLeftovers(f.path("pending"), start), 0);
    for (const auto& file : files)
        EXPECT_NE(QFile::exists(f.path(file.name)), file.goes) << file.name.toStdString();
}

TEST(SaveLeftovers, ASaveHoldsItsTemporaryFileUntilItIsInPlace) {
    Folder f;
    f.write("main.tmp", "old");
    int removedDuringSave = -1;
    setSaveFailureForTesting([&](const QString&) {
        // The temporary file exists now; a start in another program finds it.
        removedDuringSave = removeSaveLeftovers(f.dir.path(), QDateTime::currentDateTimeUtc().addSecs(60));
        return 0;
    });
    saveFile(f.path("main.tmp"), "new");
    setSaveFailureForTesting({});
    EXPECT_EQ(removedDuringSave, 0);
    EXPECT_EQ(f.read("main.tmp"), "new");
    EXPECT_EQ(f.files(), QStringList{"main.tmp"});
}
