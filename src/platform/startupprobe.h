#pragma once
// What tests and the start-up benchmark see of a real program of the suite,
// off unless OVALIS_STARTUP_PROBE is set. Then the program says "shown" on
// standard output once its first window (`firstWindow`, a name the window
// registry knows) is up, and ends there; with the value "stay" it goes on
// running, for tests that then end it from outside, and says "message box"
// each time a message box opens, then what the box says on one line after
// its icon ("box warning: The update failed. / Failed: ..."; "noicon" for
// none), followed by the box's place on the screen ("box at
// 420x180+302+210") once it has one, so they can count what the user met,
// read it and see it fits; and each time one of its windows shows, where
// it stands, frame included ("window FRMMAIN 320x389+309+211"), so they can
// see it is within the screen they gave it, and when it is hidden
// ("window FRMMAIN hidden"), and "file box" and "file box closed" as a
// file box opens and closes. With OVALIS_STARTUP_PROBE_CLICK naming one of
// `buttons`, that button is clicked once the first window is up, from the
// event loop, as the user would; with OVALIS_STARTUP_PROBE_FILE set, a file
// box that opens is answered with that file, as a user who typed its name
// and pressed Save or Open. With the value "stay" the program also says
// "running" first thing, once a request to end would be taken (before the
// application object is made), so tests can send one at the very start.
// With OVALIS_STARTUP_PROBE_BOX_LIMIT set to a number of milliseconds, a box
// that closes by itself (the exit's message under an end request) does so
// after that time when it is shorter than the box's own limit, so a test
// that sees it close need not wait out the whole limit. Nothing else
// changes.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace ovalis {

// With the probe on and staying, says `line` on standard output, so tests
// see what a window showed that the probe cannot see for itself (the
// recorder's status row). Nothing otherwise.
void probeSay(const QString& line);

struct ProbeButton {
    QByteArray name; // "window.control"
    std::function<void()> click;
};

// With "stay", each line on standard input that names one of `buttons`
// clicks it too, so a test can go on driving the program; a line
// "close <window>" closes that window as the desktop closes it; and a line
// "answer <button>" presses that button ("Yes", "No", "OK") on the next
// message box to open, as the user would answer it.
void installStartupProbe(const QString& firstWindow, std::vector<ProbeButton> buttons = {});

// Says "running" when the probe stays (see above).
void sayRunning();

// The time after which a box that closes by itself after `limit` closes:
// `limit`, or the probe's shorter one (see above).
std::chrono::milliseconds probedBoxLimit(std::chrono::milliseconds limit);

} // namespace ovalis
