#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/testing/testprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(Settings, AFileThatCannotBeReadIsKeptAndTheSaveSaysWhy) {
    QTemporaryDir dir;
    IniSettingsStore s(dir.path());
    // Something in the file's place that cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ovalis6.ini"));
    QFile inside(dir.path() + "/ovalis6.ini/keep");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k", "default"), "default");
    try {
        s.SaveSetting("ovalis6", "Options", "k", "v");
        FAIL() << "the save went ahead over an unreadable file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("ovalis6.ini")) << e.message().toStdString();
    }
    EXPECT_THROW(s.DeleteSetting("ovalis6", "Options", "k"), Error);
    EXPECT_TRUE(QFileInfo(dir.path() + "/ovalis6.ini/keep").exists());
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

TEST(Settings, NeitherReadNorWrittenPastTheirLimit) {
    QTemporaryDir dir;
    IniSettingsStore s(dir.path());
    // A file past the limit is not read, and a save leaves it as it is.
    const QString file = dir.path() + "/ovalis6.ini";
    {
        QFile big(file);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[Options]\nk=v\n");
        big.write(QByteArray(IniSettingsStore::kMaxFileBytes, ';'));
    }
    const qint64 size = QFileInfo(file).size();
    EXPECT_EQ(s.GetSetting("ovalis6", "Options", "k", "default"), "default");
    EXPECT_THROW(s.SaveSetting("ovalis6", "Options", "k", "w"), Error);
    EXPECT_EQ(QFileInfo(file).size(), size);

    // A save that would pass the limit is refused and says why; the file
    // keeps what it held.
    QFile::remove(file);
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
