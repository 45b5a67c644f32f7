#pragma once
// The scheduler on a started main window under the settable clock, with
// scenarios in the layout the files on users' disks have.
#include "app/scenariofixture.h"
#include "scheduler/Timers.h"

#include <QDateTime>
#include <QDir>

namespace ovalis::test {

struct SchedulerTest : ScenarioTest {
    Timers& timers = f.Timers();

    void SetUp() override {
        for (const char* name : {"A", "B", "C", "Dawn", "Two"})
            writeScenario(QString::fromLatin1(name));
    }

    // Sets the clock to `time` on the test's day.
    void at(const QTime& time) { t.clock().setNow(QDateTime(QDate(2026, 3, 10), time)); }
    // One tick of the time-of-day check at `time`.
    void tickAt(const QTime& time) {
        at(time);
        timers.Timer1_Timer();
    }
    // A scenario whose first part is damaged: each load of it says so once,
    // so the messages count its loads.
    void writeCountedScenario(const QString& name) {
        writeScenario(name);
        t.writeFile(rel(name + QStringLiteral("1.scs")), "\"damaged\"\r\n");
    }
    // A time-of-day row set as the user would: enabled, a time typed, a scenario picked.
    void setRow(int row, const QString& time, const QString& scenario) {
        timers.rowCheck(row).setValue(1);
        timers.timeBox(row).setText(time);
        timers.ScheduledScenarioName[std::size_t(row)] = scenario;
    }
    QString scenarioShown() { return main.LCD1.rowText(3); }
    QString statusShown() { return main.LCD1.rowText(4); }

    // The playlist, by a saved list of names (which selects no entry).
    void loadPlaylist(const QByteArray& lines) {
        const QString path =
            t.writeFile(QStringLiteral("config/scheduler/scenarioplaylists/list.scp"), lines);
        t.dialogs().answerFileDialog(path);
        timers.xpbs8_Click();
    }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < timers.list1.ListCount(); ++i)
            out << timers.list1.List(i);
        return out;
    }
    QStringList paths() const {
        QStringList out;
        for (int i = 0; i < timers.List2.ListCount(); ++i)
            out << timers.List2.List(i);
        return out;
    }
    // Minute ticks until the next change.
    void minutes(int count) {
        for (int i = 0; i < count; ++i)
            timers.Timerinterval_Timer();
    }
};

} // namespace ovalis::test
