// Preset lists (.pst): the fourteen preset captions of the main window. A
// list that cannot be read changes no caption; one that is read shows its
// captions, and saving them gives a list that loads the same again.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

frmmain& window() {
    return Forms(testProgram().program()).frmmain();
}

QStringList captions() {
    QStringList out;
    for (const CarrierLabel& label : window().Label300)
        out << label.Caption();
    return out;
}

QByteArray saveList() {
    const QString path = testProgram().folder() + QStringLiteral("/config/presets/saved.pst");
    QFile::remove(path);
    testProgram().dialogs().answerFileDialog(path);
    window().chameleonButton14_Click();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the list is saved", path);
    return file.readAll();
}

// Loads a list; true when it was refused.
bool loadList(const QByteArray& data) {
    test::ScriptedDialogs& dialogs = testProgram().dialogs();
    dialogs.answerFileDialog(writeInput(QStringLiteral("config/presets/input.pst"), data));
    dialogs.clearCalls();
    window().chameleonButton24_Click();
    return dialogs.calls().size() > 1; // the open dialog, then the message
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("unassigned"), saveList());
    for (std::size_t i = 0; i < window().Label300.size(); i += 3)
        window().Label300[i].setCaption(QStringLiteral("Scenario \"%1\", é").arg(i));
    seeds.add(QStringLiteral("assigned"), saveList());
}

void fuzzOne(const QByteArray& data) {
    const QStringList before = captions();
    if (loadList(data)) {
        FUZZ_CHECK(captions() == before, QStringLiteral("a refused list changed the presets"));
        return;
    }
    const QStringList loaded = captions();
    FUZZ_CHECK(!loadList(saveList()), QStringLiteral("a saved list is refused"));
    FUZZ_CHECK(captions() == loaded, QStringLiteral("a saved list loads back differently"));
}

} // namespace ovalis::fuzz
