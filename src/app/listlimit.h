#pragma once
// The lists the user grows and the program keeps from run to run (the MP3
// playlist in mp3.tmp, the scheduler's scenario list in Timersettings2.tmp)
// hold at most kMaxLineListEntries entries, the most their files can keep: a
// longer list could not be saved at exit, and the run's list would be lost.
// Adding stops at the limit, and a file found too long at a start is moved
// aside, so that it does not stand in the way of every later run's save.
#include <QString>

namespace ovalis {

class Program;

// How many of `adding` more entries a list now holding `count` takes: all
// of them, or as many as fit, and then the user is told that the list is
// full, naming the limit, and how many were left out.
qsizetype roomInList(Program& program, qsizetype count, qsizetype adding);

// A list file that a window's load refused as too long (`reason`, the
// read's message): the file is moved aside beside itself, kept whole
// (moveAside), and the user is told once which file, why, and where it is
// now. Returns true when it is out of the way, so the list of this run may be
// saved under its name; false when it could not be moved, and then it is
// left as it is and the user is told that too.
bool setTooLongListAside(Program& program, const QString& path, const QString& reason);

} // namespace ovalis
