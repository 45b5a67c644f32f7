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

} // namespace ovalis::testing
