// The two lists the program keeps from run to run and the user can grow: the
// MP3 playlist (mp3.tmp) and the scheduler's scenario list
// (Timersettings2.tmp). One found too long at a start is moved aside whole,
// said once, and this run's list is saved in its place; a list at its limit
// loads like any other and takes no more.
#include "mainwindow_fixture.h"
#include "media/Formmp3adddir.h"
#include "media/frmList.h"
#include "media/frmmainmp3.h"
#include "platform/files.h"
#include "scheduler/Timers.h"
#include "scheduler/frmaddscenariodirectory.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ovalis;

namespace {

struct GrowCommand {
    const char* name;
    // The file its file dialog is answered with, in the folder `adds` of what
    // the commands add; none for a command without one.
    const char* chosen;
    std::function<void(Forms&, const QString& adds)> run;
};

struct StateList {
    const char* file;
    const char* ending; // of the files the list takes
    std::function<ListBox&(Forms&)> paths;
    // The window's Load of a saved list file (its file dialog answered first).
    std::function<void(Forms&)> load;
    std::vector<GrowCommand> grow;
};

const StateList kLists[] = {
    {"mp3.tmp",
     ".mp3",
     [](Forms& f) -> ListBox& { return f.frmList().List2; },
     [](Forms& f) { f.frmList().command7_Click(); },
     {{"Load", "one.plf", [](Forms& f, const QString&) { f.frmList().command7_Click(); }},
      {"add a file", nullptr, [](Forms& f, const QString&) { f.frmList().addfilesub_Click(); }},
      {"add a folder", nullptr,
       [](Forms& f, const QString& adds) {
           Formmp3adddir& dialog = f.Formmp3adddir();
           dialog.Dir1.setPath(adds);
           dialog.Command1_Click();
       }}}},
    {"Timersettings2.tmp",
     ".snl",
     [](Forms& f) -> ListBox& { return f.Timers().List2; },
     [](Forms& f) { f.Timers().xpbs8_Click(); },
     {{"+ File", nullptr, [](Forms& f, const QString&) { f.Timers().xpbs3_Click(); }},
      {"+ Dir", nullptr,
       [](Forms& f, const QString& adds) {
           frmaddscenariodirectory& dialog = f.frmaddscenariodirectory();
           dialog.Dir1.setPath(adds);
           dialog.Command1_Click();
       }}}},
};

// `count` entries, one a line, each a file with the list's ending.
QByteArray entries(int count, const char* ending, const char* stem = "/music/") {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += stem + QByteArray::number(i) + ending + "\r\n";
    return bytes;
}

int messages(test::TestProgram& t) {
    int n = 0;
    for (const test::DialogCall& call : t.dialogs().calls())
        n += call.kind == test::DialogCall::Kind::MsgBox;
    return n;
}

} // namespace

TEST(StateLists, OneTooLongIsSetAsideWholeAndThisRunsListIsKept) {
    for (const StateList& list : kLists) {
        SCOPED_TRACE(list.file);
        test::MainWindowFixture run;
        const QString file = QString::fromLatin1(list.file);
        const QByteArray tooLong = entries(int(kMaxLineListEntries) + 1, list.ending);
        run.t.writeFile(file, tooLong);
        // One set aside by an earlier run stays as it is.
        const QString earlier = file + " (too long, set aside)";
        run.t.writeFile(earlier, "an earlier list\r\n");

        run.t.dialogs().answerMsgBox(vbOK);
        Forms f = run.f();
        run.main();
        ASSERT_EQ(messages(run.t), 1);
        const QString said = run.t.dialogs().calls().back().prompt;
        const QString aside = file + " (too long, set aside 2)";
        for (const QString& part : {file + " was not loaded", QStringLiteral("100,000 entries"), aside})
            EXPECT_TRUE(said.contains(part)) << said.toStdString();
        EXPECT_TRUE(run.t.readFile(aside) == tooLong) << "the file moved aside is not the file as it was";
        EXPECT_EQ(run.t.readFile(earlier), "an earlier list\r\n");
        EXPECT_FALSE(QFileInfo::exists(run.t.folder() + u'/' + file));
        EXPECT_EQ(list.paths(f).ListCount(), 0);

        // A list loaded in this run is saved at its exit and back at the next start.
        const QByteArray three = entries(3, list.ending);
        run.t.dialogs().answerFileDialog(run.t.writeFile("lists/three", three));
        list.load(f);
        ASSERT_EQ(list.paths(f).ListCount(), 3);
        run.main().xpbs25_Click();
        EXPECT_EQ(messages(run.t), 1);
        EXPECT_EQ(run.t.readFile(file), three);

        test::TestProgram next(run.t.root(), mainProgramTitle(), mainProgramExeName());
        Forms g(next.program());
        g.frmmain();
        ASSERT_EQ(list.paths(g).ListCount(), 3);
        EXPECT_EQ(list.paths(g).List(2), QStringLiteral("/music/2") + list.ending);
        EXPECT_TRUE(next.dialogs().calls().empty());
    }
}

TEST(StateLists, AListAtItsLimitLoadsAndTakesNoMore) {
    for (const StateList& list : kLists) {
        SCOPED_TRACE(list.file);
        test::MainWindowFixture run;
        const QString file = QString::fromLatin1(list.file);
        const QByteArray full = entries(int(kMaxLineListEntries), list.ending);
        run.t.writeFile(file, full);
        // What the commands would add: a list file of one entry, and a folder with one file of each kind.
        const QString adds = run.t.folder() + QStringLiteral("/adds");
        run.t.writeFile("adds/one.plf", "/more/x.mp3\r\n");
        run.t.writeFile("adds/a.mp3", "");
        run.t.writeFile("adds/a.snl", "a\r\n");

        Forms f = run.f();
        run.main();
        EXPECT_EQ(messages(run.t), 0);
        ASSERT_EQ(list.paths(f).ListCount(), kMaxLineListEntries);

        for (const GrowCommand& command : list.grow) {
            SCOPED_TRACE(command.name);
            const int before = messages(run.t);
            if (command.chosen)
                run.t.dialogs().answerFileDialog(adds + u'/' + QString::fromLatin1(command.chosen));
            run.t.dialogs().answerMsgBox(vbOK);
            command.run(f, adds);
            ASSERT_EQ(messages(run.t), before + 1);
            const QString said = run.t.dialogs().calls().back().prompt;
            EXPECT_TRUE(said.contains(QStringLiteral("100,000 entries"))) << said.toStdString();
            EXPECT_EQ(list.paths(f).ListCount(), kMaxLineListEntries);
            EXPECT_EQ(list.paths(f).List(int(kMaxLineListEntries) - 1),
                      QStringLiteral("/music/%1%2").arg(kMaxLineListEntries - 1).arg(list.ending));
        }

        // Saved at exit as it was read, with no word of any trouble.
        const int before = messages(run.t);
        run.main().xpbs25_Click();
        EXPECT_EQ(messages(run.t), before);
        EXPECT_TRUE(run.t.readFile(file) == full);
    }
}
