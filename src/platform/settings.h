#pragma once
// The per-user settings store (the original's GetSetting/SaveSetting): values
// by application name, section and key. Sections and keys are compared without
// regard to case: the windows write "Mainleft" and read "MainLeft". The
// section may be empty: the keyboard shortcuts are values directly under their
// application name ("HotKeys"), with no section.
#include <QString>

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
};

// One INI file per application name in a folder: "<folder>/<appName>.ini".
// Every call reads the file afresh, so the main program and the companions can
// share the folder; every change is saved by rename.
class IniSettingsStore : public SettingsStore {
public:
    // The program keeps window places, options and keys here: a few
    // kilobytes. A larger file is damaged and refused unread (its values
    // read as the defaults, and a save into it fails, leaving it as it is);
    // a save that would make it larger is refused.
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

    QString m_folder;
};

} // namespace ovalis
