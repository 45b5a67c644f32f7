#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testing/testprogram.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace ovalis;

namespace {

// Limits the size of files this process may write, as a full disk would, for
// the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(SaveFile, ReplacesTheFileWhole) {
    test::TestProgram t;
    const QString path = t.writeFile(QStringLiteral("main.tmp"), "old contents that are longer");
    saveFile(path, "new");
    EXPECT_EQ(t.readFile(QStringLiteral("main.tmp")), QByteArray("new"));
    EXPECT_EQ(filesIn(t.folder()), QStringList{"main.tmp"}); // no temporary file left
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
