#pragma once
// The program's own code, kept in memory from the start. A program is often
// run from the folder it is installed in, and that folder may sit on a share:
// its executable's pages are read from there the first time each is run (a
// window's handler, the exit), and a share whose server has died answers no
// read for minutes. The window's thread would then wait in that read, before
// it could say anything, with nothing in the program asking the share at all.
// So every page of the executable is read in while the share answers (at the
// start: it has just given the executable), and locked in memory where the
// system allows a lock that large.
namespace ovalis {

void keepOwnCodeResident();

} // namespace ovalis
