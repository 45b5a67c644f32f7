// The remote's remote.tmp, read as the remote loads. Whatever it holds, the remote loads without a word,
// starts from the default slideshow with its minutes box at 20, and writes its own state again at unload.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "media/frmremote2.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

Forms forms() {
    Forms f(testProgram().program());
    f.frmmain();
    return f;
}

QByteArray unloadRemote() {
    unloadNow(forms().frmremote2());
    QFile file(testProgram().folder() + QStringLiteral("/remote.tmp"));
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "remote.tmp is written");
    return file.readAll();
}

} // namespace

void writeSeeds(Seeds& seeds) {
    forms().frmremote2();
    seeds.add(QStringLiteral("remote.tmp"), unloadRemote());
    seeds.add(QStringLiteral("short.tmp"), "\"only one\"\r\n");
}

void fuzzOne(const QByteArray& data) {
    unloadNow(forms().frmremote2());
    const std::size_t messages = testProgram().dialogs().calls().size();
    writeInput(QStringLiteral("remote.tmp"), data);
    frmremote2& remote = forms().frmremote2();
    FUZZ_CHECK(testProgram().dialogs().calls().size() == messages, QStringLiteral("the load said something"));
    FUZZ_CHECK(remote.Dir1.Path() == testProgram().folder() + QStringLiteral("/visual/slideshow/default"));
    FUZZ_CHECK(remote.File3.Path() == remote.Dir1.Path());
    FUZZ_CHECK(remote.Text1.Text() == QStringLiteral("20"));
    const QByteArray written = unloadRemote();
    FUZZ_CHECK(written.startsWith("\"") && written.endsWith("\"20\"\r\n"), QString::fromUtf8(written));
}

} // namespace ovalis::fuzz
