#pragma once
// The per-user settings store (the original's GetSetting/SaveSetting): values
// by application name, section and key. Sections and keys are compared without
// regard to case: the windows write "Mainleft" and read "MainLeft". The
// section may be empty: the keyboard shortcuts are values directly under their
// application name ("HotKeys"), with no section.
#include <QHash>
#include <QString>

#include <functional>

namespace ovalis {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or `defaultValue` when there is none.
    virtual QString GetSetting(const QString& appName, const QString& section, const QString& key,
                               const QString& defaultValue = QString()) = 0;
    // Throws Error(PathAccess) when the value could not be stored.
    virtual void SaveSetting(const QString& appName, const QString& section, const QString& key,
                             const QString& value) = 0;
    // Removes one key, or the whole section when `key` is empty.
    virtual void DeleteSetting(const QString& appName, const QString& section,
                               const QString& key = QString()) = 0;

    // Told once for each file of settings the store could not read, with why
    // (the reason names the file). The program shows it to the user.
    using RefusalHandler = std::function<void(const QString& reason)>;
    void setRefusalHandler(RefusalHandler handler) { m_onRefusal = std::move(handler); }

protected:
    void tellRefusal(const QString& reason) {
        if (m_onRefusal) m_onRefusal(reason);
    }

private:
    RefusalHandler m_onRefusal;
};

// One INI file per application name in a folder: "<folder>/<appName>.ini".
// Every call reads the file afresh, so the main program and the companions can
// share the folder; every change is saved by rename.
class IniSettingsStore : public SettingsStore {
public:
    // The program keeps window places, options and keys here: a few
    // kilobytes. A larger file is damaged and refused unread; a save that
    // would make it larger is refused.
    //
    // A file that is there but cannot be read (too large, a folder, no
    // permission) is left as it is for the rest of the run: the refusal
    // handler hears of it once, its values read as the defaults, and what is
    // saved into it is kept in memory instead, so the program runs on (the
    // flag of the passed system check among them) without writing over what
    // the user may still want from the file.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit IniSettingsStore(QString folder);
    // $XDG_CONFIG_HOME/ovalis6, or ~/.config/ovalis6 when it is not set.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }

    QString GetSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& defaultValue = QString()) override;
    void SaveSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value) override;
    void DeleteSetting(const QString& appName, const QString& section,
                       const QString& key = QString()) override;

private:
    QString fileFor(const QString& appName) const;
    // The text of `file`: from the disk, or held in memory once it was refused.
    QString readText(const QString& file);
    void writeText(const QString& file, const QString& text);

    QString m_folder;
    // The files refused this run, with the text that stands in for each.
    QHash<QString, QString> m_held;
};

} // namespace ovalis
