#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/testing/testprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

TEST(Settings, ASaveThatWouldPassTheLimitIsRefused) {
    // It says why, and the file keeps what it held.
    QTemporaryDir dir;
    IniSettingsStore s(dir.path());
    s.SaveSetting("ovalis6", "Options", "k", "v");
    try {
        s.SaveSetting("ovalis6", "Options", "big", QString(IniSettingsStore::kMaxFileBytes, u'x'));
        FAIL() << "a file past the limit was written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("larger")) << e.message().toStdString();
    }
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k"), "v");
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "big", "none"), "none");
}
