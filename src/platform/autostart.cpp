#include "platform/autostart.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ovalis {

QString Autostart::defaultFolder() {
    return configHome() + QStringLiteral("/autostart");
}

QString Autostart::fileFor(const QString& name) const {
    return m_folder + u'/' + flatFileName(name) + QStringLiteral(".desktop");
}

QString Autostart::execLine(const QString& program) {
    // Inside the quotes ", `, $ and \ take a backslash; then the string
    // escapes of the entry file double every backslash; % is doubled for
    // the field codes.
    QString quoted;
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

void Autostart::setRunValue(const QString& name, const QString& program) {
    // A line break would end the Exec line inside the path and start a line
    // of the entry's own: the rest of the path would become a key of the
    // entry (another Exec, say). No real program path holds one.
    if (program.contains(u'\n') || program.contains(u'\r') || program.isEmpty())
        throw Error(ErrorCode::InvalidCall,
                    QStringLiteral("The program path cannot start with the session: \"%1\"").arg(program));
    if (!QDir().mkpath(m_folder))
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not create %1").arg(m_folder));
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
            .arg(QString(name).replace(u'\n', u' '), execLine(program));
    saveFile(fileFor(name), encodeText(entry));
}

void Autostart::deleteRunValue(const QString& name) {
    QFile::remove(fileFor(name));
}

bool Autostart::hasRunValue(const QString& name) const {
    return QFileInfo(fileFor(name)).isFile();
}

} // namespace ovalis
