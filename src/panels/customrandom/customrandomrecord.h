#pragma once
// The custom random page's record: its previous-run file randc.ini, its
// configuration files (.crf) and part 3 of a scenario. One line of 118
// fields, read by position:
//
//   1-60    ucSlider1..60: the slots' volumes (1-18, 35-39, 42-46) and
//           frequencies (21-34, 47-60); 19, 20, 40 and 41 are the page's
//           copies of the main window's Bwaves, master, MP3 and background
//           sliders
//   61      a button's state that is always #FALSE#; loading ignores it
//   62-89   the slots' stored sound paths (Program::storedSoundPath)
//   90-118  the captions of Label7..Label35: the slots' names, with the
//           hidden Label20 (no slot) at field 103
#include "platform/records.h"

#include <QString>

#include <array>

namespace ovalis {

struct CustomRandomRecord {
    static constexpr int kFields = 118;
    static constexpr int kSliders = 60;
    static constexpr int kSlots = 28;
    static constexpr int kCaptions = 29;
    // The master copy: written as it stands, never taken from a record.
    static constexpr int kMasterField = 20;

    std::array<qint32, kSliders> sliders{};  // fields 1-60 (field 20 read as 0)
    bool flag = false;                       // field 61
    std::array<QString, kSlots> paths;       // fields 62-89
    std::array<QString, kCaptions> captions; // fields 90-118: Label7..Label35

    // The whole record, checked before anything uses it: throws Error when
    // the text ends before field 118 or a slider field other than 20 holds
    // no 32-bit whole number. Fields after the 118th are not read.
    static CustomRandomRecord read(RecordReader& reader);
    static CustomRandomRecord load(const QString& path);

    RecordWriter write() const;
};

} // namespace ovalis
