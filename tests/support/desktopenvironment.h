#pragma once
// The environment of a program a test runs as a desktop runs it: nothing a
// desktop session would not set (a home, a configuration folder, a path) and
// Qt's offscreen screen in place of the display. The sanitizers' options go
// along, so a run under them reports as every test does; the startup probe
// keeps the program running once it is up.
#include <QProcessEnvironment>
#include <QString>

namespace ovalis::testing {

inline QProcessEnvironment desktopEnvironment(const QString& home, const QString& configHome) {
    QProcessEnvironment env;
    const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
    for (const QString& name : outside.keys())
        if (name.endsWith(QLatin1String("SAN_OPTIONS"))) env.insert(name, outside.value(name));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OVALIS_STARTUP_PROBE"), QStringLiteral("stay"));
    return env;
}

// For a program that ends with a thread still stuck in the kernel on a share the test keeps dead: the
// sanitizer's leak check at its end stops every thread first, and one waiting on the share never stops, so
// that check is left out; every other check of the sanitizers stays.
inline void withoutLeakCheckAtEnd(QProcessEnvironment& env) {
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
}

} // namespace ovalis::testing
