/*
 * Resolves every window accessor to a named entry in the program's form registry, which loads the
 * window when it is not loaded. Most accessors go through touchForm, which checks that the run has
 * not ended, touches the registry and turns on key forwarding where it is wanted. The background
 * and random banks share classes, so they pass the registry a factory with their bank number and a
 * key of their own. The ended flag lives in the program's shared state, since a Forms object is a
 * short-lived wrapper around a program reference.
 */
#include "app/forms.h"

#include "app/Formtips.h"
#include "app/STARTUP.h"
#include "app/frmLauncher.h"
#include "app/frmmain.h"
#include "app/frmselectcard.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmcolorpicker.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "media/Form1.h"
#include "media/Formfolderselect.h"
#include "media/Formmp3adddir.h"
#include "media/folderselect.h"
#include "media/form999.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"
#include "scheduler/frmaddscenariodirectory.h"

namespace ovalis {

namespace {

// One per program; the flag only goes from false to true here.
struct RunState {
    bool ended = false;
};

// Must run before the registry is touched, as the touch itself would load the window. After endRun
// a window that is still loaded passes, so closing code can reach it; one already unloaded throws
// InvalidCall.
void refuseAfterEnd(Program& program, const QString& name) {
    if (program.shared<RunState>().ended && !program.registry().isLoaded(name))
        throw Error(ErrorCode::InvalidCall,
                    QStringLiteral("The program has ended: %1 is not loaded again").arg(name));
}

// The windows (besides the pages, which do it themselves) that hand their
// key-downs on to the hotkey dispatcher.
bool forwardsKeys(const char* name) {
    // Spelled exactly as the accessors, since the comparison is case-sensitive: a renamed window
    // must be renamed here too, or it silently loses its forwarding.
    static const char* const names[] = {
        "frmeffects", "Alarm",        "Form2",         "Form3",
        "Form33",     "folderselect", "Formmp3adddir", "frmaddscenariodirectory",
        "frmcd",      "frmList",      "frmmainmp3",    "frmremote2",
        "Form1",      "FRMOPTIONS",   "frmDemo"};
    // Compares the characters, because equal literals need not share an address.
    for (const char* n : names)
        if (qstrcmp(n, name) == 0) return true;
    return false;
}

// The forwarding flag is set again at each touch, which changes nothing, and only after the
// window's Form_Load has run. The reference is good until the window unloads, so touch again
// rather than keep it.
template <class T> T& touchForm(Program& program, const char* name) {
    refuseAfterEnd(program, QString::fromLatin1(name));
    T& form = program.registry().touch<T>(QString::fromLatin1(name));
    if (forwardsKeys(name)) form.setForwardKeyDowns(true);
    return form;
}

} // namespace

// Nothing here clears the flag, so the end is final for this program object.
void endRun(Program& program) {
    program.shared<RunState>().ended = true;
}

// One name serves as method, class and registry key: OVALIS_ACCESSOR(frmcd) defines
// Forms::frmcd(), which touches "frmcd" as an ovalis::frmcd. The class needs its `ovalis::`
// because inside Forms the bare name means the accessor.
#define OVALIS_ACCESSOR(Class)                                                                               \
    ovalis::Class& Forms::Class() {                                                                          \
        return touchForm<ovalis::Class>(m_program, #Class);                                                  \
    }

OVALIS_ACCESSOR(frmmain)
OVALIS_ACCESSOR(frmLauncher)
OVALIS_ACCESSOR(STARTUP)
OVALIS_ACCESSOR(Formtips)
OVALIS_ACCESSOR(frmselectcard)
OVALIS_ACCESSOR(Form3)
OVALIS_ACCESSOR(Frmsoundindent)
OVALIS_ACCESSOR(frmbackcustom)
OVALIS_ACCESSOR(Form2)
OVALIS_ACCESSOR(frmcustom)
OVALIS_ACCESSOR(Form33)
OVALIS_ACCESSOR(frmbackbw)
OVALIS_ACCESSOR(frmeffects)
OVALIS_ACCESSOR(Timers)
OVALIS_ACCESSOR(Alarm)
OVALIS_ACCESSOR(frmaddscenariodirectory)
OVALIS_ACCESSOR(frmremote2)
OVALIS_ACCESSOR(Form1)
OVALIS_ACCESSOR(form999)
OVALIS_ACCESSOR(folderselect)
OVALIS_ACCESSOR(Formfolderselect)
OVALIS_ACCESSOR(frmcd)
OVALIS_ACCESSOR(frmmainmp3)
OVALIS_ACCESSOR(frmList)
OVALIS_ACCESSOR(Formmp3adddir)
OVALIS_ACCESSOR(frmDemo)
OVALIS_ACCESSOR(Frmcolorpicker)
OVALIS_ACCESSOR(FRMOPTIONS)
OVALIS_ACCESSOR(Frmhotkeys)

#undef OVALIS_ACCESSOR

frmback& Forms::frmback() {
    refuseAfterEnd(m_program, QStringLiteral("frmback"));
    // The constructor takes a bank number, so the registry is given a factory. This path bypasses
    // touchForm and its key forwarding, which the pages arrange themselves.
    return m_program.registry().touch<ovalis::frmback>(QStringLiteral("frmback"),
                                                       [this] { return new ovalis::frmback(m_program, 1); });
}

frmback& Forms::frmback2() {
    refuseAfterEnd(m_program, QStringLiteral("frmback2"));
    // The same class under a second key, so both banks can be loaded side by side.
    return m_program.registry().touch<ovalis::frmback>(QStringLiteral("frmback2"),
                                                       [this] { return new ovalis::frmback(m_program, 2); });
}

frmrandommain& Forms::randomBank(int number) {
    // Bank 1 has no digit in its key: 1 gives "frmrandommain", 3 gives "frmrandommain3". These
    // match the accessor names that all() lists; a number outside 1 to 4 would make a key that
    // all() does not know.
    const QString name =
        number == 1 ? QStringLiteral("frmrandommain") : QStringLiteral("frmrandommain%1").arg(number);
    refuseAfterEnd(m_program, name);
    return m_program.registry().touch<ovalis::frmrandommain>(
        name, [this, number] { return new ovalis::frmrandommain(m_program, number); });
}

frmrandommain& Forms::frmrandommain() {
    return randomBank(1);
}
frmrandommain& Forms::frmrandommain2() {
    return randomBank(2);
}
frmrandommain& Forms::frmrandommain3() {
    return randomBank(3);
}
frmrandommain& Forms::frmrandommain4() {
    return randomBank(4);
}

const FormList& Forms::all() {
// Pairs the accessor's name, which is also its registry key, with a function that calls it. The
// name can thus be given to isLoaded first, which matters because calling the function loads the
// window, or throws once the run has ended.
#define OVALIS_ENTRY(Accessor)                                                                               \
    FormListEntry {                                                                                          \
        QStringLiteral(#Accessor), [](Program& p) -> Form& { return forms(p).Accessor(); }                   \
    }
    // Built once, at the first call, and loads no window. The order follows the accessors in the
    // header, so put a new entry in the same place in both.
    static const FormList list = {
        OVALIS_ENTRY(frmmain),
        OVALIS_ENTRY(frmLauncher),
        OVALIS_ENTRY(STARTUP),
        OVALIS_ENTRY(Formtips),
        OVALIS_ENTRY(frmselectcard),
        OVALIS_ENTRY(frmback),
        OVALIS_ENTRY(frmback2),
        OVALIS_ENTRY(frmrandommain),
        OVALIS_ENTRY(frmrandommain2),
        OVALIS_ENTRY(frmrandommain3),
        OVALIS_ENTRY(frmrandommain4),
        OVALIS_ENTRY(Form3),
        OVALIS_ENTRY(Frmsoundindent),
        OVALIS_ENTRY(frmbackcustom),
        OVALIS_ENTRY(Form2),
        OVALIS_ENTRY(frmcustom),
        OVALIS_ENTRY(Form33),
        OVALIS_ENTRY(frmbackbw),
        OVALIS_ENTRY(frmeffects),
        OVALIS_ENTRY(Timers),
        OVALIS_ENTRY(Alarm),
        OVALIS_ENTRY(frmaddscenariodirectory),
        OVALIS_ENTRY(frmremote2),
        OVALIS_ENTRY(Form1),
        OVALIS_ENTRY(form999),
        OVALIS_ENTRY(folderselect),
        OVALIS_ENTRY(Formfolderselect),
        OVALIS_ENTRY(frmcd),
        OVALIS_ENTRY(frmmainmp3),
        OVALIS_ENTRY(frmList),
        OVALIS_ENTRY(Formmp3adddir),
        OVALIS_ENTRY(frmDemo),
        OVALIS_ENTRY(Frmcolorpicker),
        OVALIS_ENTRY(FRMOPTIONS),
        OVALIS_ENTRY(Frmhotkeys),
    };
#undef OVALIS_ENTRY
    return list;
}

} // namespace ovalis
