// Scenario saves killed at random moments. A child process (a fork of this
// test, with the program as it stands) saves over one scenario and saves new
// ones, again and again, until it is killed; the program's start then
// finishes or drops the save that was cut. After every start each scenario
// listed is whole and from one save, and no temporary file is left anywhere
// the programs save.
#include "scenariofixture.h"

#include "app/scenariofiles.h"
#include "appearance/frmDemo.h"
#include "panels/bwaves/frmbackbw.h"
#include "platform/files.h"
#include "platform/fileset.h"

#include <QDir>
#include <QDirIterator>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ovalis;
using ovalis::test::ScenarioTest;

namespace {

// The twelve parts of a scenario as they are on disk ("" for a missing one).
QList<QByteArray> parts(const QString& folder, const QString& name) {
    QList<QByteArray> out;
    for (int part = 1; part <= 12; ++part) {
        QFile file(folder + u'/' + name + QString::number(part) + QStringLiteral(".scs"));
        out << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return out;
}

QStringList leftovers(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isSaveLeftover(it.fileName()) || it.fileName() == FileSetSave::kJournalName) out << path;
    }
    return out;
}

} // namespace

TEST_F(ScenarioTest, AfterAKillAtAnyMomentOfASaveEveryScenarioIsOneSave) {
    const QString folder = t.folder() + QStringLiteral("/config/scenarios");
    // Two states of the program that differ in every part of a scenario.
    writeScenario(QStringLiteral("Src"));
    main.doload(QStringLiteral("Src"));
    const auto state = [&](int s) {
        main.ucSlider1.setValue(50 + s);
        main.ucSlider2.setValue(60 + s);
        main.ucSlider4.setValue(70 + s);
        main.hscroll2.setValue(800 + s);
        main.ucSlider3.setValue(90 + s); // the master, in the random banks' parts
        main.Text7.setText(QStringLiteral("notes %1").arg(s));
        f.frmback().Check[5].setValue(s);
        f.frmback2().Check[5].setValue(s);
        f.frmbackbw().ucSlider[3].setValue(100 + s);
        f.frmDemo().Combo1.setText(QStringLiteral("Scheme %1").arg(s));
    };
    const QString states[] = {QStringLiteral("StateA"), QStringLiteral("StateB")};
    for (int s : {0, 1, 0}) {
        state(s);
        t.dialogs().answerInputBox(s == 0 && QFile::exists(folder + "/StateA.snl") ? QStringLiteral("Night")
                                                                                   : states[s]);
        main.chameleonButton3_Click();
    }
    ASSERT_EQ(prompts().size(), 3u) << "the saves went through without a message";
    const QList<QByteArray> saved[] = {parts(folder, states[0]), parts(folder, states[1])};
    for (int part = 0; part < 12; ++part)
        EXPECT_TRUE(saved[0][part] != saved[1][part]) << "part " << part + 1 << " tells the saves apart";
    ASSERT_EQ(parts(folder, QStringLiteral("Night")), saved[0]);

    const auto everyScenarioIsOneSave = [&] {
        EXPECT_TRUE(leftovers(t.root()).isEmpty()) << leftovers(t.root()).join(u' ').toStdString();
        const QStringList names = ScenarioFiles(folder).names();
        EXPECT_TRUE(names.contains(QStringLiteral("Night")));
        for (const QString& name : names) {
            if (name == QStringLiteral("Src")) continue;
            const QList<QByteArray> found = parts(folder, name);
            EXPECT_TRUE(found == saved[0] || found == saved[1]) << name.toStdString() << " is not one save";
        }
    };

    // Each child saves "Night" over and over in turn from the two states,
    // and each time a new scenario. Every other child is killed a random time
    // after it starts, within its first few saves (a save takes some tens of
    // milliseconds); the others a random time after a save begins to write
    // its journal, while the files are being put in place, the moment that
    // is over soonest.
    std::mt19937 random(46);
    std::uniform_int_distribution<int> delayUs(0, 120000);
    std::uniform_int_distribution<int> journalDelayUs(0, 15000);
    int finished = 0, dropped = 0;
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        const bool atTheJournal = kill % 2 == 1;
        const int next = int(ScenarioFiles(folder).names().size());
        // The child says "s" as it starts and "j" as it writes a journal.
        int says[2];
        ASSERT_EQ(::pipe(says), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setSaveFailureForTesting([&](const QString& path) {
                if (path.endsWith(u'/' + FileSetSave::kJournalName)) (void)!::write(says[1], "j", 1);
                return 0;
            });
            (void)!::write(says[1], "s", 1);
            // "New<n>x": no name is another's with a part number added.
            for (int round = 0;; ++round) {
                state((kill + round) % 2);
                values(t.program()).CurrentScenario = QStringLiteral("Night");
                main.OverwriteFlag = true;
                main.chameleonButton3_Click();
                t.dialogs().answerInputBox(QStringLiteral("New%1x").arg(next + round));
                main.chameleonButton3_Click();
            }
        }
        ::close(says[1]);
        const auto heard = [&](char word) {
            char byte = 0;
            while (::read(says[0], &byte, 1) == 1)
                if (byte == word) return true;
            return false;
        };
        const bool running = heard(atTheJournal ? 'j' : 's');
        if (running) ::usleep(useconds_t(atTheJournal ? journalDelayUs(random) : delayUs(random)));
        ::kill(child, SIGKILL);
        ::close(says[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(running && WIFSIGNALED(status)) << "the child ended on its own";

        // What the kill cut: a set being put in place (a journal), or one
        // still being written (temporary files only).
        const QStringList left = leftovers(t.root());
        const bool journal = left.contains(folder + u'/' + FileSetSave::kJournalName);
        finished += journal;
        dropped += !journal && !left.isEmpty();
        main.finishInterruptedSaves();
        everyScenarioIsOneSave();
    }
    std::printf("of 30 kills, %d cut a set being put in place and %d a set being written\n", finished,
                dropped);

    // A whole start of the program on the same folder finds the same.
    test::TestProgram next(t.root(), mainProgramTitle(), mainProgramExeName());
    frmmain& started = forms(next.program()).frmmain();
    everyScenarioIsOneSave();
    EXPECT_EQ(started.combobox1.ListCount(), ScenarioFiles(folder).names().size());
}

// A start removes what a killed save of the programs left in the folders
// they save in, and nothing else: files of the user's named like unfinished
// downloads stay wherever they are, and so does everything in a folder the
// user fills.
TEST(StartAfterAKill, OnlyTheTemporaryFilesOfCutSavesGo) {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    const QString settings = t.settingsFolder() + u'/';
    const QString program = t.folder() + u'/';
    const QString alarms = program + "config/alarms/";
    const struct {
        QString path;
        bool goes;
    } files[] = {
        {temporaryName(program + "main.tmp", "a1"), true},
        {temporaryName(program + "config/presets/Calm.prs", "b2"), true},
        {temporaryName(program + "config/scheduler/savedschedules/Week.sch", "c3"), true},
        {temporaryName(program + "config/fx/EQ Presets/Flat.eqp", "c4"), true},
        {temporaryName(program + "config/main/random bank 3/Birds.rcf", "c5"), true},
        {temporaryName(settings + "ovalis6.ini", "d4"), true},
        {program + "main.tmp", false},
        {temporaryName(program + "soundbanks/rain.wav", "e5"), false},   // no save writes there
        {temporaryName(alarms + "default.wav", "e6"), false},            // nor there
        {temporaryName(settings + "Sonmiraovalis6.0.ini", "f6"), false}, // a companion writes it now
        {program + "Rain Forest.mp3.part", false},
        {program + "Lesson.2.part", false},
        {program + "config/x.mp3.part", false},
        {program + "config/scenarios/x.2.part", false},
        {alarms + "my alarm.mp3.part", false},
        {alarms + "x.2.part", false},
        {settings + "notes.txt.part", false},
        {settings + "x.2.part", false},
    };
    for (const auto& file : files) {
        QDir().mkpath(QFileInfo(file.path).absolutePath());
        QFile out(file.path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    }
    const int held = ::open(QFile::encodeName(files[9].path).constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    forms(t.program()).frmmain();
    ::close(held);
    for (const auto& file : files)
        EXPECT_NE(QFile::exists(file.path), file.goes) << file.path.toStdString();
}
