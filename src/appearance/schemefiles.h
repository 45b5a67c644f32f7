#pragma once
// The files the colour-scheme window keeps schemes in. Each is one record:
//
//   scheme file (config/colors/<name>.clr) and the snapshot previous.tmp,
//   16 fields:  "14","15","11","8",preset,lcd1,lcd2,lcd4,lcd3,"5","6","10","12","13","7","9"
//   scenario parts 7 and 9, 19 fields: the 16 above, then "11",name,preset
//   colors.tmp in the program folder, 8 fields:
//               preset,lcd1,lcd2,lcd4,lcd3,"9","11",name
//
// Quoted numbers are roles 5 to 15 as decimal text; bare ones are the LCD
// colours (roles 1 to 4) and the LCD preset (0 to 9 a built-in palette, 10
// the custom colours).
//
// A scheme file or scenario part is checked whole before anything is taken:
// one that is short, has a role or LCD colour that is not a whole number, or
// a preset outside 0 to 10 cannot be read, and nothing of it is used. Fields
// 5 and 17 of a part are written to keep the files' layout and never read.
#include <QString>

#include <array>
#include <optional>

namespace ovalis {

struct SchemeRecord {
    static constexpr int kCustomPreset = 10;

    qint16 preset = 0;
    // The LCD colours by role: 1 backlight, 2 lit, 3 blend, 4 unlit (0 unused).
    std::array<qint32, 5> lcd{};
    // Roles 5 to 15 as decimal text, by role (0 to 4 unused).
    std::array<QString, 16> roles;

    bool operator==(const SchemeRecord&) const = default;
};

struct SchemePart {
    SchemeRecord scheme;
    QString name;
    bool operator==(const SchemePart&) const = default;
};

// colors.tmp: every field that is missing or does not convert stays unset.
struct ColorsState {
    std::optional<qint16> preset;
    std::array<std::optional<qint32>, 5> lcd; // by role, as SchemeRecord
    std::optional<QString> role9, role11, name;
};

// Throw Error when the file cannot be read or does not hold a whole scheme.
SchemeRecord readSchemeFile(const QString& path);
SchemePart readSchemePart(const QString& path);
// Throw Error when the file cannot be written; the old file is then kept.
void writeSchemeFile(const QString& path, const SchemeRecord& scheme);
void writeSchemePart(const QString& path, const SchemePart& part);

// Never throws: an unreadable file gives an empty state.
ColorsState readColorsState(const QString& path);
void writeColorsState(const QString& path, const SchemeRecord& scheme, const QString& name);

// Whether a role's text is a whole number, as a colour value must be.
bool isColourText(const QString& text);

} // namespace ovalis
