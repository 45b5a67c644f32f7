#pragma once
// The map of the program: every window of ovalis6, one accessor each.
// Touching an accessor loads the window (created hidden, its Form_Load run
// before the accessor returns); after an unload the next touch loads a fresh
// one. Windows reach each other through here:
//
//   forms(program()).frmmain().doload(name);
//
// Windows of one design are one class: frmback serves background banks one
// and two, frmrandommain the four random banks.
//
// Adding a window: declare its class below, add its accessor, define the
// accessor in forms.cpp and add it to Forms::all() there.
#include "platform/formlist.h"
#include "platform/program.h"

namespace ovalis {

// Subsystem 1: start-up, main window, scenarios and presets.
class frmmain;
class frmLauncher;
class STARTUP;
class Formtips;
class frmselectcard;
// Subsystems 2 to 5: the sound pages and their dialogs.
class frmback;
class frmrandommain;
class Form3;
class Frmsoundindent;
class frmbackcustom;
class Form2;
class frmcustom;
class Form33;
// Subsystem 6: Bwaves and effects.
class frmbackbw;
class frmeffects;
// Subsystem 7: scheduler and alarm.
class Timers;
class Alarm;
class frmaddscenariodirectory;
// Subsystem 8: media players and visual mode.
class frmremote2;
class Form1;
class form999;
class folderselect;
class Formfolderselect;
class frmcd;
class frmmainmp3;
class frmList;
class Formmp3adddir;
// Subsystem 9: colour schemes, options and hotkeys.
class frmDemo;
class Frmcolorpicker;
class FRMOPTIONS;
class Frmhotkeys;

class Forms {
public:
    explicit Forms(Program& program) : m_program(program) {}

    ovalis::frmmain& frmmain();
    ovalis::frmLauncher& frmLauncher();
    ovalis::STARTUP& STARTUP();
    ovalis::Formtips& Formtips();
    ovalis::frmselectcard& frmselectcard();

    ovalis::frmback& frmback();  // background bank one
    ovalis::frmback& frmback2(); // background bank two
    ovalis::frmrandommain& frmrandommain(); // random bank one
    ovalis::frmrandommain& frmrandommain2();
    ovalis::frmrandommain& frmrandommain3();
    ovalis::frmrandommain& frmrandommain4();
    // Random bank `number` (1 to 4).
    ovalis::frmrandommain& randomBank(int number);
    ovalis::Form3& Form3();
    ovalis::Frmsoundindent& Frmsoundindent();
    ovalis::frmbackcustom& frmbackcustom();
    ovalis::Form2& Form2();
    ovalis::frmcustom& frmcustom();
    ovalis::Form33& Form33();

    ovalis::frmbackbw& frmbackbw();
    ovalis::frmeffects& frmeffects();

    ovalis::Timers& Timers();
    ovalis::Alarm& Alarm();
    ovalis::frmaddscenariodirectory& frmaddscenariodirectory();

    ovalis::frmremote2& frmremote2();
    ovalis::Form1& Form1();
    ovalis::form999& form999();
    ovalis::folderselect& folderselect();
    ovalis::Formfolderselect& Formfolderselect();
    ovalis::frmcd& frmcd();
    ovalis::frmmainmp3& frmmainmp3();
    ovalis::frmList& frmList();
    ovalis::Formmp3adddir& Formmp3adddir();

    ovalis::frmDemo& frmDemo();
    ovalis::Frmcolorpicker& Frmcolorpicker();
    ovalis::FRMOPTIONS& FRMOPTIONS();
    ovalis::Frmhotkeys& Frmhotkeys();

    // Whether a window is loaded, without loading it.
    bool isLoaded(const QString& name) const { return m_program.registry().isLoaded(name); }

    // Every window above, in this order.
    static const FormList& all();

private:
    Program& m_program;
};

inline Forms forms(Program& program) {
    return Forms(program);
}

// The exit routine ends the run once it has unloaded the windows: from then
// on a window that is not loaded is not loaded again, and touching it throws
// Error. A late timer tick or event of an unloaded window (still waiting for
// its deletion) would otherwise start the program afresh, and the fresh
// panels would store their empty state over the previous-run files.
void endRun(Program& program);

} // namespace ovalis
