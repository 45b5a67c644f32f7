#pragma once
// The optical drives the main window's "CD" button looks for before it opens
// the CD player. The search is a stand-in that tests replace:
//
//   program.shared<OpticalDrives>().find = [] { return QStringList{}; };
#include <QString>
#include <QStringList>

#include <functional>

namespace ovalis {

// The machine's CD and DVD drives as device paths ("/dev/sr0"), from the
// block devices whose SCSI peripheral type is 5 (CD/DVD); none when the
// system does not say.
QStringList systemOpticalDrives(const QString& sysBlockFolder = QStringLiteral("/sys/class/block"));

struct OpticalDrives {
    std::function<QStringList()> find = [] { return systemOpticalDrives(); };
};

} // namespace ovalis
