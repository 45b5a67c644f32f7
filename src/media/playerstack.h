#pragma once
// The CD player, the MP3 player and the playlist stand one under the other,
// each docked to the bottom edge of the one above, and move as one.
#include <vector>

class QWidget;

namespace ovalis {

class Program;

// Moves the players that are shown, all by the same step so that each keeps
// its place against the others, until together they lie wholly within the
// free area of the screen the first of them (in the order above) stands on:
// up or aside as far as needed, never apart. A minimised or maximised player
// is left out, as docking leaves it; a window not loaded is not loaded for
// this.
void keepPlayersOnScreen(Program& program);

// The players kept in view together, in the order above: those shown and,
// shown or about to be, `showing` (a player's own showing keeps the stack
// docked). Left out as above: minimised, maximised and not loaded.
std::vector<QWidget*> playerStack(Program& program, const QWidget* showing = nullptr);

} // namespace ovalis
