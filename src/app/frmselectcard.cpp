/*
 * Lets the user pick a sound output in a small frameless window and keeps the choice in the
 * program values as both a driver number and a name. Loading only starts a timer; its first tick
 * fills the list and, beside it, m_entryDrivers, which ties each list entry to its driver number.
 * Apply goes back through that table, stores the choice, updates the caption in the options window
 * and closes. The free functions at the top turn the stored choice into readable text.
 */
#include "app/frmselectcard.h"

#include "app/dialogface.h"

#include "app/forms.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "platform/windowdrag.h"

#include <QPainter>
#include <cstring>

namespace ovalis {

// Null gives an empty string, and at most 255 bytes are read, so a longer text is cut. The limit
// counts UTF-8 bytes, not characters.
QString CStringToString(const char* text) {
    if (!text) return QString();
    return QString::fromUtf8(text, qsizetype(strnlen(text, 255)));
}

// The stored name wins. Without one, the library's own pick is used, but only if its driver number
// matches the stored number; otherwise the result is empty, which callers must take as unknown.
QString knownOutputName(Program& program) {
    const ProgramValues& v = values(program);
    if (!v.SoundOutputName.isEmpty()) return v.SoundOutputName;
    const SoundLibrary::DriverPick pick = program.sound().driverPick();
    if (pick.driver != v.SoundDriverIndex) return {};
    return QString::fromStdString(pick.name);
}

// Falls back to asking the library by number when no name is known. Both paths go through
// CStringToString, so the caption obeys the same length limit.
QString chosenOutputCaption(Program& program) {
    const QString known = knownOutputName(program);
    if (!known.isEmpty()) return CStringToString(known.toUtf8().constData());
    return CStringToString(program.sound().GetDriverName(values(program).SoundDriverIndex));
}

frmselectcard::frmselectcard(Program& program) : Form(program) {
    setCaption(QStringLiteral("Soundcard Configuration"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(5400), twipsToPixels(2280));
    centreOnScreen(*this);
    auto* drag = new WindowDrag(this);
    drag->attach(this);

    Combo4.setParent(this);
    placeTwips(&Combo4, 360, 900, 4680, 330);
    Combo4.setEditable(false);
    Combo4.setPlaceholderText(QStringLiteral("Please select your preferred soundcard..."));
    Combo4.setCurrentIndex(-1);

    xpbs1.setParent(this);
    placeTwips(&xpbs1, 2400, 1560, 1260, 405);
    xpbs1.setCaption(QStringLiteral("Apply"));
    chameleonbutton1.setParent(this);
    placeTwips(&chameleonbutton1, 3780, 1560, 1260, 405);
    chameleonbutton1.setCaption(QStringLiteral("Cancel"));
    xpbs1.onClick = [this] { xpbs1_Click(); };
    chameleonbutton1.onClick = [this] { chameleonbutton1_Click(); };

    Timer1.setInterval(50);
    Timer1.setEnabled(false);
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

// The list is filled on the timer's tick, about 50 ms later, rather than during loading.
void frmselectcard::Form_Load() {
    Timer1.setEnabled(true);
}

void frmselectcard::Timer1_Timer() {
    SoundLibrary& sound = program().sound();
    // The output type takes effect at the next Init; the running mixer is
    // left alone.
    sound.SetOutput(FSOUND_OUTPUT_AUTODETECT);
    const int count = sound.GetNumDrivers();
    for (int driver = 0; driver < count; ++driver) {
        const QString name = CStringToString(sound.GetDriverName(driver));
        // A skipped driver makes list positions and driver numbers differ. If driver 0 is the
        // skipped one, entry 0 stands for driver 1 and entry 1 for driver 2. The two additions
        // below must therefore stay paired.
        if (name == QLatin1String("Primary Sound Driver")) continue;
        Combo4.AddItem(name);
        m_entryDrivers.push_back(driver);
    }
    // Leaves nothing selected, so the placeholder text shows until the user picks.
    Combo4.setCurrentIndex(-1);
    Timer1.setEnabled(false);
}

void frmselectcard::xpbs1_Click() {
    Program& p = program();
    ProgramValues& v = values(p);
    try {
        const int entry = Combo4.ListIndex();
        // No selection, or an entry outside the table, is stored as -1.
        v.SoundDriverIndex =
            entry >= 0 && entry < int(m_entryDrivers.size()) ? m_entryDrivers[std::size_t(entry)] : -1;
        // The output itself is the choice: the number alone would name
        // another one, or none, once the list changes.
        const char* name = p.sound().GetDriverName(v.SoundDriverIndex);
        // The name is stored whole, without the caption's 255-byte cut; a null name is stored as
        // empty, which sends knownOutputName to the library's pick.
        v.SoundOutputName = name ? QString::fromUtf8(name) : QString();
        forms(p).FRMOPTIONS().Label5.setCaption(chosenOutputCaption(p));
        p.MsgBox(QStringLiteral("You will need to restart the program for the new settings to take effect."),
                 vbInformation, p.title(), this);
    } catch (...) {
        p.MsgBox(
            QStringLiteral("There was a problem selecting this source. Please select again. If the problem "
                           "persists, please contact ") +
                p.GetSetting(p.exeName(), QStringLiteral("Options"), QStringLiteral("Support Address")),
            vbOKOnly, QString(), this);
        // After a failure the window stays open for another try, as the Unload below is not
        // reached.
        return;
    }
    Unload();
}

// Cancel stores nothing and only hides the window, whereas Apply unloads it.
void frmselectcard::chameleonbutton1_Click() {
    Hide();
}

void frmselectcard::paintEvent(QPaintEvent* event) {
    Form::paintEvent(event);
    const QRect strip(0, 0, width(), twipsToPixels(480));
    // The face is painted before the text, which would otherwise be covered by it.
    paintDialogFace(*this, strip);
    QPainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(strip.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Caption());
    painter.setPen(QColor(40, 40, 60));
    painter.setFont(font());
    painter.drawText(QRect(twipsToPixels(360), twipsToPixels(600), twipsToPixels(4680), twipsToPixels(270)),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Output driver:"));
}

} // namespace ovalis
