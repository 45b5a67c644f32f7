#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fileset.h"
#include "platform/nodekinds.h"
#include "platform/smalldisk.h"
#include "platform/testing/testprogram.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace ovalis;

namespace {

using ovalis::testing::FileSizeLimit;

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(SaveFile, ReplacesTheFileWhole) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("main.tmp"), "old contents that are longer");
    saveFile(path, "new");
    EXPECT_EQ(t.readFile(QStringLiteral("main.tmp")), QByteArray("new"));
    EXPECT_EQ(filesIn(t.folder()), QStringList{"main.tmp"}); // no temporary file left
}

// A save survives a power cut just after it: once the new file is in place, its folder is synced, which
// keeps the rename. A set of files syncs its folder at its commit and at its end, not once per file.
TEST(SaveFile, TheFolderIsSyncedOnceTheNewFileIsInPlace) {
    test::TestProgram t;
    const QString folder = t.folder() + QStringLiteral("/config/scenarios");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = t.writeFile(QStringLiteral("config/scenarios/Rain.snl"), "old");
    // Each sync, with what the folder's files hold as it happens and whether it is made on the folder.
    struct Sync {
        QString folder;
        QStringList files;
        QByteArray rain;
        bool onTheFolder = false;
    };
    std::vector<Sync> syncs;
    struct stat folderStat {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderStat), 0);
    setFolderSyncForTesting([&](const QString& synced, int fd) {
        QFile rain(path);
        struct stat st {};
        const bool onTheFolder =
            ::fstat(fd, &st) == 0 && st.st_dev == folderStat.st_dev && st.st_ino == folderStat.st_ino;
        syncs.push_back(
            {synced, filesIn(folder), rain.open(QIODevice::ReadOnly) ? rain.readAll() : "", onTheFolder});
        EXPECT_EQ(::fsync(fd), 0);
    });

    saveFile(path, "new");
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].folder, folder);
    EXPECT_TRUE(syncs[0].onTheFolder);
    EXPECT_EQ(syncs[0].rain, "new") << "the new file is in place when its folder is synced";

    syncs.clear();
    {
        FileSetSave set(folder);
        for (int part = 1; part <= 12; ++part)
            saveFile(set.stage(QStringLiteral("Rain%1.scs").arg(part)), "part");
        saveFile(set.stage(QStringLiteral("Rain.snl")), "newer");
        EXPECT_TRUE(syncs.empty()) << "a staged file is synced with its set";
        set.commit();
    }
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_TRUE(syncs[0].files.contains(FileSetSave::kJournalName)) << "the journal before any rename";
    EXPECT_EQ(syncs[0].rain, "new");
    EXPECT_EQ(syncs[1].rain, "newer") << "the files in place";
    EXPECT_EQ(syncs[1].files.size(), 14) << syncs[1].files.join(u' ').toStdString();
    for (const Sync& sync : syncs) {
        EXPECT_EQ(sync.folder, folder);
        EXPECT_TRUE(sync.onTheFolder) << "synced another file than the folder";
    }
    setFolderSyncForTesting({});
}

TEST(SaveFile, AFailingWriteKeepsTheOldFileAndIsReported) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("main2.tmp"), "the previous run");
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(saveFile(path, QByteArray(64 * 1024, 'x')), Error);
    }
    EXPECT_EQ(t.readFile(QStringLiteral("main2.tmp")), QByteArray("the previous run"));
    EXPECT_EQ(filesIn(t.folder()), QStringList{"main2.tmp"});
}

TEST(SaveFile, SavesOverTheExistingNameInAnotherCase) {
    test::TestProgram t;
    t.writeFile(QStringLiteral("STATES.tmp"), "1");
    saveFile(t.folder() + "/states.tmp", "2");
    EXPECT_EQ(filesIn(t.folder()), QStringList{"STATES.tmp"});
    EXPECT_EQ(t.readFile(QStringLiteral("STATES.tmp")), QByteArray("2"));
}

TEST(SaveFile, MissingFolderOrAFolderInTheWayIsAnError) {
    test::TestProgram t;
    try {
        saveFile(t.folder() + "/no such folder/x.tmp", "x");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::PathNotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(t.folder() + "/no such folder")); // the programs create no folders
    EXPECT_THROW(saveFile(t.folder() + "/bin", "x"), Error);
    EXPECT_TRUE(QFileInfo(t.folder() + "/bin").isDir());
}

TEST(ReadFile, MissingFileIsFileNotFound) {
    test::TestProgram t;
    try {
        readFile(t.folder() + "/main.tmp");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
    }
}

TEST(SaveFile, InjectedFailuresKeepTheOldFileAndGiveTheSystemsReason) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("STATES.tmp"), ",0,0,2\r\n");
    const struct {
        int error;
        const char* reason;
    } cases[] = {{ENOSPC, "No space left on device"}, {EIO, "Input/output error"}, {EDQUOT, "quota"}};
    for (const auto& c : cases) {
        setSaveFailureForTesting(
            [&](const QString& file) { return file.endsWith("STATES.tmp") ? c.error : 0; });
        try {
            saveFile(path, QByteArray(4096, 'x'));
            ADD_FAILURE() << "a failed save was reported as done: " << c.reason;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::PathAccess);
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason), Qt::CaseInsensitive))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("STATES.tmp")));
        }
        // Another file saves as usual while the hook is set.
        EXPECT_NO_THROW(saveFile(t.folder() + "/other.tmp", "fine"));
        setSaveFailureForTesting({});
        EXPECT_EQ(t.readFile(QStringLiteral("STATES.tmp")), QByteArray(",0,0,2\r\n"));
        EXPECT_EQ(filesIn(t.folder()), QStringList({"STATES.tmp", "other.tmp"}));
    }
}

TEST(SaveFile, KeepsTheOldFilesPermissions) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("main.tmp"), "old");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    saveFile(path, "new");
    const QFile::Permissions kept = QFileInfo(path).permissions();
    EXPECT_TRUE(kept & QFile::WriteOwner);
    EXPECT_FALSE(kept & (QFile::ReadGroup | QFile::ReadOther));
}

// A save puts its file only where a file was, or nothing: what else stands at
// the path it is given, or at the end of the links there (one, or a chain
// through another folder), stays the very node it was, and the save fails
// saying why, with no temporary file left in either folder. Through links to
// a file, the file is replaced and the links stay. A link that leads nowhere
// is replaced by the file, as before: nothing it names is touched.
TEST(SaveFile, ReplacesOnlyAFileWhetherNamedOrLinkedTo) {
    enum class Outcome { Refused, Replaced, LinkReplaced };
    const struct {
        const char* what;
        std::optional<test::NodeKind> node; // none: a file, or nothing
        bool exists;
        Outcome outcome;
        const char* says;
    } kinds[] = {
        {"a character device", test::NodeKind::CharDevice, true, Outcome::Refused,
         "a character device, not a regular file"},
        {"a block device", test::NodeKind::BlockDevice, true, Outcome::Refused,
         "a block device, not a regular file"},
        {"a named pipe", test::NodeKind::Fifo, true, Outcome::Refused, "a named pipe, not a regular file"},
        {"a socket", test::NodeKind::Socket, true, Outcome::Refused, "a socket, not a regular file"},
        {"a folder", test::NodeKind::Folder, true, Outcome::Refused, "is a folder"},
        {"a file", std::nullopt, true, Outcome::Replaced, nullptr},
        {"nothing", std::nullopt, false, Outcome::LinkReplaced, nullptr},
    };
    QStringList notMade;
    for (const auto& kind : kinds) {
        for (const int links : {0, 1, 2}) {
            if (!kind.exists && links == 0) continue; // a new file, as any
            SCOPED_TRACE(std::string(kind.what) + " behind " + std::to_string(links) + " links");
            QTemporaryDir home, elsewhere;
            const QString path = home.path() + QStringLiteral("/main2.tmp");
            const QString node = links == 0 ? path : elsewhere.path() + QStringLiteral("/node");
            if (kind.node && !test::makeNode(*kind.node, node)) {
                notMade << QString::fromLatin1(kind.what);
                continue;
            }
            if (!kind.node && kind.exists) {
                QFile file(node);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
            }
            // main2.tmp -> [elsewhere/step ->] elsewhere/node
            QStringList chain = {path};
            if (links == 2) chain << elsewhere.path() + QStringLiteral("/step");
            for (qsizetype i = 0; links > 0 && i < chain.size(); ++i)
                ASSERT_TRUE(QFile::link(i + 1 < chain.size() ? chain[i + 1] : node, chain[i]));
            if (links > 0) chain << node;
            const auto entries = [&] {
                const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
                return QDir(home.path()).entryList(all, QDir::Name) +
                       QDir(elsewhere.path()).entryList(all, QDir::Name);
            };
            const QStringList entriesBefore = entries();
            std::vector<std::optional<test::NodeIdentity>> before;
            for (const QString& step : chain)
                before.push_back(test::identityOf(step));

            std::optional<Error> failure;
            try {
                saveFile(path, "new");
            } catch (const Error& e) {
                failure = e;
            }

            EXPECT_EQ(entries(), entriesBefore) << "a temporary file left, or a node gone";
            const auto contentsOf = [](const QString& file) {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
            };
            switch (kind.outcome) {
            case Outcome::Refused:
                EXPECT_TRUE(failure.has_value()) << "saved over it";
                if (failure) {
                    EXPECT_EQ(failure->code(), ErrorCode::PathAccess);
                    EXPECT_TRUE(failure->message().contains(path) &&
                                failure->message().contains(QLatin1String(kind.says)))
                        << failure->message().toStdString();
                }
                for (qsizetype i = 0; i < chain.size(); ++i)
                    EXPECT_EQ(test::identityOf(chain[i]), before[std::size_t(i)]) << chain[i].toStdString();
                break;
            case Outcome::Replaced:
                EXPECT_FALSE(failure.has_value()) << failure->message().toStdString();
                for (qsizetype i = 0; i + 1 < chain.size(); ++i)
                    EXPECT_EQ(test::identityOf(chain[i]), before[std::size_t(i)]) << "a link was replaced";
                EXPECT_TRUE(QFileInfo(node).isFile() && !QFileInfo(node).isSymLink());
                EXPECT_EQ(contentsOf(node), "new");
                break;
            case Outcome::LinkReplaced:
                EXPECT_FALSE(failure.has_value()) << failure->message().toStdString();
                EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
                EXPECT_EQ(contentsOf(path), "new");
                EXPECT_FALSE(QFileInfo::exists(node)) << "made where the link led";
                break;
            }
        }
    }
    notMade.removeDuplicates();
    if (!notMade.isEmpty())
        std::printf("Not made here (a device node takes root), so not tried: %s\n",
                    qPrintable(notMade.join(QStringLiteral(", "))));
}

// What stands in the file's place is looked at again just before the rename:
// a pipe made there while the new contents were being written stays.
TEST(SaveFile, APipeMadeWhileTheFileIsWrittenIsNotReplaced) {
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/main2.tmp");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    std::optional<test::NodeIdentity> made;
    setSaveFailureForTesting([&](const QString& file) {
        EXPECT_EQ(file, path);
        QFile::remove(path);
        EXPECT_TRUE(test::makeNode(test::NodeKind::Fifo, path));
        made = test::identityOf(path);
        return 0;
    });
    try {
        saveFile(path, "new");
        ADD_FAILURE() << "saved over the pipe";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("main2.tmp: it is a named pipe, not a regular file")))
            << e.message().toStdString();
    }
    setSaveFailureForTesting({});
    EXPECT_TRUE(made.has_value());
    EXPECT_EQ(test::identityOf(path), made);
    EXPECT_EQ(
        QDir(home.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"main2.tmp"});
}

// The real full disk: a small file system of its own, mounted in a private
// namespace, filled up, and then a save of a file that was there before. The
// test runs itself there as a child process (FullDiskChild); where the
// machine allows no such namespace, it is skipped.
TEST(SaveFile, OnAFullDiskTheSaveFailsAndTheOldFileStays) {
    const test::SmallDiskRun child = test::runOnSmallDisk(QStringLiteral("SaveFile.FullDiskChild"), "64k");
    if (!child.ran) GTEST_SKIP() << "no private file system here: " << child.output.toStdString();
    EXPECT_TRUE(child.passed) << child.output.toStdString();
}

TEST(SaveFile, FullDiskChild) {
    const QString dir = test::smallDiskFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "runs inside OnAFullDiskTheSaveFailsAndTheOldFileStays";
    const QString path = dir + QStringLiteral("/STATES.tmp");
    saveFile(path, ",0,0,2\r\n");
    // Fill what is left.
    QFile filler(dir + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(64 * 1024)}) {
        try {
            saveFile(path, QByteArray(size, 'x'));
            ADD_FAILURE() << "a save of " << size << " bytes on a full disk was reported as done";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("No space left on device")))
                << e.message().toStdString();
        }
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(",0,0,2\r\n"));
        EXPECT_EQ(filesIn(dir), QStringList({"STATES.tmp", "filler"}));
    }
}

TEST(LineLists, EntriesPastTheirLimitAreRefusedAsBytesPastItAreNamingTheLimit) {
    test::TestProgram t;
    const auto refusal = [](const QString& path) -> QString {
        try {
            readLineList(path);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
            return e.message();
        }
        return QStringLiteral("read");
    };
    const auto bytesCap = t.writeFile(QStringLiteral("bytes.tmp"), "");
    ASSERT_TRUE(QFile::resize(bytesCap, kMaxLineListBytes + 1));
    EXPECT_EQ(refusal(bytesCap), bytesCap + " is damaged: it is far larger than it can be");
    const QString tooMany = QStringLiteral("%1 holds more than 100,000 entries, the most a list can hold");

    // One-letter lines up to just under the byte limit: five and a half
    // million entries.
    const QByteArray oneLetterLines = QByteArray("x\r\n").repeated(kMaxLineListBytes / 3);
    ASSERT_LE(oneLetterLines.size(), kMaxLineListBytes);
    const QString many = t.writeFile(QStringLiteral("many.tmp"), oneLetterLines);
    EXPECT_EQ(refusal(many), tooMany.arg(many));

    // The limit counts entries, not lines: empty lines are skipped.
    const QByteArray atLimit = QByteArray("x\r\n\r\n\n").repeated(kMaxLineListEntries);
    const QString full = t.writeFile(QStringLiteral("full.tmp"), atLimit);
    const QStringList read = readLineList(full);
    EXPECT_EQ(read.size(), kMaxLineListEntries);
    EXPECT_FALSE(read.contains(QString()));
    const QString over = t.writeFile(QStringLiteral("over.tmp"), atLimit + "y");
    EXPECT_EQ(refusal(over), tooMany.arg(over));

    // Written: as many entries as can be read back, and not one more.
    QStringList values = read;
    values << QString() << QString();
    writeLineList(full, values);
    EXPECT_EQ(readLineList(full).size(), kMaxLineListEntries);
    const QByteArray kept = t.readFile(QStringLiteral("full.tmp"));
    values << QStringLiteral("y");
    try {
        writeLineList(full, values);
        FAIL() << "a list past the limit was written";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Overflow);
        EXPECT_TRUE(e.message().contains(QStringLiteral("100,000 entries"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.readFile(QStringLiteral("full.tmp")), kept);
}

TEST(LineLists, NeitherReadNorWrittenPastTheirLimit) {
    test::TestProgram t;
    // Read: a file past the limit is refused unread (a sparse file: nothing
    // is written to make it).
    const QString big = t.writeFile(QStringLiteral("mp3.tmp"), "");
    ASSERT_TRUE(QFile::resize(big, kMaxLineListBytes + 1));
    try {
        readLineList(big);
        FAIL() << "a list past the limit was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
    }

    // Write: a list that would pass the limit is refused and the old file
    // stays.
    const QString path = t.writeFile(QStringLiteral("list.scp"), "kept\r\n");
    const qsizetype lines = kMaxLineListBytes / 4096;
    QStringList values(lines + 1, QString(4094, u'x')); // 4096 bytes a line with its CR LF
    try {
        writeLineList(path, values);
        FAIL() << "a list past the limit was written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("longer than"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.readFile(QStringLiteral("list.scp")), "kept\r\n");
    EXPECT_EQ(filesIn(t.folder()), (QStringList{"list.scp", "mp3.tmp"}));
}

TEST(MoveAside, TakesTheFirstFreeNumberedNameAndNeverReplacesAFile) {
    test::TestProgram t;
    // An earlier one set aside, and a file of the user's that happens to
    // have the next name: both stay as they are.
    t.writeFile(QStringLiteral("mp3.tmp (too long)"), "earlier\r\n");
    t.writeFile(QStringLiteral("mp3.tmp (too long 2)"), "the user's\r\n");
    for (const QByteArray& contents : {QByteArray("first\r\n"), QByteArray("second\r\n")}) {
        const QString path = t.writeFile(QStringLiteral("mp3.tmp"), contents);
        const QString moved = moveAside(path, QStringLiteral("too long"));
        EXPECT_EQ(QFileInfo(moved).path(), t.folder());
        EXPECT_EQ(t.readFile(QFileInfo(moved).fileName()), contents);
    }
    QStringList files = filesIn(t.folder());
    files.sort();
    EXPECT_EQ(files, (QStringList{"mp3.tmp (too long 2)", "mp3.tmp (too long 3)", "mp3.tmp (too long 4)",
                                  "mp3.tmp (too long)"}));
    EXPECT_EQ(t.readFile(QStringLiteral("mp3.tmp (too long)")), "earlier\r\n");
    EXPECT_EQ(t.readFile(QStringLiteral("mp3.tmp (too long 2)")), "the user's\r\n");

    try {
        moveAside(t.folder() + QStringLiteral("/gone.tmp"), QStringLiteral("too long"));
        FAIL() << "a missing file was moved";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::PathAccess);
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file"))) << e.message().toStdString();
    }
}
