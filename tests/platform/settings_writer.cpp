// Another program on a shared settings folder, for the tests of the settings store: the production store in
// a process of its own.
//
//   settings_writer FOLDER FIRST LAST ROUNDS
//     Sets keys FIRST to LAST of "HotKeys" to "<key>:<round>" in each round, 1 to ROUNDS, with the timer's
//     write after each round and the end of the run's write after the last; after each write it reads its
//     keys back. Prints "stale <n>": how often a key of its own read back other than it had last set (another
//     program's save put an older file in place). Exits 1 when a save failed.
//   settings_writer --hold FOLDER APP
//     Takes the lock of APP's settings file as a save does, prints "held", and keeps it (at most a minute)
//     until it is killed: a program that dies in the middle of a save.
#include "platform/settings.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QThread>

#include <cstdio>

using namespace ovalis;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == "--hold") {
        QLockFile lock(args[1] + '/' + args[2] + ".ini.lock");
        if (!lock.tryLock(1000)) return 2;
        std::puts("held");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    if (args.size() != 4) {
        std::fputs("usage: settings_writer FOLDER FIRST LAST ROUNDS | --hold FOLDER APP\n", stderr);
        return 2;
    }
    const QString hotKeys = QStringLiteral("HotKeys");
    const int first = args[1].toInt(), last = args[2].toInt(), rounds = args[3].toInt();
    IniSettingsStore store(args[0]);
    bool failed = false;
    store.setSaveFailureHandler([&](const QString& reason) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        failed = true;
    });
    int stale = 0;
    for (int round = 1; round <= rounds; ++round) {
        const auto value = [&](int key) { return QStringLiteral("%1:%2").arg(key).arg(round); };
        for (int key = first; key <= last; ++key)
            store.SaveSetting(hotKeys, QString(), QString::number(key), value(key));
        if (round < rounds)
            store.flushIfFree();
        else
            store.flush();
        for (int key = first; key <= last; ++key)
            if (store.GetSetting(hotKeys, QString(), QString::number(key)) != value(key)) ++stale;
    }
    std::printf("stale %d\n", stale);
    return failed ? 1 : 0;
}
