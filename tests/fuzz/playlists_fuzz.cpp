// The MP3 player's playlists: playlist files (.plf) and mp3.tmp, the list
// kept from one run to the next, both a path per line. Whatever a file
// holds, the two lists stay paired (each path, never empty, with its display name), a
// list saved loads back to the same paths, and mp3.tmp gives the window the
// same list as a playlist file of the same bytes.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "media/frmList.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

frmList& window() {
    Forms forms(testProgram().program());
    forms.frmmain();
    return forms.frmList();
}

QStringList paths(const frmList& w) {
    QStringList out;
    for (int i = 0; i < w.List2.ListCount(); ++i)
        out << w.List2.List(i);
    return out;
}

void checkPaired(const frmList& w) {
    FUZZ_CHECK(w.list1.ListCount() == w.List2.ListCount(), QStringLiteral("the two lists differ in length"));
    for (int i = 0; i < w.List2.ListCount(); ++i) {
        FUZZ_CHECK(!w.List2.List(i).isEmpty(), QStringLiteral("entry %1 is empty").arg(i));
        FUZZ_CHECK(w.list1.List(i) == frmList::displayName(w.List2.List(i)),
                   QStringLiteral("entry %1 shows another name").arg(i));
    }
}

// Loads a playlist file in place of what the window lists.
void loadPlaylist(const QString& path) {
    frmList& w = window();
    w.remtwo_Click();
    test::ScriptedDialogs& dialogs = testProgram().dialogs();
    dialogs.clearCalls();
    dialogs.answerFileDialog(path);
    w.command7_Click();
    FUZZ_CHECK(dialogs.calls().size() == 1, QStringLiteral("an existing playlist file was refused"));
}

QByteArray savePlaylist() {
    const QString path = testProgram().folder() + QStringLiteral("/config/mp3playlists/saved.plf");
    QFile::remove(path);
    testProgram().dialogs().answerFileDialog(path);
    window().command8_Click();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the playlist is saved", path);
    return file.readAll();
}

} // namespace

void writeSeeds(Seeds& seeds) {
    frmList& w = window();
    w.remtwo_Click();
    seeds.add(QStringLiteral("empty.plf"), savePlaylist());
    for (const char* path :
         {"C:\\Music\\My.Song.mp3", "/music/Live, at home.mp3", "/music/\"Qu\u00e9\".mp3", ""}) {
        w.List2.AddItem(QString::fromUtf8(path));
        w.list1.AddItem(frmList::displayName(QString::fromUtf8(path)));
    }
    seeds.add(QStringLiteral("songs.plf"), savePlaylist());
}

void fuzzOne(const QByteArray& data) {
    loadPlaylist(writeInput(QStringLiteral("config/mp3playlists/input.plf"), data));
    checkPaired(window());
    const QStringList loaded = paths(window());
    const QByteArray saved = savePlaylist();
    loadPlaylist(testProgram().folder() + QStringLiteral("/config/mp3playlists/saved.plf"));
    FUZZ_CHECK(paths(window()) == loaded, QStringLiteral("a saved playlist loads back differently"));
    FUZZ_CHECK(savePlaylist() == saved, QStringLiteral("a playlist saves differently again"));

    // mp3.tmp: the window unloads (writing its list), the file is replaced,
    // and the window loads it as the next run would.
    unloadNow(window());
    writeInput(QStringLiteral("mp3.tmp"), data);
    checkPaired(window());
    FUZZ_CHECK(paths(window()) == loaded, QStringLiteral("mp3.tmp reads otherwise than a playlist file"));
}

} // namespace ovalis::fuzz
