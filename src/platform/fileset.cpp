#include "platform/fileset.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis {

namespace {

// The journal's first line, then the token, then one file name a line.
const QString kJournalMark = QStringLiteral("Sonmira Ovalis set save");
// More files than any set the program saves (a scenario has 13).
constexpr qsizetype kMaxJournalFiles = 256;

QByteArray nativePath(const QString& folder, const QString& file) {
    return fileNameBytes(folder + u'/' + file);
}

int openFolder(const QString& folder) {
    return ::open(fileNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

enum class Finished { Done, Damaged, Failed };

struct Finish {
    Finished state = Finished::Done;
    // Failed: what could not be done.
    QString why;
    // What the user is to be told once: a journal that could not be completed
    // and was set aside.
    QString notice;
};

Finish failed(QString why) {
    return {Finished::Failed, std::move(why), {}};
}

// A file of the set goes only where a file was, or nothing: the rename would
// put it in the place of anything else.
void checkReplaceable(const QString& target) {
    if (const QString why = whyNotReplaceable(target); !why.isEmpty())
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not write %1: %2").arg(target, why));
}

QString stagedFileOf(const QString& target, const QString& token) {
    return temporaryName(savePlace(target).file, token);
}

// A folder named as the journal can be neither read nor removed, and would
// stop every save in its folder: it is renamed to a free name beside it,
// with all it holds.
Finish setFolderAside(const QString& folder) {
    try {
        const QString moved =
            moveAside(folder + u'/' + FileSetSave::kJournalName, QStringLiteral("set aside"));
        return {Finished::Damaged,
                {},
                QStringLiteral("A folder named \"%1\" stood in the way of saving in %2. It has been renamed "
                               "\"%3\".")
                    .arg(FileSetSave::kJournalName, folder, QFileInfo(moved).fileName())};
    } catch (const Error& error) {
        return failed(QStringLiteral("A folder named \"%1\" in %2 stands in the way of saving there: %3")
                          .arg(FileSetSave::kJournalName, folder, error.message()));
    }
}

// Finishes the journal of a folder whose lock is held. Failed: a rename
// could not be done, and the journal stays for the next try. A journal an
// earlier save left (not `ownSet`) cannot be completed where a folder, a
// device or anything else that is not a file now stands in a file's place:
// every other file is put in place, that one is left out, and the journal
// goes all the same, so that it does not stop every later save; the notice
// names what was left out.
Finish finishLocked(const QString& folder, int folderFd, bool ownSet) {
    const QString journalPath = folder + u'/' + FileSetSave::kJournalName;
    const QByteArray journalName = fileNameBytes(journalPath);
    struct stat js {};
    if (::lstat(journalName.constData(), &js) != 0) return {};
    if (S_ISDIR(js.st_mode)) return setFolderAside(folder);
    std::optional<SetSaveJournal> journal;
    try {
        journal = parseSetSaveJournal(readFile(journalPath, kMaxSetSaveJournalBytes));
    } catch (const Error&) {
    }
    Finish result{journal ? Finished::Done : Finished::Damaged, {}, {}};
    if (journal) {
        // Renamed in order: those done before the cut are gone under their
        // temporary names, the rest are still there.
        QStringList leftOut;
        QStringList elsewhere; // folders a link led to
        for (const QString& file : journal->files) {
            const QString place = savePlace(folder + u'/' + file).file;
            const QByteArray staged = fileNameBytes(temporaryName(place, journal->token));
            const QByteArray target = nativePath(folder, file);
            struct stat st {};
            if (::lstat(staged.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Looked at just before the rename, which would put the file in
            // the place of whatever stands there.
            if (const QString why = whyNotReplaceable(fileNameText(target)); !why.isEmpty()) {
                if (ownSet) return failed(QStringLiteral("Could not put %1 in place: %2").arg(file, why));
                // Its new contents have nowhere to go.
                (void)::unlink(staged.constData());
                leftOut.append(file);
                continue;
            }
            if (::rename(staged.constData(), fileNameBytes(place).constData()) != 0)
                return failed(QStringLiteral("Could not put %1 in place: %2").arg(file, systemReason(errno)));
            const QString placeFolder = QFileInfo(place).absolutePath();
            if (placeFolder != folder && !elsewhere.contains(placeFolder)) elsewhere.append(placeFolder);
        }
        syncFolder(folder, folderFd);
        for (const QString& other : elsewhere)
            syncFolder(other);
        if (!leftOut.isEmpty())
            result.notice =
                QStringLiteral("A save in %1 that was cut short could not be completed: a folder or "
                               "something else that is not a file now stands where each of these "
                               "files was to go, so they were left out:\n\n%2")
                    .arg(folder, leftOut.join(u'\n'));
    }
    if (::unlink(journalName.constData()) != 0 && errno != ENOENT)
        return failed(QStringLiteral("Could not remove %1: %2").arg(journalPath, systemReason(errno)));
    return result;
}

} // namespace

const QString FileSetSave::kJournalName = QStringLiteral("saving.journal");

QByteArray formatSetSaveJournal(const SetSaveJournal& journal) {
    QStringList lines{kJournalMark, journal.token};
    lines += journal.files;
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

std::optional<SetSaveJournal> parseSetSaveJournal(const QByteArray& bytes) {
    if (bytes.size() > kMaxSetSaveJournalBytes) return std::nullopt;
    static const QRegularExpression token(QStringLiteral("^[0-9a-z]{1,7}$"));
    RecordReader reader(decodeText(bytes));
    try {
        if (reader.readLine() != kJournalMark) return std::nullopt;
        SetSaveJournal journal;
        journal.token = reader.readLine();
        if (!token.match(journal.token).hasMatch()) return std::nullopt;
        while (!reader.atEnd()) {
            const QString file = reader.readLine();
            // Only plain names of files in the folder: a journal never leads
            // a rename anywhere else, nor onto the journal or a temporary file.
            if (!isSafeFileName(file) || file.contains(u'\\') || isSaveLeftover(file) ||
                file == FileSetSave::kJournalName || journal.files.size() >= kMaxJournalFiles)
                return std::nullopt;
            journal.files.append(file);
        }
        if (journal.files.isEmpty()) return std::nullopt;
        return journal;
    } catch (const Error&) {
        return std::nullopt;
    }
}

FileSetSave::FileSetSave(const QString& folder)
    : m_folder(resolvePath(folder)), m_token(newTemporaryToken()) {
    m_lock = openFolder(m_folder);
    if (m_lock < 0)
        throw Error(ErrorCode::PathNotFound,
                    QStringLiteral("Could not open %1: %2").arg(m_folder, systemReason(errno)));
    // Another program saving in the same folder is done within moments.
    bool locked = false;
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
        locked = ::flock(m_lock, LOCK_EX | LOCK_NB) == 0;
        if (!locked) QThread::msleep(20);
    }
    QString why;
    if (!locked) {
        why = QStringLiteral("Another program is saving in %1").arg(m_folder);
    } else if (const Finish finish = finishLocked(m_folder, m_lock, false);
               finish.state != Finished::Failed) {
        m_notice = finish.notice;
        return;
    } else {
        why = finish.why;
    }
    ::close(m_lock);
    throw Error(ErrorCode::PathAccess, why);
}

FileSetSave::~FileSetSave() {
    if (!m_committed)
        for (const QString& staged : m_staged)
            (void)::unlink(fileNameBytes(staged).constData());
    ::close(m_lock);
}

QString FileSetSave::stage(const QString& fileName) {
    const QString target = m_folder + u'/' + fileName;
    checkReplaceable(target);
    const QString staged = stagedFileOf(target, m_token);
    // The token is new to the folder, so the staged file is one this save
    // makes (and the only kind it removes on failure).
    if (QFileInfo::exists(staged) || QFileInfo(staged).isSymLink())
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not write %1: %2 is in the way").arg(target, staged));
    if (!m_files.contains(fileName)) m_files.append(fileName);
    if (!m_staged.contains(staged)) m_staged.append(staged);
    return staged;
}

void FileSetSave::commit() {
    QStringList elsewhere; // folders a link leads to, whose staged files the journal relies on
    for (const QString& file : m_files) {
        struct stat st {};
        const QString staged = stagedFileOf(m_folder + u'/' + file, m_token);
        if (::lstat(fileNameBytes(staged).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw Error(ErrorCode::PathAccess, QStringLiteral("%1 was not written").arg(file));
        checkReplaceable(m_folder + u'/' + file);
        const QString stagedFolder = QFileInfo(staged).absolutePath();
        if (stagedFolder != m_folder && !elsewhere.contains(stagedFolder)) elsewhere.append(stagedFolder);
    }
    for (const QString& other : elsewhere)
        syncFolder(other);
    // From the journal on, the set goes in whole: now, or at the next start.
    // (Its save syncs the folder: the journal and every staged file are on the disk before a rename.)
    saveFile(m_folder + u'/' + kJournalName, formatSetSaveJournal({m_token, m_files}));
    m_committed = true;
    const Finish finish = finishLocked(m_folder, m_lock, true);
    switch (finish.state) {
    case Finished::Done:
        return;
    case Finished::Damaged:
        // Removed unread, with nothing renamed: the old files stand.
        m_committed = false;
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not read back %1").arg(kJournalName));
    case Finished::Failed:
        throw Error(ErrorCode::PathAccess, finish.why);
    }
}

bool finishInterruptedSetSave(const QString& folder, QString* notice) {
    // The journal is looked for only under the folder's lock: a program
    // saving there now finishes its own.
    const QString resolved = resolvePath(folder);
    const int lock = openFolder(resolved);
    if (lock < 0) return errno == ENOENT || errno == ENOTDIR;
    bool done = false;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        const Finish finish = finishLocked(resolved, lock, false);
        done = finish.state != Finished::Failed;
        if (notice) *notice = finish.notice;
    }
    ::close(lock);
    return done;
}

} // namespace ovalis
