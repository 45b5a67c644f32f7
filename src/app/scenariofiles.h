#pragma once
// The files of a scenario in config/scenarios: the name file N.snl and the
// twelve part files N1.scs to N12.scs. The part number follows the name with
// no separator, so two scenarios can share a part file ("Night1" part 2 and
// "Night" part 12 are both Night12.scs); the checks below keep a save or a
// delete from reaching another scenario's files.
#include <QString>
#include <QStringList>

namespace ovalis {

class ScenarioFiles {
public:
    // `folder`: the scenarios folder, as on disk.
    explicit ScenarioFiles(QString folder) : m_folder(std::move(folder)) {}

    const QString& folder() const { return m_folder; }
    // Folder + name + ".snl", resolved without regard to case.
    QString nameFile(const QString& name) const;
    // Folder + name + part + ".scs", resolved without regard to case.
    QString partFile(const QString& name, int part) const;

    // The scenarios in the folder: the names of its .snl files, in name order.
    QStringList names() const;

    // Why a typed name cannot name a scenario ("" when it can): it must stay
    // one file name in the folder, without a separator, "." or "..", a control
    // character or a character other file systems refuse in a name.
    static QString nameProblem(const QString& name);

    // For each file of `name`'s set that is also a file of another existing
    // scenario's set: "file (scenario)". Names are compared without regard to
    // case; `name` itself is not another scenario.
    struct Shared {
        QString file;
        QString owner;
    };
    QList<Shared> sharedFiles(const QString& name) const;

    // The file names of a set: N.snl, N1.scs ... N12.scs.
    static QStringList setFileNames(const QString& name);

private:
    QString m_folder;
};

} // namespace ovalis
