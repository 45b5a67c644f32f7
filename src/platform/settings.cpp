#include "platform/settings.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/paths.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <vector>

namespace ovalis {

namespace {

// ---- What a file holds -----------------------------------------------------

// One line of the file, exactly as read or as made, with its line end (the
// last line may have none).
struct Line {
    QByteArray raw;
};
using Lines = std::list<Line>;

struct Entry {
    QString value;                      // of the first line: the one that counts
    std::vector<Lines::iterator> lines; // every line of the key in its section
};

// A section is made of blocks: the lines after each of its headers (a header
// met again, in any case, goes on with the section it named first). New keys
// go at the end of its first block; the section without a name has the lines
// before the first header as its first block.
struct Section {
    std::vector<Lines::iterator> headers;
    QHash<QString, Entry> keys; // by the key without regard to case
    bool hasBlock = false;      // a block that new keys go to
    bool atFront = false;       // that block has no line yet, and starts the file
    Lines::iterator insertAfter;
};

struct Model {
    Lines lines;
    std::map<QString, Section> sections; // by the name without regard to case
    qint64 bytes = 0;
    QByteArray eol = "\n"; // the line end of new lines: the file's own
};

QString fold(const QString& name) {
    return name.toCaseFolded();
}

// Values may hold any text; line breaks, backslashes and zero characters are
// escaped so that a value stays on its line and the file stays text.
QString escape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == QChar(0))
            out += QStringLiteral("\\0");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n == u'0' ? QChar(0) : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The line end `raw` has: CR LF, LF, a lone CR (read as no part of the text)
// or none.
QByteArray endingOf(const QByteArray& raw) {
    if (raw.endsWith("\r\n")) return QByteArrayLiteral("\r\n");
    if (raw.endsWith('\n')) return QByteArrayLiteral("\n");
    if (raw.endsWith('\r')) return QByteArrayLiteral("\r");
    return {};
}

// What a line needs so that another may follow it, reading as it did: none
// when it ends; after a lone CR (which its text leaves out) the LF that
// makes it CR LF; else the file's line end.
QByteArray endingWanted(const QByteArray& raw, const QByteArray& eol) {
    if (raw.endsWith('\n')) return {};
    if (raw.endsWith('\r')) return QByteArrayLiteral("\n");
    return eol;
}

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// The text of a line: without its line end, decoded. A byte-order mark counts
// only at the start of the file.
QString textOf(const QByteArray& raw, bool first) {
    QByteArrayView bytes(raw);
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (!first && bytes.startsWith(kByteOrderMark)) // (decodeText would drop it)
        return decodeText(' ' + bytes.toByteArray()).sliced(1);
    return decodeText(bytes.toByteArray());
}

bool isHeader(const QString& text) {
    return text.startsWith(u'[') && text.endsWith(u']') && text.size() >= 2;
}

// Values before the first header belong to the section without a name. Of a
// key met twice in a section the first value counts: the file then reads the
// same before and after any save. Lines that are neither headers nor keys
// (comments, damage) are kept, and skipped.
std::unique_ptr<Model> parse(const QByteArray& bytes) {
    auto model = std::make_unique<Model>();
    Section* current = &model->sections[QString()];
    current->hasBlock = true;
    current->atFront = true;
    bool firstBlock = true;
    bool eolKnown = false;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype newline = bytes.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        const bool first = pos == 0;
        const auto it = model->lines.insert(model->lines.end(), Line{bytes.mid(pos, end - pos)});
        pos = end;
        const QByteArray& raw = it->raw;
        model->bytes += raw.size();
        if (!eolKnown && raw.endsWith('\n')) {
            model->eol = endingOf(raw);
            eolKnown = true;
        }
        const QString text = textOf(raw, first);
        if (isHeader(text)) {
            current = &model->sections[fold(text.mid(1, text.size() - 2))];
            current->headers.push_back(it);
            firstBlock = !current->hasBlock;
            if (firstBlock) {
                current->hasBlock = true;
                current->insertAfter = it;
            }
            continue;
        }
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0) continue;
        Entry& entry = current->keys[fold(text.left(eq))];
        if (entry.lines.empty()) entry.value = unescape(text.mid(eq + 1));
        entry.lines.push_back(it);
        if (firstBlock) {
            current->insertAfter = it;
            current->atFront = false;
        }
    }
    return model;
}

QByteArray contentsOf(const Model& model) {
    QByteArray out;
    out.reserve(qsizetype(model.bytes));
    for (const Line& line : model.lines)
        out += line.raw;
    return out;
}

// ---- Changes -----------------------------------------------------------------

struct Change {
    enum Kind { Set, RemoveKey, RemoveSection } kind;
    QString section, key, value;
};

Error tooLarge(const QString& file) {
    return Error(ErrorCode::PathAccess,
                 QStringLiteral("Could not write %1: the settings would be larger than %2 KB")
                     .arg(file)
                     .arg(IniSettingsStore::kMaxFileBytes / 1024));
}

void erase(Model& model, Section& section, Lines::iterator line) {
    if (section.hasBlock && !section.atFront && section.insertAfter == line) {
        if (line == model.lines.begin())
            section.atFront = true;
        else
            section.insertAfter = std::prev(line);
    }
    model.bytes -= line->raw.size();
    model.lines.erase(line);
}

// Returns false when the file already holds the value. Throws, changing
// nothing, when the file would pass the limit.
bool set(Model& model, const QString& file, const QString& sectionName, const QString& key,
         const QString& value) {
    Section& section = model.sections[fold(sectionName)];
    const QByteArray escaped = encodeText(escape(value));
    if (auto found = section.keys.find(fold(key)); found != section.keys.end()) {
        if (found->value == value) return false;
        Line& line = *found->lines.front();
        const QByteArray made = line.raw.left(line.raw.indexOf('=') + 1) + escaped + endingOf(line.raw);
        if (model.bytes - line.raw.size() + made.size() > IniSettingsStore::kMaxFileBytes)
            throw tooLarge(file);
        model.bytes += made.size() - line.raw.size();
        line.raw = made;
        found->value = value;
        return true;
    }

    QByteArray made = encodeText(key) + '=' + escaped + model.eol;
    qint64 grows = made.size();
    const auto check = [&] {
        if (model.bytes + grows > IniSettingsStore::kMaxFileBytes) throw tooLarge(file);
    };
    Lines::iterator at;
    if (section.hasBlock && section.atFront) {
        check();
        at = model.lines.begin();
        if (at != model.lines.end() && at->raw.startsWith(kByteOrderMark)) {
            // The mark stays at the start of the file.
            at->raw.remove(0, kByteOrderMark.size());
            made.prepend(kByteOrderMark);
        }
    } else if (section.hasBlock) {
        // The line the new one follows must end first (the last line of a
        // file may not).
        Line& after = *section.insertAfter;
        const QByteArray ending = endingWanted(after.raw, model.eol);
        grows += ending.size();
        check();
        after.raw += ending;
        at = std::next(section.insertAfter);
    } else {
        // A new block at the end: its header, the line, and an empty line
        // that sets it apart from what may follow.
        const QByteArray header = '[' + encodeText(sectionName) + ']' + model.eol;
        const QByteArray ending =
            model.lines.empty() ? QByteArray() : endingWanted(model.lines.back().raw, model.eol);
        grows += header.size() + model.eol.size() + ending.size();
        check();
        if (!model.lines.empty()) model.lines.back().raw += ending;
        section.headers.push_back(model.lines.insert(model.lines.end(), Line{header}));
        at = model.lines.insert(model.lines.end(), Line{model.eol});
        section.hasBlock = true;
    }
    model.bytes += grows;
    const auto it = model.lines.insert(at, Line{made});
    section.insertAfter = it;
    section.atFront = false;
    section.keys[fold(key)] = Entry{value, {it}};
    return true;
}

bool removeKey(Model& model, const QString& sectionName, const QString& key) {
    const auto section = model.sections.find(fold(sectionName));
    if (section == model.sections.end()) return false;
    const auto found = section->second.keys.find(fold(key));
    if (found == section->second.keys.end()) return false;
    for (Lines::iterator line : found->lines)
        erase(model, section->second, line);
    section->second.keys.erase(found);
    return true;
}

bool removeSection(Model& model, const QString& sectionName) {
    const auto found = model.sections.find(fold(sectionName));
    if (found == model.sections.end()) return false;
    Section& section = found->second;
    bool changed = false;
    for (Entry& entry : section.keys)
        for (Lines::iterator line : entry.lines) {
            erase(model, section, line);
            changed = true;
        }
    section.keys.clear();
    changed = changed || !section.headers.empty();
    if (sectionName.isEmpty()) {
        // The lines before the first header stay this section's first block.
        for (Lines::iterator header : section.headers)
            erase(model, section, header);
    } else {
        for (Lines::iterator header : section.headers) {
            model.bytes -= header->raw.size();
            model.lines.erase(header);
        }
        section.hasBlock = false;
        section.atFront = false;
    }
    section.headers.clear();
    return changed;
}

bool apply(Model& model, const QString& file, const Change& change) {
    switch (change.kind) {
    case Change::Set:
        return set(model, file, change.section, change.key, change.value);
    case Change::RemoveKey:
        return removeKey(model, change.section, change.key);
    case Change::RemoveSection:
        return removeSection(model, change.section);
    }
    return false;
}

// The names of sections and keys become text in the file; a name that would
// break its line or its brackets cannot be stored faithfully.
void checkName(const QString& name) {
    if (name.isEmpty() || name.contains(u'\n') || name.contains(u'\r') || name.contains(u'=') ||
        name.contains(u']') || name.contains(QChar(0)))
        throw Error(ErrorCode::InvalidCall, QStringLiteral("Invalid settings name \"%1\"").arg(name));
}

// ---- The file on the disk ------------------------------------------------------

// What tells whether a file changed on the disk since it was last read or
// written: a save by rename makes a new file, an edit in place moves the
// times or the size.
struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool operator==(const Signature& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Signature signatureOf(const struct stat& info) {
    Signature s;
    s.exists = true;
    s.device = info.st_dev;
    s.inode = info.st_ino;
    s.size = info.st_size;
    s.modified = info.st_mtim;
    s.changed = info.st_ctim;
    return s;
}

Signature signatureOf(const QString& path) {
    struct stat info {};
    if (::stat(fileNameBytes(path).constData(), &info) != 0) return {};
    return signatureOf(info);
}

// ---- The lock of a file ---------------------------------------------------------

Error lockedOut(const QString& file, const LockFile& lock, int waitMs) {
    const QString holder = lock.holder().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(lock.holder());
    return Error(ErrorCode::PathAccess,
                 QStringLiteral("Could not write %1: another program%2 kept it locked for more than %3 "
                                "seconds")
                     .arg(file, holder)
                     .arg(waitMs / 1000.0));
}

} // namespace

struct IniSettingsStore::File {
    enum class State {
        Kept,    // read, and written back when changed
        Refused, // could not be read: defaults and memory for the run
        Damaged, // read, never written
    };
    QString path;
    State state = State::Kept;
    std::unique_ptr<Model> model; // none until the first use
    Signature seen;               // the file as last read or written
    std::vector<Change> pending;  // not on the disk yet, in order
    // Values that would have made the file larger than the store reads: kept
    // for the run, never written, and answered before the file's own.
    QHash<QString, QString> held; // by heldKey
    Traffic traffic;
    // The end of the run waited its while for another program's lock and ran
    // out: the several writes of the end (the exit's, the last unload's, the
    // program's and the store's own) each try once more, but wait no longer.
    bool endWaitSpent = false;

    static QString heldKey(const QString& section, const QString& key) {
        // (No name holds a line break.)
        return fold(section) + u'\n' + fold(key);
    }
    // A change of what was held makes it the file's again: the key, or the
    // keys of the section.
    void release(const Change& change) {
        if (held.isEmpty()) return;
        if (change.kind != Change::RemoveSection) {
            held.remove(heldKey(change.section, change.key));
            return;
        }
        const QString prefix = heldKey(change.section, QString());
        held.removeIf(
            [&](QHash<QString, QString>::iterator entry) { return entry.key().startsWith(prefix); });
    }

    // Makes a change in memory; true when it is to go to the disk (the next
    // write lays it over what the file then holds).
    bool take(const Change& change) {
        if (!apply(*model, path, change) || state != State::Kept) return false;
        pending.push_back(change);
        return true;
    }
};

IniSettingsStore::IniSettingsStore(QString folder) : m_folder(std::move(folder)) {}

IniSettingsStore::~IniSettingsStore() {
    setRefusalHandler({});
    setSaveFailureHandler({});
    try {
        flush();
    } catch (...) {
    }
}

QString IniSettingsStore::defaultFolder() {
    return configHome() + QStringLiteral("/ovalis6");
}

IniSettingsStore::File& IniSettingsStore::fileOf(const QString& appName) {
    const QString name = flatFileName(appName) + QStringLiteral(".ini");
    std::unique_ptr<File>& file = m_files[fold(name)];
    if (!file) {
        file = std::make_unique<File>();
        file->path = resolveIn(m_folder, name);
    }
    refresh(*file);
    return *file;
}

void IniSettingsStore::refresh(File& file) {
    tell(reread(file));
}

void IniSettingsStore::tell(const ToBeTold& told) {
    if (!told.refusal.isEmpty()) tellRefusal(told.refusal);
    if (!told.saveFailure.isEmpty()) tellSaveFailure(told.saveFailure);
}

IniSettingsStore::ToBeTold IniSettingsStore::reread(File& file) {
    // A file set apart for the run is not looked at again.
    if (file.state != File::State::Kept) return {};
    Signature now = signatureOf(file.path);
    if (file.model && now == file.seen) return {};
    QByteArray bytes;
    if (now.exists) {
        try {
            bytes = readFile(file.path, kMaxFileBytes);
            ++file.traffic.reads;
        } catch (const Error& error) {
            if (error.code() == ErrorCode::FileNotFound) {
                // Removed since it was looked at: there is none.
                now = Signature{};
            } else {
                // Said once; from here on the run keeps this file's values in
                // memory: those it had, or none.
                if (!file.model) file.model = parse({});
                file.state = File::State::Refused;
                return {error.message(), {}};
            }
        }
    }
    file.seen = now;
    file.model = parse(bytes);
    // What this run changed and did not write yet stays, over what the file
    // holds now; a change that no longer fits is held for the run, and said.
    QStringList failures;
    std::vector<Change> kept;
    for (const Change& change : file.pending) {
        try {
            apply(*file.model, file.path, change);
            file.release(change); // a later change overrides what an earlier one had to hold
            kept.push_back(change);
        } catch (const Error& error) {
            // (Only a value can grow the file.)
            file.held.insert(File::heldKey(change.section, change.key), change.value);
            failures << error.message();
        }
    }
    file.pending = std::move(kept);
    if (bytes.contains('\0')) {
        file.state = File::State::Damaged;
        failures.prepend(
            QStringLiteral("%1 is damaged: it holds bytes that are no part of a settings file. It "
                           "is left as it is.")
                .arg(file.path));
    }
    return {{}, failures.value(0)};
}

QString IniSettingsStore::GetSetting(const QString& appName, const QString& section, const QString& key,
                                     const QString& defaultValue) {
    const File& file = fileOf(appName);
    if (const auto held = file.held.constFind(File::heldKey(section, key)); held != file.held.cend())
        return *held;
    const Model& model = *file.model;
    const auto s = model.sections.find(fold(section));
    if (s == model.sections.end()) return defaultValue;
    const auto entry = s->second.keys.constFind(fold(key));
    return entry == s->second.keys.cend() ? defaultValue : entry->value;
}

void IniSettingsStore::SaveSetting(const QString& appName, const QString& section, const QString& key,
                                   const QString& value) {
    if (!section.isEmpty()) checkName(section);
    checkName(key);
    File& file = fileOf(appName);
    const Change change{Change::Set, section, key, value};
    file.release(change);
    try {
        if (file.take(change)) scheduleWrite();
    } catch (const Error& error) {
        // The file would pass the limit: the value is kept for the run, as
        // one that cannot reach the disk is, and the caller goes on.
        file.held.insert(File::heldKey(section, key), value);
        tellSaveFailure(error.message());
    }
}

void IniSettingsStore::DeleteSetting(const QString& appName, const QString& section, const QString& key) {
    File& file = fileOf(appName);
    const Change change{key.isEmpty() ? Change::RemoveSection : Change::RemoveKey, section, key, QString()};
    file.release(change);
    if (file.take(change)) scheduleWrite();
}

void IniSettingsStore::scheduleWrite() {
    // The timer needs the thread of the event loop; without one the changes
    // wait for flush().
    if (!m_timer && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setInterval(kFlushDelayMs);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { flushIfFree(); });
    }
    if (m_timer && !m_timer->isActive()) m_timer->start();
}

bool IniSettingsStore::flushPending() const {
    return m_timer && m_timer->isActive();
}

IniSettingsStore::Traffic IniSettingsStore::traffic(const QString& appName) const {
    const auto file = m_files.find(fold(flatFileName(appName) + QStringLiteral(".ini")));
    return file == m_files.end() ? Traffic{} : file->second->traffic;
}

void IniSettingsStore::flush() {
    writeChanges(kExitLockWaitMs, true);
}

void IniSettingsStore::flushIfFree() {
    writeChanges(kTickLockWaitMs, false);
}

void IniSettingsStore::writeChanges(int lockWaitMs, bool atEnd) {
    // Telling the user of a failure may run events, this timer's among them:
    // its tick comes again later, so that a change made meanwhile does not
    // wait for the next one.
    if (m_flushing) {
        if (m_timer) m_timer->start();
        return;
    }
    m_flushing = true;
    const std::unique_ptr<bool, void (*)(bool*)> done(&m_flushing, [](bool* flushing) { *flushing = false; });
    if (m_timer) m_timer->stop();
    bool leftLocked = false;
    for (auto& [name, file] : m_files) {
        if (file->state != File::State::Kept || file->pending.empty()) continue;
        // Told once the lock is let go: a box that waits for the user must
        // not keep the other program from its saves.
        ToBeTold told;
        try {
            if (!QDir().mkpath(m_folder))
                throw Error(ErrorCode::PathAccess, QStringLiteral("Could not create %1").arg(m_folder));
            LockFile lock(file->path + QStringLiteral(".lock"), std::chrono::milliseconds(kStaleLockMs));
            const bool spent = atEnd && file->endWaitSpent;
            const LockFile::Taking taking = lock.lock(std::chrono::milliseconds(spent ? 0 : lockWaitMs));
            if (taking == LockFile::Taking::Busy) {
                if (atEnd) {
                    file->endWaitSpent = true;
                    throw lockedOut(file->path, lock, lockWaitMs);
                }
                leftLocked = true;
                continue;
            }
            // What stands there is no lock of any program's, and none can be
            // made while it does: the file is not written, so that no other
            // program's save is lost under ours. A folder where no lock file
            // can be made at all (read-only) is written as it would be
            // without one: the save says why it cannot be.
            if (taking == LockFile::Taking::NotAFile)
                throw Error(ErrorCode::PathAccess,
                            QStringLiteral("Could not write %1: %2 %3 is %4, not a regular file")
                                .arg(file->path,
                                     lock.blockedBy() == lock.path()
                                         ? QStringLiteral("its lock file")
                                         : QStringLiteral("beside its lock file,"),
                                     lock.blockedBy(), lock.refusal()));
            file->endWaitSpent = false;
            told = reread(*file); // another program's changes, under this run's
            if (file->state == File::State::Kept && !file->pending.empty()) write(*file);
        } catch (const Error& error) {
            // Kept in memory; tried again with the next change and at the end.
            if (told.saveFailure.isEmpty()) told.saveFailure = error.message();
        }
        tell(told);
    }
    if (leftLocked) scheduleWrite();
}

void IniSettingsStore::write(File& file) {
    // The file as this save left it, not as the path shows it afterwards:
    // another program's save landing in between would be taken for ours, and
    // its changes written over at our next write.
    struct stat written {};
    saveFile(file.path, contentsOf(*file.model), &written);
    ++file.traffic.writes;
    file.seen = signatureOf(written);
    file.pending.clear();
}

} // namespace ovalis
