#pragma once
// The main window's state files in the program folder, written at an orderly
// exit and read at the next start: main.tmp, main2.tmp and STATES.tmp. Each
// holds one record; the structs below give its fields in file order.
//
// Reading never fails and never invents a value: a field the file does not
// hold (a short, empty or cut record) or cannot convert (a number that is not
// one) stays unset, and the caller leaves its control as it is. An explicit
// empty field is a value (the empty text, 0, false).
#include "platform/errors.h"
#include "platform/records.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace ovalis {

class SettingsStore;

// The fields of a state file's record, as many as it holds up to `count`;
// none when the file cannot be read.
QList<RecordField> readStateFields(const QString& path, int count);

// Field `number` (from 1) converted into `into`; a field the list lacks or
// that does not convert leaves `into` as it is.
template <class T, class Convert>
void takeField(const QList<RecordField>& fields, int number, std::optional<T>& into, Convert convert) {
    if (number > fields.size()) return;
    try {
        into = convert(fields.at(number - 1));
    } catch (const Error&) {
        // A value that does not convert leaves its control as it is.
    }
}

// main.tmp
struct MainStateFile {
    static constexpr int kFields = 8;
    std::optional<QString> AlarmEnabled;     // 1: "True" / "False"
    std::optional<QString> LastScenarioName; // 2
    std::optional<qint32> Form3Threshold;    // 3: Form3.ucSlider1
    std::optional<qint16> Form33Threshold;   // 4: Form33.ucSlider1 (16-bit on reading)
    std::optional<QString> Label23;          // 5: slideshow picture set
    std::optional<QString> Label24;          // 6: panoramic picture
    std::optional<QString> SchemeName;       // 7: frmDemo.Combo1
    std::optional<qint32> SoundDriverIndex;  // 8

    static MainStateFile read(const QString& path);
    // Throws Error when the file cannot be written (the old one stays).
    void write(const QString& path) const;
    bool operator==(const MainStateFile&) const = default;
};

// The output main.tmp's driver number stood for, by name. main.tmp keeps the
// number alone, as the files already on users' disks do; a list of outputs that
// changes (a headset unplugged, a sound server that lists in another order)
// gives the number another output, or none. The name is kept in the settings
// store with the number it stands beside, and read only beside that number: a
// main.tmp written by another program, or another installation, keeps its
// number's meaning. "" when none is kept.
QString readOutputName(SettingsStore& settings, const QString& appName, qint32 driver);
// Keeps `name` beside `driver`; an empty name keeps none.
void storeOutputName(SettingsStore& settings, const QString& appName, qint32 driver, const QString& name);

// main2.tmp
struct Main2StateFile {
    static constexpr int kFields = 39;
    // The colour roles of fields 18 to 27, in file order.
    static constexpr std::array<int, 10> kSchemeRoles = {14, 15, 11, 8, 5, 6, 10, 12, 13, 7};

    std::optional<qint32> ucSlider3;        // 1: master (not restored)
    std::optional<qint32> ucSlider2;        // 2: background group
    std::optional<qint32> ucSlider1;        // 3: random group
    std::optional<qint32> hscroll2;         // 4: MP3
    std::optional<qint16> ucSlider4;        // 5: CD (16-bit on reading)
    // 6 to 17: Label300(0) to Label300(11); 37 and 38: Label300(12) twice;
    // 39: Label300(13). Reading takes 12 from field 38.
    std::array<std::optional<QString>, 14> presets;
    std::array<std::optional<QString>, 10> schemeColours; // 18 to 27, roles kSchemeRoles
    std::optional<QString> Text1;           // 28
    std::optional<QString> Text3;           // 29 and 30
    std::optional<QString> Text4;           // 31
    std::optional<QString> remoteFolder;    // 32: frmremote2.Dir1
    std::optional<QString> remoteVideo;     // 33: frmremote2.File1
    std::optional<QString> Label24;         // 34
    std::optional<bool> customAuto;         // 35: frmcustom.chameleonButton60
    std::optional<bool> randomAuto;         // 36: frmrandommain.chameleonButton31

    static Main2StateFile read(const QString& path);
    void write(const QString& path) const;
    bool operator==(const Main2StateFile&) const = default;
};

// STATES.tmp: the visual-mode marks.
struct StatesFile {
    static constexpr int kFields = 4;
    // Written empty while it was never set in the run.
    std::optional<int> PanoramicShowing;
    std::optional<int> SlideshowShowing;
    std::optional<int> RemoteShowing;
    std::optional<qint16> MainPageShowing;
    // Whether field 1 was present (possibly empty) when read.
    bool panoramicFieldRead = false;

    static StatesFile read(const QString& path);
    void write(const QString& path) const;
};

} // namespace ovalis
