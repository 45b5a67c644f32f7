#pragma once
// The custom background page's record: its previous-run file backc.ini, its
// configuration files (.cbf) and part 2 of a scenario. One line of 162
// fields, read by position:
//
//   1-17    the slots' volumes (ucSlider1..17)
//   18      the hidden ucSlider18
//   19, 20  the Bwaves and master mirrors (ucSlider19, ucSlider20)
//   21-37   the slots' pans (ucSlider21..37)
//   38      slot 16's pan once more; it carries nothing of its own
//   39, 40  the MP3 and random mirrors (ucSlider40, ucSlider41)
//   41-57   the slots' drift speeds (ucSlider42..58)
//   58      the hidden ucSlider59
//   59-75   the slots' switches (Check1..17): 0 off, 1 on, 2 greyed (off)
//   76-94   the hidden Check18 and Check20..37
//   95-128  the range spinners VScroll1..34 (each box shows 250 - value)
//   129-145 the slots' stored sound paths (Program::storedSoundPath)
//   146-162 the slots' names (the switches' captions)
#include "platform/records.h"

#include <QString>

#include <array>

namespace ovalis {

struct CustomBackgroundRecord {
    static constexpr int kFields = 162;
    static constexpr int kSliders = 58;
    static constexpr int kStates = 36;
    static constexpr int kSpinners = 34;
    static constexpr int kSlots = 17;

    std::array<double, kSliders> sliders{};   // fields 1-58, as read
    std::array<qint16, kStates> states{};     // fields 59-94
    std::array<qint16, kSpinners> spinners{}; // fields 95-128
    std::array<QString, kSlots> paths;        // fields 129-145
    std::array<QString, kSlots> names;        // fields 146-162

    // The whole record, checked before anything uses it: throws Error when
    // the text ends early, a number field holds no finite number, a whole
    // number lies outside 16 bits, a state outside 0-2 or a spinner below 0.
    static CustomBackgroundRecord read(RecordReader& reader);
    static CustomBackgroundRecord load(const QString& path);

    RecordWriter write() const;
};

} // namespace ovalis
