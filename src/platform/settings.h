#pragma once
// The per-user settings store (GetSetting/SaveSetting): values
// by application name, section and key. Sections and keys are compared without
// regard to case: the windows write "Mainleft" and read "MainLeft". The
// section may be empty: the keyboard shortcuts are values directly under their
// application name ("HotKeys"), with no section.
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace ovalis {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or `defaultValue` when there is none.
    virtual QString GetSetting(const QString& appName, const QString& section, const QString& key,
                               const QString& defaultValue = QString()) = 0;
    // Throws Error(InvalidCall) for a name the file cannot hold. A value that
    // is kept but cannot reach the disk (a read-only folder, a full disk, a
    // file that would grow past what the store reads) is not an error of this
    // call: it is kept for the run, and the save-failure handler hears of it.
    virtual void SaveSetting(const QString& appName, const QString& section, const QString& key,
                             const QString& value) = 0;
    // Removes one key, or the whole section when `key` is empty.
    virtual void DeleteSetting(const QString& appName, const QString& section,
                               const QString& key = QString()) = 0;
    // Writes now whatever was changed and is not on the disk yet (the end of
    // a run). What cannot be written goes to the save-failure handler.
    virtual void flush() {}

    using RefusalHandler = std::function<void(const QString& reason)>;
    // Told once for each file of settings the store could not read, with why
    // (the reason names the file). The program shows it to the user.
    void setRefusalHandler(RefusalHandler handler) { m_onRefusal = std::move(handler); }
    // Told once a run, the first time settings cannot be saved (a read-only
    // folder, a full disk, a damaged file), with why (the reason names the
    // file). The run goes on with the values kept in memory.
    void setSaveFailureHandler(RefusalHandler handler) { m_onSaveFailure = std::move(handler); }

protected:
    void tellRefusal(const QString& reason) {
        if (m_onRefusal) m_onRefusal(reason);
    }
    void tellSaveFailure(const QString& reason) {
        if (m_toldSaveFailure) return;
        m_toldSaveFailure = true;
        if (m_onSaveFailure) m_onSaveFailure(reason);
    }

private:
    RefusalHandler m_onRefusal;
    RefusalHandler m_onSaveFailure;
    bool m_toldSaveFailure = false;
};

// One INI file per application name in a folder: "<folder>/<appName>.ini".
//
// Each file is read once, at its first use, and held in memory; reads are
// answered from there. Changes are written back together: at most once every
// kFlushDelayMs (a single-shot timer on the UI thread, started by the first
// change after a write) and at the end of the run (flush()), each file
// replaced whole by rename. A file may be shared with another program (a
// second instance, the user's editor): one changed on disk since it was read
// is read again before a value is answered or the file written, and only the
// changes of this run are laid over what it now holds.
//
// Two programs writing one file hold its lock file ("<file>.lock", a
// LockFile, laid out as the desktop's own settings libraries lay theirs out)
// across the re-read, the merge and the rename, so that neither renames in a
// file built before the other's last save. Readers take no lock: a file is
// only ever replaced whole. The timer's write waits for the lock no longer
// than kTickLockWaitMs, so the window never stalls on another program; a file
// held longer keeps its changes for the next tick. The end of the run waits
// up to kExitLockWaitMs, and a file still held then is a save that failed,
// said as one. A lock left by a program that ended without letting go
// (killed) is taken over at once (its process is gone), and one of another
// machine after kStaleLockMs. Something other than a file at the lock's name
// (a named pipe, a device, a folder, a link to one) is never opened or read:
// the save fails at once, saying what stands there, and the file keeps what
// it held. A folder where no lock file can be made (read-only) is written as
// it would be without one: the save says why it cannot be.
//
// Lines the store does not change are written back byte for byte as they
// were read (comments, damage, text in another encoding, line ends), so a
// write never costs the file anything it held, nor grows it by more than the
// values changed.
class IniSettingsStore : public SettingsStore {
public:
    // The program keeps window places, options and keys here: a few
    // kilobytes. A larger file is damaged and refused unread; a value that
    // would make a file larger is held in memory for the run instead (the
    // save-failure handler hears of it, as of a write that fails), so the
    // store never writes a file it would not read, and the program never
    // stops on it (the flag of the passed system check among them).
    //
    // A file that is there but cannot be read (too large, a folder, no
    // permission) is left as it is for the rest of the run: the refusal
    // handler hears of it once, its values read as the defaults, and what is
    // saved into it is kept in memory instead, so the program runs on (the
    // flag of the passed system check among them) without writing over what
    // the user may still want from the file. A file that holds a zero byte
    // (no text does; the store escapes one in a value) is read, but is
    // damaged: it is never written, and the save-failure handler hears why.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // The longest a change waits for the disk, unless another program holds
    // the file.
    static constexpr int kFlushDelayMs = 2000;
    // Another program holds the lock for a re-read and a rename of a few
    // kilobytes: milliseconds. The timer's tick waits a few frames at most;
    // the end of the run, with nothing after it to try again, a while longer.
    static constexpr int kTickLockWaitMs = 50;
    static constexpr int kExitLockWaitMs = 3000;
    // A lock whose holder cannot be asked (another machine, on a shared home
    // folder) counts as left behind after this long: QLockFile's default, far
    // past any save's time.
    static constexpr int kStaleLockMs = 30000;

    explicit IniSettingsStore(QString folder);
    // Writes what is still waiting, telling no one.
    ~IniSettingsStore() override;
    IniSettingsStore(const IniSettingsStore&) = delete;
    IniSettingsStore& operator=(const IniSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/ovalis6, or ~/.config/ovalis6 when it is not set.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }

    QString GetSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& defaultValue = QString()) override;
    void SaveSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value) override;
    void DeleteSetting(const QString& appName, const QString& section,
                       const QString& key = QString()) override;
    void flush() override;
    // What the timer does: writes what is waiting, but leaves a file that
    // another program holds longer than kTickLockWaitMs for the next tick.
    void flushIfFree();

    // A change is waiting for the timer.
    bool flushPending() const;
    // How often the file of `appName` was read from the disk and written to
    // it by this store.
    struct Traffic {
        int reads = 0;
        int writes = 0;
    };
    Traffic traffic(const QString& appName) const;

private:
    struct File;
    File& fileOf(const QString& appName);
    // Reads the file when it was not read yet or has changed on the disk.
    void refresh(File& file);
    // The same, handing back what is to be told instead of telling it.
    struct ToBeTold {
        QString refusal, saveFailure;
    };
    ToBeTold reread(File& file);
    void tell(const ToBeTold& told);
    // Starts the timer, unless it runs: a change waits at most kFlushDelayMs.
    void scheduleWrite();
    // Writes every file with changes, each under its lock, waiting for the
    // lock up to `lockWaitMs`. A file that stays locked is said as a failed
    // save when `atEnd`, else left for the next tick.
    void writeChanges(int lockWaitMs, bool atEnd);
    void write(File& file);

    QString m_folder;
    // By the file's name without regard to case: "Recorder" and "recorder"
    // are one file, as they are on the disk.
    std::map<QString, std::unique_ptr<File>> m_files;
    std::unique_ptr<QTimer> m_timer;
    bool m_flushing = false;
};

} // namespace ovalis
