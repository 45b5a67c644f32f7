#pragma once
// The pointer while a visual mode fills the screen. Activating the slideshow or the panoramic viewer hides
// it over every window of the program with the invisible cursor the installation ships (blank.cur); a click
// brings the arrow back. The program keeps at most one override level, so one restore always gives the arrow
// back, whoever hid it and however often.
#include <QString>

namespace ovalis {

// Hides the pointer application-wide with the cursor in `cursorFile` (its names matched without regard to
// case); a file that is missing or unreadable gives Qt's own blank cursor, so the pointer still disappears
// and a click still brings it back. The file is read off the window's thread (the program folder may be on a
// share that has stopped answering): one not read within the moment hides the pointer with Qt's blank cursor
// until it comes.
void hidePointer(const QString& cursorFile);

// The arrow again: the override set by hidePointer is removed.
void showArrowPointer();

} // namespace ovalis
