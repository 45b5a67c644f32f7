#pragma once
// The optical drives the main window's "CD" button looks for before it opens
// the CD player. The search is a stand-in that tests replace:
//
//   program.shared<OpticalDrives>().find = [] { return QStringList{}; };
#include <QString>
#include <QStringList>

#include <functional>

namespace ovalis {

class Program;

// The machine's CD and DVD drives as device paths ("/dev/sr0"), from the
// block devices whose SCSI peripheral type is 5 (CD/DVD); none when the
// system does not say.
QStringList systemOpticalDrives(const QString& sysBlockFolder = QStringLiteral("/sys/class/block"));

struct OpticalDrives {
    std::function<QStringList()> find = [] { return systemOpticalDrives(); };
};

// The drives the CD player offers: the optical drives, then the disc image (a .cue sheet) that the setting
// "CD Image" in section "Options" of the program's own settings names, so the player can be tried on a
// machine without a drive. An image that is not there is left out; one whose disk has not answered within a
// moment is listed.
QStringList cdDrives(Program& program);

} // namespace ovalis
