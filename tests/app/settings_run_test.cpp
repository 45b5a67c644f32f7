// A whole run of the main program (start, main window, exit) with a large
// file of window places, the places followed by keys of no use that anything
// may have appended: each settings file is read once and written at most
// once, at the exit, and the file keeps every key it held. How long such a
// run takes is measured by bench/app/settingsbench.cpp.
#include "app/STARTUP.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "platform/settings.h"
#include "platform/testing/testprogram.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

QByteArray placesFile(qint64 bytes) {
    QByteArray out;
    for (int s = 1; s <= 26; ++s)
        out += QStringLiteral("[Settings%1]\nMainleft=%2\nMaintop=%3\n\n")
                   .arg(s)
                   .arg(30 * s)
                   .arg(20 * s)
                   .toUtf8();
    for (int i = 0; out.size() < bytes - 80; ++i)
        out += QStringLiteral("Key of no use %1=a value that nothing reads, number %1\n").arg(i).toUtf8();
    return out;
}

TEST(SettingsRun, ALargePlacesFileIsReadOnceAndWrittenAtMostOnce) {
    for (const qint64 size : {qint64(260 * 1024), qint64(1040000)}) {
        SCOPED_TRACE(size);
        test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
        const QString placesPath = t.settingsFolder() + "/Sonmiraovalis6.0.ini";
        const QByteArray places = placesFile(size);
        for (const auto& [path, contents] :
             {std::pair{placesPath, places},
              {t.settingsFolder() + "/ovalis6.ini", "[Options]\nShow Tips at Start2=1\n"}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        auto& store = dynamic_cast<IniSettingsStore&>(t.settings());
        const QString title = mainProgramTitle();

        Forms f(t.program());
        f.frmLauncher(); // past the check: straight to the splash
        f.STARTUP().Timer1_Timer();
        ASSERT_TRUE(f.frmmain().isVisible());
        for (const QString& app : {title, mainProgramExeName()}) {
            EXPECT_EQ(store.traffic(app).reads, 1) << app.toStdString();
            EXPECT_EQ(store.traffic(app).writes, 0) << app.toStdString();
        }

        f.frmmain().xpbs25_Click();
        for (const QString& app : {title, mainProgramExeName()}) {
            EXPECT_EQ(store.traffic(app).reads, 1) << app.toStdString();
            EXPECT_LE(store.traffic(app).writes, 1) << app.toStdString();
        }
        EXPECT_FALSE(store.flushPending()) << "the exit wrote what was waiting";

        // Every key of no use is still there; the places the windows stored
        // are what a next start reads.
        QFile file(placesPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        EXPECT_EQ(after.count("\nKey of no use "), places.count("\nKey of no use "));
        EXPECT_LE(after.size(), IniSettingsStore::kMaxFileBytes);
        IniSettingsStore next(t.settingsFolder());
        for (const char* section : {"Settings17", "Settings26"})
            EXPECT_EQ(next.GetSetting(title, section, "Mainleft", "none"),
                      store.GetSetting(title, section, "Mainleft", "other"))
                << section;
    }
}

} // namespace
