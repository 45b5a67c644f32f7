#include "platform/paths.h"

#include "platform/textcodec.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QStringList>

namespace ovalis {

namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// Finds the entry of `folder` whose name equals `name` without regard to case, each read as the stored files
// are read (a name stored as text finds the entry named in Latin-1), the first in name order where several
// do. The entry's name keeps its bytes (fileNameText).
QString matchInFolder(const QString& folder, const QString& name) {
    DIR* dir = ::opendir(fileNameBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir) return {};
    const QString wanted = shownName(name);
    QString best;
    while (const dirent* entry = ::readdir(dir)) {
        const QString found = fileNameText(entry->d_name);
        if (found == u"." || found == u"..") continue;
        if (shownName(found).compare(wanted, Qt::CaseInsensitive) == 0 && (best.isNull() || found < best))
            best = found;
    }
    ::closedir(dir);
    return best;
}

// What stands at `path`, links followed; false where nothing is.
bool lookAt(const QString& path, struct stat* info) {
    return ::stat(fileNameBytes(path).constData(), info) == 0;
}

// Whether the folder holds an entry of that name. A link is matched by its own entry: what it leads to is not
// asked, so naming a link into a share that has stopped answering (a slideshow set kept on one) waits for
// nothing.
bool entryThere(const QString& path) {
    struct stat entry {};
    return ::lstat(fileNameBytes(path).constData(), &entry) == 0;
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

} // namespace

QString resolvePath(const QString& path) {
    if (path.isEmpty()) return {};
    QString normal = path;
    normal.replace(u'\\', u'/');
    const bool absolute = normal.startsWith(u'/');
    const bool trailing = normal.endsWith(u'/') && normal.size() > 1;
    const QStringList parts = normal.split(u'/', Qt::SkipEmptyParts);

    QString current = absolute ? QStringLiteral("/") : QString();
    bool onDisk = true;
    for (const QString& part : parts) {
        if (onDisk && part != u"." && part != u"..") {
            const QString exact = join(current, part);
            if (entryThere(exact)) {
                current = exact;
                continue;
            }
            const QString found = matchInFolder(current, part);
            if (!found.isEmpty()) {
                current = join(current, found);
                continue;
            }
            onDisk = false;
        }
        current = join(current, part);
    }
    if (trailing && !current.endsWith(u'/')) current += u'/';
    return current;
}

QString resolveIn(const QString& folder, const QString& relative) {
    return resolvePath(folder + u'/' + relative);
}

bool FileExists(const QString& path) {
    if (path.isEmpty() || isSeparator(path.back())) return false;
    struct stat info {};
    return lookAt(resolvePath(path), &info) && S_ISREG(info.st_mode);
}

bool FolderExists(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    return lookAt(resolvePath(path), &info) && S_ISDIR(info.st_mode);
}

QString lastPathComponent(const QString& path) {
    qsizetype last = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) last = i;
    }
    return path.mid(last + 1);
}

QString GetFileTitle(const QString& path) {
    // A title is shown: a name's bytes that are not UTF-8 read as the stored files read them.
    const QString name = shownName(lastPathComponent(path));
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString GetBaseName(const QString& path) {
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString TrimProgramPath(const QString& path, const QString& programFolder) {
    if (programFolder.isEmpty() || !path.startsWith(programFolder)) return path;
    if (isSeparator(programFolder.back())) return path.mid(programFolder.size());
    if (path.size() > programFolder.size() && isSeparator(path[programFolder.size()]))
        return path.mid(programFolder.size());
    return path;
}

QString configHome() {
    const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) return QDir::homePath() + QStringLiteral("/.config");
    return base;
}

QString flatFileName(const QString& name) {
    QString flat = name;
    return flat.replace(u'/', u'_').replace(u'\\', u'_');
}

QString nameProblem(const QString& name, const QString& kind, const QString& suffix) {
    // The longest name a file system here takes, in bytes.
    constexpr int kLongestFileName = 255;
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    bool safe = isSafeFileName(name);
    for (QChar c : name)
        if (refused.contains(c)) safe = false;
    if (!safe)
        return QStringLiteral("A %1 name cannot be \".\" or \"..\" and cannot hold a control character or "
                              "any of these characters: \\ / : * ? \" < > |\n\nPlease type another name.")
            .arg(kind);
    if ((name + suffix).toUtf8().size() > kLongestFileName)
        return QStringLiteral("This %1 name is too long to be a file name. Please type a shorter name.")
            .arg(kind);
    return {};
}

bool isSafeFileName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (QChar c : name) {
        if (isSeparator(c) || c.category() == QChar::Other_Control) return false;
    }
    return true;
}

} // namespace ovalis
