#pragma once
// The values every window of ovalis6 shares: the colour scheme, the marks the
// scheduler, alarm and visual mode leave for the main window, the scenario
// names and the program folder. One object per program, reached from any
// window through values(program()).
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/program.h"

#include <QLocale>

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace ovalis {

struct ProgramValues {
    // The colour scheme: the decimal text of a colour value for each colour
    // role 5 to 15 (roles 1 to 4 are the LCD colours and are not kept here).
    std::array<QString, 16> SchemeColours;
    // A role's colour as the colour routines convert it: a decimal number, blanks around it allowed, a
    // fraction taken to the nearest whole number, halves to the even one ("12.5" gives 12). Text that is no
    // number, or a number outside 32 bits, throws Error: a routine painting from it stops there.
    std::int64_t roleColour(int role) const {
        if (role < 0 || role >= int(SchemeColours.size()))
            throw Error(ErrorCode::SubscriptOutOfRange, QStringLiteral("no colour role %1").arg(role));
        const QString& text = SchemeColours[std::size_t(role)];
        bool ok = false;
        const double value = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(value))
            throw Error(ErrorCode::TypeMismatch,
                        QStringLiteral("colour role %1 is not a number: %2").arg(role).arg(text));
        return toInt32(value);
    }
    // The same, with 0 for text that does not convert.
    std::int64_t schemeColour(int role) const {
        try {
            return roleColour(role);
        } catch (const Error&) {
            return 0;
        }
    }

    // "True" or "False"; written by the alarm switch and the alarm window.
    QString AlarmEnabled;
    // "Auto" while the scheduler is changing the scenario.
    QString AutoChangeMark;
    // The colour role ("1" to "15") the colour picker's "Select" writes; set by
    // the colour-scheme window's swatches.
    QString PickedColourRole;
    // True from an apply of the scheme until the colour-scheme window is next
    // activated; its "Close" restores the snapshot only while it is false.
    bool SchemeApplied = false;

    // While the scenario-notes box has the focus the hotkeys are off.
    bool HotkeysSuspended = false;
    // The output driver chosen in the output-driver window.
    int SoundDriverIndex = 0;
    // The output that number stands for, by name, once known ("" until then):
    // picked in that window, or kept beside the number from an earlier run.
    QString SoundOutputName;

    // Visual-mode marks: 2 while that window is what the user sees, 0 when
    // it is left. The panoramic one is unset until its first setting.
    std::optional<int> PanoramicShowing;
    int SlideshowShowing = 0;
    int RemoteShowing = 0;
    int MainPageShowing = 0;
    bool PanoramicActive = false;
    // 1 while the alarm is armed; the alarm's check acts only then.
    qint16 AlarmArmed = 0;

    // The scenario that Save overwrites, and the one last saved, loaded or
    // restored (kept in main.tmp).
    QString CurrentScenario;
    QString LastScenarioName;
    // The program folder, ending in the separator.
    QString MainFolderPath;
    // The slideshow folder relative to visual/slideshow, as the remote's
    // folder list last trimmed it.
    QString LastTrimmedPath;

    // The scheduler's interval in minutes, the number its interval text
    // starts with, and the minutes counted since the last automatic change.
    qint16 SchedulerIntervalMinutes = 0;
    qint16 SchedulerTargetMinutes = 0;
    qint16 SchedulerMinuteCount = 0;

    // What the file picker hands to the custom pages: "Back" or "Random",
    // and the full paths picked.
    QString FilePickerMode;
    QStringList PickedFiles;
};

inline ProgramValues& values(Program& program) {
    return program.shared<ProgramValues>();
}

} // namespace ovalis
