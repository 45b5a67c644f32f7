/*
 * Checks how a path written in another case or with backslashes finds its file on a disk that
 * tells case apart, and how paths are shortened for storage and led back. Tests that need real
 * files write them into the folder of a TestProgram; those for titles, trimming and safe names
 * work on the text alone. Storing and reading back are tested as a pair: a path inside the program
 * folder loses that folder and regains it, while one outside stays whole.
 */
#include "platform/paths.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

using namespace ovalis;

TEST(ResolvePath, MatchesEachNameWithoutRegardToCaseAndEitherSeparator) {
    test::TestProgram t;
    const QString f = t.folder();
    t.writeFile(QStringLiteral("STATES.tmp"), "x");
    t.writeFile(QStringLiteral("config/fx/EQ Presets/Warm.eqf"), "x");

    struct Case {
        QString given;
        QString expected;
    };
    // The path is matched one name at a time. In the CONFIG row the three folders take the disk's
    // spelling and new.eqf, which is not there, keeps its own; below a missing folder such as
    // nothere nothing can be matched, so the rest stays as written.
    const Case cases[] = {
        {f + "/states.tmp", f + "/STATES.tmp"},
        {f + "\\config\\fx\\eq presets\\warm.EQF", f + "/config/fx/EQ Presets/Warm.eqf"},
        {f + "//config\\\\FX/", f + "/config/fx/"}, // doubled separators, trailing kept
        {f + "/CONFIG/fx/eq presets/new.eqf",
         f + "/config/fx/EQ Presets/new.eqf"},                // new file: folder resolved
        {f + "/nothere/Sub/x.txt", f + "/nothere/Sub/x.txt"}, // missing: kept as given
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(resolvePath(c.given), c.expected);
    }
    // A name relative to the program folder is joined to it and comes back with forward slashes
    // and the disk's case.
    EXPECT_EQ(t.program().path(QStringLiteral("Config\\Scenarios")), f + "/config/scenarios");
}

// Two files whose names differ only in case must each stay reachable, so a name that matches
// exactly is taken before any other spelling. The test needs a file system that keeps both.
TEST(ResolvePath, ExactNameWinsOverAnotherCase) {
    test::TestProgram t;
    t.writeFile(QStringLiteral("bin/a.txt"), "lower");
    t.writeFile(QStringLiteral("bin/A.txt"), "upper");
    EXPECT_EQ(resolvePath(t.folder() + "/bin/A.txt"), t.folder() + "/bin/A.txt");
    EXPECT_EQ(resolvePath(t.folder() + "/bin/a.txt"), t.folder() + "/bin/a.txt");
}

TEST(FileExistsTest, PlainFilesOnlyNoWildcards) {
    test::TestProgram t;
    t.writeFile(QStringLiteral("bin/1.isz"), "x");
    EXPECT_TRUE(FileExists(t.folder() + "/BIN/1.ISZ"));
    EXPECT_TRUE(FileExists(t.folder() + "\\bin\\1.isz"));
    EXPECT_FALSE(FileExists(t.folder() + "/bin")); // a folder
    EXPECT_FALSE(FileExists(t.folder() + "/bin/"));
    // The folder does hold 1.isz, which this pattern would match if it were expanded.
    EXPECT_FALSE(FileExists(t.folder() + "/bin/*.isz")); // no wildcards
    EXPECT_FALSE(FileExists(t.folder() + "/bin/2.isz"));
    EXPECT_FALSE(FileExists(QString()));
}

TEST(PathRoutines, FileTitleAndTrimmedProgramPath) {
    const QString folder = QStringLiteral("/opt/Sounds/App");
    struct Case {
        QString path, trimmed, title;
    };
    const Case cases[] = {
        {"/opt/Sounds/App/soundbanks/background sounds/rain.wav", "/soundbanks/background sounds/rain.wav",
         "rain"},
        {"/opt/Sounds/App/soundbanks/light rain.night.wav", "/soundbanks/light rain.night.wav", "light rain"},
        {"/music/waves.mp3", "/music/waves.mp3", "waves"},
        {"/opt/sounds/app/birds.ogg", "/opt/sounds/app/birds.ogg", "birds"}, // case differs: kept whole
        {"/opt/Sounds/App2/wind.wma", "/opt/Sounds/App2/wind.wma", "wind"},  // a sibling folder: kept whole
        {"/music/x/opt/Sounds/App/y.wav", "/music/x/opt/Sounds/App/y.wav",
         "y"}, // folder text inside: kept whole
        {"C:\\Music.old\\readme", "C:\\Music.old\\readme", "readme"},
        {"/a/.hidden", "/a/.hidden", ""},
        {"/a/name.", "/a/name.", "name"},
        {"/a/b/", "/a/b/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(TrimProgramPath(c.path, folder), c.trimmed);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
    }
    // The base name is cut at the last dot and keeps Rain.Forest, where GetFileName below cuts at
    // the first and leaves Rain.
    EXPECT_EQ(GetBaseName("/x/config/scenarios/Rain.Forest.snl"), "Rain.Forest");
    EXPECT_EQ(GetBaseName("C:\\presets\\Night"), "Night");
    EXPECT_EQ(GetFileName("/x/Rain.Forest.snl"), "Rain");
    // A program folder at the root of the file system.
    EXPECT_EQ(TrimProgramPath(QStringLiteral("/soundbanks/rain.wav"), QStringLiteral("/")),
              "soundbanks/rain.wav");
}

// A safe name is a single path component: it may hold dots, spaces and commas, but it may not be
// empty, be one of the two dot folders, or contain either separator, a tab or a line break.
TEST(PathRoutines, SafeFileNames) {
    for (const char* ok : {"Night", "Night 2", "a..b", "Regen, leise"})
        EXPECT_TRUE(isSafeFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ty", "x\ny"})
        EXPECT_FALSE(isSafeFileName(bad)) << bad;
}

TEST(PathRoutines, StoredPathsComeBackToTheirFiles) {
    test::TestProgram t;
    test::TestProgram elsewhere; // another folder, outside this program folder
    const QString inside = t.writeFile("soundbanks/background sounds/Rain.wav", "x");
    const QString outside = elsewhere.writeFile("music/waves.wav", "x");
    Program& p = t.program();

    const QString storedInside = p.TrimProgramPath(inside);
    EXPECT_EQ(storedInside, "/soundbanks/background sounds/Rain.wav");
    EXPECT_EQ(p.fromStoredPath(storedInside), inside);
    // Backslashes and a lower case rain.wav still lead to Rain.wav, because the rebuilt path is
    // matched against the disk.
    EXPECT_EQ(p.fromStoredPath("\\soundbanks\\background sounds\\rain.wav"),
              inside); // as the records store it
    EXPECT_EQ(p.TrimProgramPath(outside), outside);
    EXPECT_EQ(p.fromStoredPath(outside), outside);
    // A stored path whose file is gone still gives a path, so the caller has to ask whether the
    // file exists.
    EXPECT_FALSE(FileExists(p.fromStoredPath("/soundbanks/gone.wav")));
}

TEST(PathRoutines, StoredSoundPathsKeepTheRecordsForm) {
    test::TestProgram t;
    test::TestProgram elsewhere;
    const QString inside = t.writeFile("soundbanks/background sounds/Rain.wav", "x");
    const QString outside = elsewhere.writeFile("music/waves.ogg", "x");
    Program& p = t.program();
    const QString folder = p.folder();

    struct Case {
        QString chosen;
        QString stored;
    };
    // Only a path inside the folder changes: it loses the folder and its slashes turn into
    // backslashes. A path outside keeps its forward slashes, since it has to work as it stands.
    const Case cases[] = {
        {inside, "\\soundbanks\\background sounds\\Rain.wav"},
        {outside, outside},                             // outside the folder: whole, as chosen
        {folder + "2/wind.wav", folder + "2/wind.wav"}, // a sibling folder is outside
        {folder.toUpper() + "/x.wav", folder.toUpper() + "/x.wav"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        EXPECT_EQ(p.storedSoundPath(c.chosen), c.stored);
    }
    // Both forms lead back to their files.
    EXPECT_EQ(p.fromStoredPath(p.storedSoundPath(inside)), inside);
    EXPECT_EQ(p.fromStoredPath(p.storedSoundPath(outside)), outside);
}
