#include "appearance/frmDemo.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "app/statefiles.h"
#include "app/stubwindow.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmhotkeys.h"
#include "effects/frmeffects.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <optional>

namespace ovalis {

frmDemo::frmDemo(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Color Schemes"), 7200, 6000);
    Combo1.setParent(this);
    Combo1.hide();
}

namespace {

// colors.tmp: the window's own state between runs.
struct ColorsStateFile {
    std::optional<qint16> preset;
    std::optional<qint32> backlight, lcdOn, lcdOff, blend;
    std::optional<QString> role9, role11, schemeName;
};

ColorsStateFile readColorsState(const QString& path) {
    const QList<RecordField> fields = readStateFields(path, 8);
    ColorsStateFile s;
    const auto int32 = [](const RecordField& f) { return f.toInt32(); };
    const auto text = [](const RecordField& f) { return f.toString(); };
    takeField(fields, 1, s.preset, [](const RecordField& f) { return f.toInt16(); });
    takeField(fields, 2, s.backlight, int32);
    takeField(fields, 3, s.lcdOn, int32);
    takeField(fields, 4, s.lcdOff, int32);
    takeField(fields, 5, s.blend, int32);
    takeField(fields, 6, s.role9, text);
    takeField(fields, 7, s.role11, text);
    takeField(fields, 8, s.schemeName, text);
    return s;
}

} // namespace

void frmDemo::Form_Load() {
    restorePosition(QStringLiteral("Settings15"));
    const QString path = program().path(QStringLiteral("colors.tmp"));
    if (!FileExists(path)) return;
    const ColorsStateFile state = readColorsState(path);
    ProgramValues& v = values(program());
    if (state.role11) v.SchemeColours[11] = *state.role11;
    if (state.schemeName) Combo1.setText(*state.schemeName);
    if (state.preset && *state.preset >= 0 && *state.preset <= 10) lcdPreset = *state.preset;
    if (state.backlight) lcdBacklight = *state.backlight;
    if (state.lcdOn) lcdOn = *state.lcdOn;
    if (state.lcdOff) lcdOff = *state.lcdOff;
    if (state.blend) lcdBlend = *state.blend;
    if (state.role9) v.SchemeColours[9] = *state.role9;
    chameleonButton4_Click();
}

void frmDemo::Form_Unload(int& Cancel) {
    (void)Cancel;
    const ProgramValues& v = values(program());
    RecordWriter w;
    w.number(lcdPreset).number(qint64(lcdBacklight)).number(qint64(lcdOn)).number(qint64(lcdOff));
    w.number(qint64(lcdBlend));
    w.text(v.SchemeColours[9]).text(v.SchemeColours[11]).text(Combo1.Text()).endRecord();
    const QString path = program().path(QStringLiteral("colors.tmp"));
    try {
        w.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
    storePosition(QStringLiteral("Settings15"));
}

void frmDemo::chameleonButton4_Click() {
    Forms f(program());
    frmmain& main = f.frmmain();
    for (LCD* lcd :
         {&main.LCD1, &main.LCD2, &main.LCD3, &main.LCD4, &main.LCD5, &main.LCD6, &main.LCD7, &main.LCD8}) {
        if (lcdPreset == kCustomPreset) {
            lcd->setColorbacklight(lcdBacklight);
            lcd->setColorlcdon(lcdOn);
            lcd->setColorlcdoff(lcdOff);
            lcd->setColorblend(lcdBlend);
        } else {
            lcd->setColorpresetpalette(lcdPreset);
        }
    }
    f.frmmain().Command1_Click();
    f.frmcd().docolors();
    f.frmmainmp3().docolors();
    f.frmList().docolors();
    f.frmremote2().docolors();
    f.frmeffects().docolors();
    f.frmback().docolors();
    f.frmback2().docolors();
    f.frmbackbw().docolors();
    for (int bank = 1; bank <= 4; ++bank)
        f.randomBank(bank).docolors();
    f.Alarm().docolors();
    f.Timers().docolors();
    f.Form2().docolors();
    f.FRMOPTIONS().docolors();
    f.Frmsoundindent().docolors();
    f.frmbackcustom().docolors();
    f.frmcustom().docolors();
    f.Frmhotkeys().docolors();
}

void frmDemo::doload(const QString& path) {
    (void)path;
}

void frmDemo::dosave(const QString& path) {
    (void)path;
}

} // namespace ovalis
