// A scenario's main part (N6.scs: the main window's mixer sliders, notes and
// picture names), loaded through the scenario load with every other part as
// the program saved it. The load reads each part on the pool, where its walk
// reached it, and the windows parse those bytes as read ahead for them: the
// fuzzed bytes go the whole way a user's file goes. A part that cannot be read
// changes none of the main window's values; one that is read shows all of its
// texts.
#include "fuzzing.h"

#include <QPlainTextEdit>

#include "app/forms.h"
#include "app/frmmain.h"
#include "platform/disk/answerpatience.h"
#include "platform/errors.h"
#include "platform/records.h"

#include <QFile>
#include <QPlainTextEdit>

namespace ovalis::fuzz {

namespace {

const QString kName = QStringLiteral("Fuzz");

frmmain& window() {
    return Forms(testProgram().program()).frmmain();
}

QString partFile(int part) {
    return testProgram().folder() + QStringLiteral("/config/scenarios/%1%2.scs").arg(kName).arg(part);
}

// The scenario as the program saves it, once.
void saveScenario() {
    static const bool saved = [] {
        // The parts' reads are waited for inside the load, however slow a
        // sanitizer makes them: a load left to finish late would be checked
        // against the next input.
        setAnswerPatience(std::chrono::seconds(30));
        frmmain& w = window();
        w.Text1.setText(QStringLiteral("Evening, \"quiet\""));
        w.Text3.setText(QStringLiteral("owls"));
        w.Text7.setText(QStringLiteral("seven"));
        w.Label23.setCaption(QStringLiteral("default"));
        testProgram().dialogs().answerInputBox(kName);
        w.chameleonButton3_Click();
        if (!QFile::exists(partFile(6))) fail(__FILE__, __LINE__, "the scenario is saved");
        return true;
    }();
    (void)saved;
}

QStringList shownTexts() {
    frmmain& w = window();
    // (The panoramic picture's caption is left out: an empty one shows the
    // default picture's name.)
    return {w.Text1.Text(), w.Text3.Text(), w.Text4.Text(), w.Text7.Text(), w.Label23.Caption()};
}

} // namespace

void writeSeeds(Seeds& seeds) {
    saveScenario();
    seeds.addFile(QStringLiteral("part6"), partFile(6));
}

void fuzzOne(const QByteArray& data) {
    saveScenario();
    QFile::remove(partFile(6));
    writeInput(QStringLiteral("config/scenarios/") + kName + QStringLiteral("6.scs"), data);

    // What the part says, read with the record reader (fuzzed on its own).
    QList<RecordField> fields;
    try {
        fields = RecordReader::fromBytes(data).read(12);
        (void)fields[0].toInt32();
        (void)fields[1].toInt32();
        (void)fields[2].toInt32();
        (void)fields[3].toInt16();
    } catch (const Error&) {
        fields.clear();
    }

    const QStringList before = shownTexts();
    window().doload(kName);
    const QStringList after = shownTexts();
    if (fields.isEmpty()) {
        FUZZ_CHECK(after == before, QStringLiteral("a part that cannot be read changed the main window"));
        return;
    }
    const auto text = [&fields](int n) { return fields[n - 1].toString(); };
    // A multi-line box keeps its text as its editor has it, which makes one
    // line break of a CR LF: the note shows the same lines either way.
    const auto shownIn = [](const TextBox& box, const QString& value) {
        if (!box.MultiLine()) return value;
        QPlainTextEdit editor;
        editor.setPlainText(value);
        return editor.toPlainText();
    };
    frmmain& w = window();
    const QStringList expected{shownIn(w.Text1, text(5)), shownIn(w.Text3, text(7)), shownIn(w.Text4, text(8)),
                               shownIn(w.Text7, text(12)), text(9)};
    FUZZ_CHECK(after == expected,
               QStringLiteral("shown: %1\nread: %2").arg(after.join(u'|'), expected.join(u'|')));
}

} // namespace ovalis::fuzz
