#include "app/scenariofiles.h"

#include "platform/disk/folderlisting.h"
#include "platform/paths.h"

#include <QDir>

namespace ovalis {

namespace {
// Part files of a scenario are its name + 1 ... 12 + ".scs".
constexpr int kParts = 12;
} // namespace

QString ScenarioFiles::nameFile(const QString& name) const {
    return resolveIn(m_folder, name + QStringLiteral(".snl"));
}

QString ScenarioFiles::partFile(const QString& name, int part) const {
    return resolveIn(m_folder, name + QString::number(part) + QStringLiteral(".scs"));
}

QStringList ScenarioFiles::names() const {
    QStringList out;
    // A link kept here into a share that stopped answering costs the list a moment, not the window.
    const FolderListing files =
        readFolderListing(m_folder, {.folders = false, .nameFilters = {QStringLiteral("*.snl")}});
    for (qsizetype i = 0; i < files.size(); ++i)
        out.append(files.nameView(i).chopped(4).toString());
    return out;
}

QStringList ScenarioFiles::setFileNames(const QString& name) {
    QStringList files{name + QStringLiteral(".snl")};
    for (int part = 1; part <= kParts; ++part)
        files.append(name + QString::number(part) + QStringLiteral(".scs"));
    return files;
}

QString ScenarioFiles::nameProblem(const QString& name) {
    // The longest of the set's file names is the twelfth part's.
    return ovalis::nameProblem(name, QStringLiteral("scenario"),
                               QString::number(kParts) + QStringLiteral(".scs"));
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
