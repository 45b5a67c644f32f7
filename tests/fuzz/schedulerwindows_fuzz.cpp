// What the alarm and the scheduler windows take from their files as they
// load: alarm.tmp, Timersettings.tmp and Timersettings2.tmp (the scenario
// list), and the scenario lists (.scp) the scheduler loads. Whatever a window
// takes it writes at its unload, and that loads again to the same files; a
// list loaded shows as many names as it holds paths, none of them empty.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

Forms forms() {
    Forms f(testProgram().program());
    f.frmmain();
    return f;
}

QByteArray contents(const QString& name) {
    QFile file(testProgram().folder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the window wrote its file", name);
    return file.readAll();
}

// Unloads the window and returns the files it wrote.
template <class Window> QByteArrayList unload(Window& (Forms::*window)(), const QStringList& files) {
    unloadNow((forms().*window)());
    QByteArrayList out;
    for (const QString& name : files)
        out << contents(name);
    return out;
}

// The window loads `data` as each of its files and writes what it took;
// that loads again to the same.
template <class Window>
void checkRoundTrip(Window& (Forms::*window)(), const QStringList& files, const QByteArray& data) {
    unloadNow((forms().*window)());
    for (const QString& name : files)
        writeInput(name, data);
    (forms().*window)();
    const QByteArrayList written = unload(window, files);
    (forms().*window)();
    FUZZ_CHECK(unload(window, files) == written,
               QStringLiteral("%1 loads back differently").arg(files.join(u' ')));
}

const QStringList kAlarmFiles = {QStringLiteral("alarm.tmp")};
const QStringList kTimerFiles = {QStringLiteral("Timersettings.tmp"), QStringLiteral("Timersettings2.tmp")};

void checkScenarioList(const QByteArray& data) {
    Timers& timers = forms().Timers();
    testProgram().dialogs().answerFileDialog(writeInput(QStringLiteral("config/input.scp"), data));
    timers.xpbs8_Click();
    FUZZ_CHECK(timers.list1.ListCount() == timers.List2.ListCount(),
               QStringLiteral("names and paths differ"));
    for (int i = 0; i < timers.List2.ListCount(); ++i)
        FUZZ_CHECK(!timers.List2.List(i).isEmpty(), QStringLiteral("entry %1 is empty").arg(i));
}

} // namespace

void writeSeeds(Seeds& seeds) {
    forms().Alarm();
    seeds.add(QStringLiteral("alarm-first-run.tmp"), unload(&Forms::Alarm, kAlarmFiles).at(0));
    Alarm& alarm = forms().Alarm();
    alarm.Text1.setText(QStringLiteral("07"));
    alarm.Text2.setText(QStringLiteral("45"));
    alarm.Check1.setValue(1);
    seeds.add(QStringLiteral("alarm-set.tmp"), unload(&Forms::Alarm, kAlarmFiles).at(0));

    Timers& timers = forms().Timers();
    timers.nameBox(1).setText(QStringLiteral("Morning \"rain\""));
    timers.timeBox(1).setText(QStringLiteral("07:30"));
    timers.rowCheck(1).setValue(1);
    timers.List2.AddItem(QStringLiteral("/home/user/Night, rain.snl"));
    timers.list1.AddItem(QStringLiteral("Night, rain.snl"));
    const QByteArrayList files = unload(&Forms::Timers, kTimerFiles);
    seeds.add(QStringLiteral("Timersettings.tmp"), files.at(0));
    seeds.add(QStringLiteral("Timersettings2.tmp"), files.at(1));
}

void fuzzOne(const QByteArray& data) {
    checkRoundTrip(&Forms::Alarm, kAlarmFiles, data);
    checkRoundTrip(&Forms::Timers, kTimerFiles, data);
    checkScenarioList(data);
}

} // namespace ovalis::fuzz
