#pragma once
// The companions' drag by a handle (the recorder by its pictures, the updater
// by its banner): the press keeps where the pointer took hold of the handle,
// and each move with the left button held moves the window by the pointer's
// travel from there. The handle moves with the window, so the travel is read
// in twips within the handle.
#include "controls/controls.h"
#include "platform/form.h"

namespace ovalis {

class HandleDrag {
public:
    void press(const MouseArgs& args) {
        m_x = args.X;
        m_y = args.Y;
    }

    void move(Form& window, const MouseArgs& args) const {
        if (args.Button != 1) return;
        window.Move(window.Left() + (args.X - m_x), window.Top() + (args.Y - m_y));
    }

private:
    double m_x = 0;
    double m_y = 0;
};

} // namespace ovalis
