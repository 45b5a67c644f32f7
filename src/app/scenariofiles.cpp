#include "app/scenariofiles.h"

#include "platform/paths.h"

#include <QDir>

namespace ovalis {

namespace {
// Part files of a scenario are its name + 1 ... 12 + ".scs".
constexpr int kParts = 12;
// The longest name a file system here takes, in bytes.
constexpr int kLongestFileName = 255;
} // namespace

QString ScenarioFiles::nameFile(const QString& name) const {
    return resolveIn(m_folder, name + QStringLiteral(".snl"));
}

QString ScenarioFiles::partFile(const QString& name, int part) const {
    return resolveIn(m_folder, name + QString::number(part) + QStringLiteral(".scs"));
}

QStringList ScenarioFiles::names() const {
    QStringList out;
    const QStringList files =
        QDir(resolvePath(m_folder))
            .entryList({QStringLiteral("*.[sS][nN][lL]")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        out.append(file.left(file.size() - 4));
    return out;
}

QStringList ScenarioFiles::setFileNames(const QString& name) {
    QStringList files{name + QStringLiteral(".snl")};
    for (int part = 1; part <= kParts; ++part)
        files.append(name + QString::number(part) + QStringLiteral(".scs"));
    return files;
}

QString ScenarioFiles::nameProblem(const QString& name) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    bool safe = isSafeFileName(name);
    for (QChar c : name)
        if (refused.contains(c)) safe = false;
    if (!safe)
        return QStringLiteral(
            "A scenario name cannot be \".\" or \"..\" and cannot hold a control character or "
            "any of these characters: \\ / : * ? \" < > |\n\nPlease type another name.");
    if ((name + QString::number(kParts) + QStringLiteral(".scs")).toUtf8().size() > kLongestFileName)
        return QStringLiteral(
            "This scenario name is too long to be a file name. Please type a shorter name.");
    return {};
}

QList<ScenarioFiles::Shared> ScenarioFiles::sharedFiles(const QString& name) const {
    QList<Shared> out;
    const QStringList mine = setFileNames(name);
    for (const QString& other : names()) {
        if (other.compare(name, Qt::CaseInsensitive) == 0) continue;
        for (const QString& file : setFileNames(other))
            if (mine.contains(file, Qt::CaseInsensitive)) out.append({file, other});
    }
    return out;
}

} // namespace ovalis
