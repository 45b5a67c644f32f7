#pragma once
// A name from outside (the settings, the sound server) as a line of standard error takes it: control
// characters shown as escapes, so a stored name cannot move the terminal's cursor or split the line, and cut
// to a sane length, so a damaged setting cannot fill the screen.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ovalis {

inline constexpr std::size_t kMostPrintedName = 200; // bytes of the name itself

inline std::string printableName(std::string_view name) {
    std::string out;
    std::size_t shown = name.size() > kMostPrintedName ? kMostPrintedName : name.size();
    // Cut between characters, not inside one.
    while (shown < name.size() && shown > 0 && (static_cast<unsigned char>(name[shown]) & 0xc0) == 0x80)
        --shown;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // C1 controls too (U+0080..U+009F, two bytes in UTF-8): some terminals take U+009B for an escape.
        const bool c1 = c == 0xc2 && i + 1 < shown && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(name[i + 1]) <= 0x9f;
        if (c1) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(name[++i]));
            out += escape;
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += char(c);
        }
    }
    if (shown < name.size()) out += "... (" + std::to_string(name.size()) + " bytes)";
    return out;
}

} // namespace ovalis
