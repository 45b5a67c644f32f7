#pragma once
// The map of the program: every window of ovalis6, one accessor each.
// Touching an accessor loads the window (created hidden, its Form_Load run
// before the accessor returns); after an unload the next touch loads a fresh
// one. Windows reach each other through here:
//
//   forms(program()).frmmain().doload(name);
//
// Adding a window: declare its class below, add its accessor, define the
// accessor in forms.cpp and add it to AppForms::all() there.
#include "platform/formlist.h"
#include "platform/program.h"

namespace ovalis {

class frmmain;

class Forms {
public:
    explicit Forms(Program& program) : m_program(program) {}

    // Subsystem 1: start-up, main window, scenarios and presets.
    ovalis::frmmain& frmmain();

    // Every window above, in this order.
    static const FormList& all();

private:
    Program& m_program;
};

inline Forms forms(Program& program) {
    return Forms(program);
}

} // namespace ovalis
