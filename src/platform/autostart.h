#pragma once
// Starting with the desktop session: a per-user XDG autostart entry,
// "<folder>/<name>.desktop", whose Exec line starts the program.
#include <QString>

namespace ovalis {

class Autostart {
public:
    explicit Autostart(QString folder) : m_folder(std::move(folder)) {}
    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }

    // Writes (or replaces) the entry `name` starting `program` (a full path).
    // Makes the autostart folder if needed; throws Error on failure, and
    // Error(InvalidCall) for a path with a line break (nothing is written).
    void setRunValue(const QString& name, const QString& program);
    // Removes the entry; nothing happens when there is none.
    void deleteRunValue(const QString& name);
    bool hasRunValue(const QString& name) const;

    // The Exec value for a program path: quoted, with the desktop entry
    // escapes, so spaces and special characters in the folder stay part of
    // the path.
    static QString execLine(const QString& program);

private:
    QString fileFor(const QString& name) const;

    QString m_folder;
};

} // namespace ovalis
