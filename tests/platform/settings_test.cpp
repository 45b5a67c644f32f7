#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/nodekinds.h"
#include "platform/settings.h"
#include "platform/testing/testprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace ovalis;

TEST(Settings, KeysAndSectionsIgnoreCase) {
    test::TestProgram t;
    Program& p = t.program();
    p.SaveSetting("Sonmiraovalis6.0", "Settings26", "Mainleft", "1500");
    p.SaveSetting("Sonmiraovalis6.0", "Settings26", "Maintop", "300");
    EXPECT_EQ(p.GetSetting("Sonmiraovalis6.0", "Settings26", "MainLeft", "0"), "1500");
    EXPECT_EQ(p.GetSetting("Sonmiraovalis6.0", "SETTINGS26", "maintop"), "300");
    // Writing under another case replaces the value; it does not add a second key.
    p.SaveSetting("Sonmiraovalis6.0", "settings26", "MAINLEFT", "15");
    EXPECT_EQ(p.GetSetting("Sonmiraovalis6.0", "Settings26", "MainLeft"), "15");
    t.settings().flush();
    QFile file(t.settingsFolder() + "/Sonmiraovalis6.0.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toLower().count("mainleft"), 1);
}

TEST(Settings, MissingValuesGiveTheDefaultAndApplicationsAreApart) {
    test::TestProgram t;
    Program& p = t.program();
    EXPECT_EQ(p.GetSetting("ovalis6", "Options", "Show Tips at Start2", "0"), "0");
    p.SaveSetting("ovalis6", "Options", "Show Tips at Start2", "1");
    p.SaveSetting("recorder", "Settings", "X", "7");
    EXPECT_EQ(p.GetSetting("ovalis6", "Options", "Show Tips at Start2", "0"), "1");
    EXPECT_EQ(p.GetSetting("recorder", "Options", "Show Tips at Start2", "0"), "0");
    t.settings().flush();
    EXPECT_EQ(QDir(t.settingsFolder()).entryList(QDir::Files), QStringList({"ovalis6.ini", "recorder.ini"}));
    // A second store on the same folder (another program) sees the values.
    IniSettingsStore other(t.settingsFolder());
    EXPECT_EQ(other.GetSetting("RECORDER", "settings", "x"), "7");
}

TEST(Settings, ValuesKeepAnyTextAndDeleteRemoves) {
    test::TestProgram t;
    SettingsStore& s = t.settings();
    const QString odd = QStringLiteral("a=b\\c\r\nline [2]; ü");
    s.SaveSetting("app", "Sec", "Key", odd);
    s.SaveSetting("app", "Sec", "Other", "x");
    EXPECT_EQ(s.GetSetting("app", "sec", "key"), odd);
    s.DeleteSetting("app", "SEC", "KEY");
    EXPECT_EQ(s.GetSetting("app", "Sec", "Key", "gone"), "gone");
    EXPECT_EQ(s.GetSetting("app", "Sec", "Other"), "x");
    s.DeleteSetting("app", "sec");
    EXPECT_EQ(s.GetSetting("app", "Sec", "Other", "gone"), "gone");
}

TEST(Settings, ValuesWithoutASectionStandBesideTheSections) {
    test::TestProgram t;
    SettingsStore& s = t.settings();
    s.SaveSetting("HotKeys", "Keys", "x", "in a section");
    s.SaveSetting("HotKeys", "", "Volume Up", "F5");
    EXPECT_EQ(s.GetSetting("hotkeys", "", "VOLUME UP"), "F5");
    EXPECT_EQ(s.GetSetting("HotKeys", "Keys", "Volume Up", "none"), "none");
    EXPECT_EQ(s.GetSetting("HotKeys", "Keys", "x"), "in a section");
}

TEST(AutostartEntries, RunValueWritesAndDeletesADesktopEntry) {
    test::TestProgram t;
    Autostart& a = t.autostart();
    EXPECT_FALSE(a.hasRunValue("Sonmiraovalis6.0"));
    a.setRunValue("Sonmiraovalis6.0", "/opt/My Sounds/100% $HOME/ovalis6");
    ASSERT_TRUE(a.hasRunValue("Sonmiraovalis6.0"));
    QFile file(a.folder() + "/Sonmiraovalis6.0.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    // Quoted, "$" escaped against expansion, "%" doubled against field codes.
    EXPECT_TRUE(entry.contains(R"(Exec="/opt/My Sounds/100%% \\$HOME/ovalis6")")) << entry.toStdString();
    a.deleteRunValue("Sonmiraovalis6.0");
    EXPECT_FALSE(a.hasRunValue("Sonmiraovalis6.0"));
    a.deleteRunValue("Sonmiraovalis6.0"); // nothing there: no error
}

TEST(Settings, FolderFollowsXdgConfigHome) {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-test-config");
    EXPECT_EQ(IniSettingsStore::defaultFolder(), "/tmp/xdg-test-config/ovalis6");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(IniSettingsStore::defaultFolder(), QDir::homePath() + "/.config/ovalis6");
    if (!old.isEmpty()) qputenv("XDG_CONFIG_HOME", old);
}

TEST(Settings, CreatesItsOwnFolderOnFirstSave) {
    QTemporaryDir dir;
    IniSettingsStore s(dir.path() + "/config/ovalis6");
    s.SaveSetting("ovalis6", "Options", "k", "v");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "K"), "v");
    s.flush();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/config/ovalis6/ovalis6.ini"));
}

TEST(Settings, AFileThatCannotBeReadIsLeftAsItIsAndTheRunGoesOnInMemory) {
    struct Case {
        const char* what;
        std::function<void(const QString& file)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a folder in its place",
         [](const QString& file) {
             ASSERT_TRUE(QDir().mkpath(file));
             QFile inside(file + "/keep");
             ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
         },
         "is a folder"},
        {"past the limit",
         [](const QString& file) {
             QFile big(file);
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             big.write("[Options]\nShow Tips at Start2=1\n");
             big.write(QByteArray(2 * IniSettingsStore::kMaxFileBytes, '\x7f'));
         },
         "far larger than it can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.path() + "/ovalis6.ini";
        c.make(file);
        const auto snapshot = [&] {
            QFileInfo info(file);
            if (info.isDir()) return QDir(file).entryList(QDir::Files);
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? QStringList{QString::fromLatin1(f.readAll().toHex())}
                                               : QStringList{};
        };
        const QStringList before = snapshot();

        IniSettingsStore s(dir.path());
        QStringList told;
        s.setRefusalHandler([&](const QString& reason) { told << reason; });
        EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Show Tips at Start2", "0"), "0");
        s.SaveSetting("ovalis6", "Options", "Show Tips at Start2", "1");
        s.SaveSetting("ovalis6", "Settings", "k", "v");
        s.DeleteSetting("ovalis6", "Settings", "k");
        EXPECT_EQ(s.GetSetting("ovalis6", "options", "SHOW TIPS AT START2"), "1");
        EXPECT_EQ(s.GetSetting("ovalis6", "Settings", "k", "gone"), "gone");
        // The other application's file is a file of its own, saved as ever.
        s.SaveSetting("Sonmiraovalis6.0", "Settings1", "Maintop", "7");
        s.flush();
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Sonmiraovalis6.0.ini"));

        ASSERT_EQ(told.size(), 1) << "said once";
        EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(c.why)) << told[0].toStdString();
        EXPECT_EQ(snapshot(), before);

        // The next run finds the file as it was, and is told again.
        IniSettingsStore next(dir.path());
        int toldNext = 0;
        next.setRefusalHandler([&](const QString&) { ++toldNext; });
        EXPECT_EQ(next.GetSetting("ovalis6", "Options", "Show Tips at Start2", "0"), "0");
        EXPECT_EQ(toldNext, 1);
    }
}

TEST(Settings, ARepeatedHeaderReadsTheSameBeforeAndAfterAnUnrelatedSave) {
    QTemporaryDir dir;
    QFile file(dir.path() + "/ovalis6.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings1]\n[Other]\nx=1\n[settings1]\nMainleft=40\nMainleft=99\n");
    file.close();
    IniSettingsStore s(dir.path());
    const auto read = [&] {
        return QStringList{s.GetSetting("ovalis6", "Settings1", "Mainleft"),
                           s.GetSetting("ovalis6", "Other", "x")};
    };
    const QStringList before = read();
    EXPECT_EQ(before, QStringList({"40", "1"}));
    s.SaveSetting("ovalis6", "Unrelated", "k", "v");
    EXPECT_EQ(read(), before);
    s.SaveSetting("ovalis6", "SETTINGS1", "Maintop", "7");
    EXPECT_EQ(read(), before);
    EXPECT_EQ(s.GetSetting("ovalis6", "Settings1", "Maintop"), "7");
}

TEST(AutostartEntries, APathWithALineBreakIsRefusedAndWritesNothing) {
    test::TestProgram t;
    Autostart& a = t.autostart();
    for (const char* path : {"/opt/ovalis6\nExec=/bin/evil", "/opt/ovalis6\r\nHidden=true", ""}) {
        EXPECT_THROW(a.setRunValue("Sonmiraovalis6.0", path), Error) << path;
        EXPECT_FALSE(a.hasRunValue("Sonmiraovalis6.0"));
    }
}

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Changes ovalis6.ini's k and another application's file, writes, changes k
// again and writes again: the store's writes while its file cannot be written.
void changeAndWriteTwice(IniSettingsStore& s) {
    s.SaveSetting("ovalis6", "Options", "k", "new");
    s.SaveSetting("Sonmiraovalis6.0", "Settings1", "Mainleft", "5");
    s.flush();
    s.SaveSetting("ovalis6", "Options", "k", "newer");
    s.flush();
}

} // namespace

// A value that would make the file larger than the store reads is not written: it is kept for the run and
// said once, as a write that fails is, and the caller goes on. Changed again, it goes to the file once it
// fits.
TEST(Settings, AValueThatWouldPassTheLimitIsKeptForTheRunAndSaidOnce) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    s.SaveSetting("ovalis6", "Options", "k", "v");
    const QString big(IniSettingsStore::kMaxFileBytes, u'x');
    s.SaveSetting("ovalis6", "Options", "big", big);
    s.SaveSetting("ovalis6", "Options", "Big2", big);
    EXPECT_EQ(s.GetSetting("ovalis6", "options", "BIG"), big);
    s.flush();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], "Could not write " + file + ": the settings would be larger than 1024 KB");
    EXPECT_EQ(contents(file), "[Options]\nk=v\n\n");

    s.DeleteSetting("ovalis6", "Options", "Big2");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Big2", "gone"), "gone");
    s.SaveSetting("ovalis6", "Options", "big", "small");
    s.flush();
    EXPECT_EQ(contents(file), "[Options]\nk=v\nbig=small\n\n");
    EXPECT_EQ(told.size(), 1);
}

// Another program grows the file before our changes are written: a value that
// no longer fits is held, and a later change of ours still overrides it.
TEST(Settings, AChangeAfterAValueThatNoLongerFitsStillHoldsWhenAnotherProgramGrewTheFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    put(file, "[Options]\nk=v\n\n");
    IniSettingsStore s(dir.path());
    s.setSaveFailureHandler([](const QString&) {});
    ASSERT_EQ(s.GetSetting("ovalis6", "Options", "k"), "v");
    const QString half(IniSettingsStore::kMaxFileBytes / 2 + 16, u'x');
    s.SaveSetting("ovalis6", "Options", "big", half);
    s.DeleteSetting("ovalis6", "Options", "big");
    s.SaveSetting("ovalis6", "Options", "gone", half);
    s.DeleteSetting("ovalis6", "Options");
    put(file, "[Other]\nfill=" + QByteArray(IniSettingsStore::kMaxFileBytes / 2 + 16, 'y') + "\n\n");
    s.flush();
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "big", "deleted"), "deleted");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "gone", "deleted"), "deleted");
}

// However often a file is asked, it is read once; the changes of a while go
// to the disk together, in one write, when the store is flushed (by its
// timer, or at the end of the run).
TEST(Settings, AFileIsReadOnceAndItsChangesWrittenOnceAWhile) {
    QTemporaryDir dir;
    const QString app = QStringLiteral("Sonmiraovalis6.0");
    const QString file = dir.path() + "/Sonmiraovalis6.0.ini";
    const QByteArray before = "[Settings1]\nMainleft=10\nMaintop=20\n\n";
    put(file, before);
    IniSettingsStore s(dir.path());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(s.GetSetting(app, "settings1", "MAINLEFT"), "10");
    EXPECT_EQ(s.traffic(app).reads, 1);

    // Storing what the file holds already is no change.
    s.SaveSetting(app, "Settings1", "Mainleft", "10");
    EXPECT_FALSE(s.flushPending());
    for (int i = 1; i <= 50; ++i) {
        s.SaveSetting(app, QStringLiteral("Settings%1").arg(i), "Mainleft", QString::number(i));
        s.SaveSetting(app, QStringLiteral("Settings%1").arg(i), "Maintop", QString::number(-i));
    }
    s.DeleteSetting(app, "Settings50");
    EXPECT_TRUE(s.flushPending());
    EXPECT_EQ(s.traffic(app).writes, 0);
    EXPECT_EQ(contents(file), before);

    s.flush();
    EXPECT_FALSE(s.flushPending());
    EXPECT_EQ(s.traffic(app).writes, 1);
    s.flush(); // nothing new
    EXPECT_EQ(s.traffic(app).writes, 1);
    s.SaveSetting(app, "Settings2", "Maintop", "7");
    EXPECT_TRUE(s.flushPending());
    s.flush();
    EXPECT_EQ(s.traffic(app).writes, 2);
    EXPECT_EQ(s.traffic(app).reads, 1) << "its own writes are not read back";

    IniSettingsStore next(dir.path());
    EXPECT_EQ(next.GetSetting(app, "Settings1", "Mainleft"), "1");
    EXPECT_EQ(next.GetSetting(app, "Settings49", "Maintop"), "-49");
    EXPECT_EQ(next.GetSetting(app, "Settings2", "Maintop"), "7");
    EXPECT_EQ(next.GetSetting(app, "Settings50", "Maintop", "gone"), "gone");
}

// The timer, in a running event loop: the changes made while it runs go in
// its one write.
TEST(Settings, TheTimerWritesWhatChangedMeanwhile) {
    QTemporaryDir dir;
    IniSettingsStore s(dir.path());
    s.SaveSetting("ovalis6", "Options", "a", "1");
    ASSERT_TRUE(s.flushPending());
    s.SaveSetting("ovalis6", "Options", "b", "2");
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!s.flushPending() || clock.elapsed() > 60000) loop.quit();
    });
    look.start(20);
    loop.exec();
    EXPECT_EQ(s.traffic("ovalis6").writes, 1);
    EXPECT_EQ(contents(dir.path() + "/ovalis6.ini"), "[Options]\na=1\nb=2\n\n");
}

// A write keeps every line it does not change as it was, byte for byte; a
// fresh store reads what the changing one read.
TEST(Settings, LinesThatAreNotChangedAreWrittenBackAsTheyWere) {
    struct Read {
        const char* section;
        QString key;
        QString value;
    };
    struct Case {
        const char* what;
        QByteArray before;
        std::function<void(SettingsStore&)> change;
        QByteArray after;
        std::vector<Read> reads;
    };
    const QString app = QStringLiteral("ovalis6");
    const Case cases[] = {
        {"comments, CR LF, another encoding, a repeated header and key",
         "; written by hand\r\n[Options]\r\nPath=/home/M\xfcller\r\nShow Tips at "
         "Start2=0\r\n[Other]\r\nx=1\r\n"
         "[options]\r\nShow Tips at Start2=9\r\n",
         [&](SettingsStore& s) {
             s.SaveSetting(app, "OPTIONS", "show tips at start2", "1");
             s.SaveSetting(app, "Options", "New", "n");
         },
         "; written by hand\r\n[Options]\r\nPath=/home/M\xfcller\r\nShow Tips at "
         "Start2=1\r\nNew=n\r\n[Other]\r\nx=1\r\n"
         "[options]\r\nShow Tips at Start2=9\r\n",
         {{"Options", "Path", QStringLiteral("/home/Müller")}, {"Options", "Show Tips at Start2", "1"}}},
        {"a last line without its end",
         "[A]\nk=v",
         [&](SettingsStore& s) {
             s.SaveSetting(app, "B", "x", "1");
             s.SaveSetting(app, "A", "k2", "2");
         },
         "[A]\nk=v\nk2=2\n[B]\nx=1\n\n",
         {{"A", "k", "v"}, {"A", "k2", "2"}, {"B", "x", "1"}}},
        {"a last line ending in a lone CR, which is no part of its value",
         "[A]\r\nk=v\r",
         [&](SettingsStore& s) { s.SaveSetting(app, "B", "x", "1"); },
         "[A]\r\nk=v\r\n[B]\r\nx=1\r\n\r\n",
         {{"A", "k", "v"}, {"B", "x", "1"}}},
        {"a byte-order mark, and a key of no section",
         "\xEF\xBB\xBF[Keys]\nF1=a\n",
         [&](SettingsStore& s) { s.SaveSetting(app, "", "Volume Up", "F5"); },
         "\xEF\xBB\xBFVolume Up=F5\n[Keys]\nF1=a\n",
         {{"", "volume up", "F5"}, {"keys", "f1", "a"}}},
        {"a byte-order mark inside the file is part of its line",
         "[A]\n\xEF\xBB\xBFk=1\n",
         [&](SettingsStore& s) { s.SaveSetting(app, "A", "j", "2"); },
         "[A]\n\xEF\xBB\xBFk=1\nj=2\n",
         {{"A", "k", "<none>"}, {"A", QChar(0xFEFF) + QStringLiteral("k"), "1"}, {"A", "j", "2"}}},
        {"a removed key or section takes only its own lines",
         "[A]\n; note\nk=1\nk=2\nj=3\n\n[B]\nx=1\n[a]\nk=3\n",
         [&](SettingsStore& s) {
             s.DeleteSetting(app, "a", "K");
             s.DeleteSetting(app, "b");
             s.SaveSetting(app, "A", "new", "4");
         },
         "[A]\n; note\nj=3\nnew=4\n\n[a]\n",
         {{"A", "k", "<none>"}, {"A", "j", "3"}, {"B", "x", "<none>"}, {"A", "new", "4"}}},
        {"a value that needs escaping",
         "",
         [&](SettingsStore& s) { s.SaveSetting(app, "S", "k", QString::fromUtf16(u"a\\b\nc\r\0d", 8)); },
         QByteArray("[S]\nk=a\\\\b\\nc\\r\\0d\n\n"),
         {{"S", "k", QString::fromUtf16(u"a\\b\nc\r\0d", 8)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.path() + "/ovalis6.ini";
        if (!c.before.isEmpty()) put(file, c.before);
        IniSettingsStore s(dir.path());
        int told = 0;
        s.setSaveFailureHandler([&](const QString&) { ++told; });
        c.change(s);
        s.flush();
        EXPECT_EQ(contents(file), c.after);
        EXPECT_EQ(told, 0);
        IniSettingsStore fresh(dir.path());
        for (const Read& r : c.reads) {
            EXPECT_EQ(s.GetSetting(app, r.section, r.key, "<none>"), r.value) << r.key.toStdString();
            EXPECT_EQ(fresh.GetSetting(app, r.section, r.key, "<none>"), r.value) << r.key.toStdString();
        }
    }
}

// Two programs on one file: each reads what the other wrote, and a write
// lays only its own changes over what the file holds by then.
TEST(Settings, AnotherProgramsChangesToASharedFileAreKept) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    IniSettingsStore first(dir.path());
    IniSettingsStore second(dir.path());
    first.SaveSetting("ovalis6", "Options", "Mine", "1");
    first.SaveSetting("ovalis6", "Options", "Old", "x");
    first.flush();
    EXPECT_EQ(second.GetSetting("ovalis6", "Options", "Mine"), "1");

    first.SaveSetting("ovalis6", "Options", "Later", "4"); // not written yet
    second.SaveSetting("ovalis6", "Options", "Theirs", "2");
    second.DeleteSetting("ovalis6", "Options", "Old");
    second.flush();
    EXPECT_EQ(first.GetSetting("ovalis6", "Options", "Theirs"), "2");
    EXPECT_EQ(first.GetSetting("ovalis6", "Options", "Old", "gone"), "gone");
    EXPECT_EQ(first.GetSetting("ovalis6", "Options", "Later"), "4");
    first.flush();

    // The user's editor, writing the file in place.
    put(file, contents(file) + "Edited=5\n");
    EXPECT_EQ(first.GetSetting("ovalis6", "options", "edited"), "5");

    IniSettingsStore third(dir.path());
    for (const auto& [key, value] :
         {std::pair{"Mine", "1"}, {"Theirs", "2"}, {"Later", "4"}, {"Edited", "5"}})
        EXPECT_EQ(third.GetSetting("ovalis6", "Options", key), value) << key;
    EXPECT_EQ(third.GetSetting("ovalis6", "Options", "Old", "gone"), "gone");
}

// A file with zero bytes in it is no text: its values are read, but it is
// never written, and that is said once.
TEST(Settings, AFileWithZeroBytesIsReadButNeverWritten) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    const QByteArray damaged =
        "[Options]\nShow Tips at Start2=1\n" + QByteArray("\0\x01\xff junk\n", 9) + "x=2";
    put(file, damaged);
    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Show Tips at Start2"), "1");
    s.SaveSetting("ovalis6", "Options", "Show Tips at Start2", "0");
    s.SaveSetting("ovalis6", "Other", "k", "v");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "Show Tips at Start2"), "0") << "kept for the run";
    s.SaveSetting("Sonmiraovalis6.0", "Settings1", "Mainleft", "5");
    s.flush();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(file + " is damaged")) << told[0].toStdString();
    EXPECT_EQ(contents(file), damaged);
    EXPECT_EQ(contents(dir.path() + "/Sonmiraovalis6.0.ini"), "[Settings1]\nMainleft=5\n\n");
}

// A write that fails (a read-only or full disk) is said once a run, keeps
// the file and the values in memory, and is tried again later.
TEST(Settings, AWriteThatFailsIsSaidOnceAndTriedAgain) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    put(file, "[Options]\nk=old\n");
    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    setSaveFailureForTesting([](const QString&) { return EROFS; });
    changeAndWriteTwice(s);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], "Could not write " + file + ": Read-only file system");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "newer");
    EXPECT_EQ(contents(file), "[Options]\nk=old\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ovalis6.ini"});

    setSaveFailureForTesting({});
    s.flush();
    EXPECT_EQ(contents(file), "[Options]\nk=newer\n");
    EXPECT_EQ(contents(dir.path() + "/Sonmiraovalis6.0.ini"), "[Settings1]\nMainleft=5\n\n");
    EXPECT_EQ(told.size(), 1);
}

// A settings file that is a link to a device (or to a pipe, where no device
// can be made) is never replaced: the save fails, said once, the device stays
// the very node it was, and the run goes on with the values in memory.
TEST(Settings, AFileThatLinksToADeviceIsNeverWrittenOver) {
    QTemporaryDir dir, devices;
    const QString file = dir.path() + "/ovalis6.ini";
    QString node = devices.path() + "/null";
    const char* kind = "character device";
    if (!test::makeNode(test::NodeKind::CharDevice, node)) {
        node = devices.path() + "/pipe";
        kind = "named pipe";
        ASSERT_TRUE(test::makeNode(test::NodeKind::Fifo, node));
    }
    ASSERT_TRUE(QFile::link(node, file));
    const auto made = test::identityOf(node);
    const auto link = test::identityOf(file);
    IniSettingsStore s(dir.path());
    QStringList told;
    s.setSaveFailureHandler([&](const QString& reason) { told << reason; });
    changeAndWriteTwice(s);

    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Could not write " + file + ": ") && told[0].contains(node) &&
                told[0].contains(QLatin1String(kind)))
        << told[0].toStdString();
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "newer");
    EXPECT_EQ(test::identityOf(node), made);
    EXPECT_EQ(test::identityOf(file), link);
    EXPECT_EQ(
        QDir(devices.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QFileInfo(node).fileName()});
    EXPECT_EQ(contents(dir.path() + "/Sonmiraovalis6.0.ini"), "[Settings1]\nMainleft=5\n\n");
}

// The file this store wrote is the one it knows as its own: another program's save that lands just after
// ours (here, as our save syncs its folder) is read before our next write, and its changes are kept.
TEST(Settings, AnotherProgramsSaveJustAfterOursIsNotTakenForOurs) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    IniSettingsStore s(dir.path());
    s.SaveSetting("ovalis6", "Options", "Mine", "1");
    bool landed = false;
    setFolderSyncForTesting([&](const QString&, int) {
        if (std::exchange(landed, true)) return;
        put(file + ".theirs", "[Options]\nMine=1\nTheirs=2\n");
        ASSERT_EQ(std::rename(QFile::encodeName(file + ".theirs"), QFile::encodeName(file)), 0);
    });
    s.flush();
    setFolderSyncForTesting({});
    ASSERT_TRUE(landed);
    s.SaveSetting("ovalis6", "Options", "Later", "3");
    s.flush();
    EXPECT_EQ(contents(file), "[Options]\nMine=1\nTheirs=2\nLater=3\n");
}

// A change made while the user reads of a failed write (the box runs events, and the timer's tick comes
// meanwhile) still reaches the disk by the timer, not only with the next change.
TEST(Settings, AChangeMadeWhileAFailureIsToldIsWrittenByTheTimer) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/ovalis6.ini";
    IniSettingsStore s(dir.path());
    const auto waitForTick = [&] {
        QElapsedTimer clock;
        clock.start();
        while (s.flushPending() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    int fails = 1;
    setSaveFailureForTesting([&](const QString&) { return fails-- > 0 ? EROFS : 0; });
    s.setSaveFailureHandler([&](const QString&) {
        // The box is up past the timer's tick.
        s.SaveSetting("ovalis6", "Options", "During", "2");
        ASSERT_TRUE(s.flushPending());
        QEventLoop box;
        QTimer::singleShot(IniSettingsStore::kFlushDelayMs + 500, Qt::PreciseTimer, &box, &QEventLoop::quit);
        box.exec();
    });
    s.SaveSetting("ovalis6", "Options", "Before", "1");
    s.flush();
    setSaveFailureForTesting({});
    EXPECT_TRUE(s.flushPending()) << "the change waits for the next one";
    waitForTick();
    EXPECT_EQ(contents(file), "[Options]\nBefore=1\nDuring=2\n\n");
}
