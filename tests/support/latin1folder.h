#pragma once
// A folder named in Latin-1 (`M\xfcsik`), as older sticks and shares name them, behind a link whose own name
// is plain text: the name the kernel follows is not UTF-8, and what is asked through the link must find what
// the kernel finds there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace ovalis::testing {

// The folder's name as the disk holds it.
inline const QByteArray kLatin1Folder = QByteArrayLiteral("M\xfcsik");

// Makes the folder `M\xfcsik` in `in` with the files `files` in it (each holding its own name), and the link
// `in`/`link` to it, its target written absolute or relative to `in`. False where the disk refuses any of it.
inline bool linkToLatin1Folder(const QString& in, const QString& link,
                               std::initializer_list<const char*> files, bool absolute = true) {
    const QByteArray folder = QFile::encodeName(in) + '/' + kLatin1Folder;
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST) return false;
    for (const char* name : files) {
        const int fd =
            ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, name, std::strlen(name)) == ssize_t(std::strlen(name));
        ::close(fd);
        if (!written) return false;
    }
    const QByteArray target = absolute ? folder : kLatin1Folder;
    return ::symlink(target.constData(), QFile::encodeName(in + u'/' + link).constData()) == 0;
}

} // namespace ovalis::testing
