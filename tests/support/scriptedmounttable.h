#pragma once
// A mount table a test writes, in the place of the machine's own for as long as it lives: what the drive
// lists and the walks see then does not depend on the machine the test runs on.
#include "platform/disk/mounttable.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace ovalis::testing {

class ScriptedMountTable {
public:
    // `lines` in the form of /proc/self/mounts.
    explicit ScriptedMountTable(const QByteArray& lines) {
        QFile file(m_dir.filePath(QStringLiteral("mounts")));
        if (file.open(QIODevice::WriteOnly)) file.write(lines);
        file.close();
        // Read at once, while its file is there, and kept: a walk the test left on the pool may still ask it.
        static auto* const kept = new std::vector<std::unique_ptr<MountTable>>;
        MountTable* table = kept->emplace_back(std::make_unique<MountTable>(file.fileName())).get();
        table->entries();
        m_was = MountTable::replaceCurrent(table);
    }
    ~ScriptedMountTable() { MountTable::replaceCurrent(m_was); }
    ScriptedMountTable(const ScriptedMountTable&) = delete;
    ScriptedMountTable& operator=(const ScriptedMountTable&) = delete;

private:
    QTemporaryDir m_dir;
    MountTable* m_was = nullptr;
};

} // namespace ovalis::testing
