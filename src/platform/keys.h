#pragma once
// Key codes as the windows' key-down handlers receive them (the virtual-key
// numbers the stored hotkeys hold: "A" = 65, F1 = 112, Left = 37 …) and the shift state
// (1 Shift, 2 Ctrl, 4 Alt, added together). The hotkey dispatcher stores and
// compares these numbers.
#include <Qt>

class QKeyEvent;

namespace ovalis {

enum ShiftMask : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// The key code of a key event, 0 when the key has none.
int vbKeyCode(const QKeyEvent& event);
int vbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int vbShift(Qt::KeyboardModifiers modifiers);

} // namespace ovalis
