// Names from the settings or the sound server, as standard error shows them.
#include "platform/printable.h"

#include <gtest/gtest.h>

using ovalis::kMostPrintedName;
using ovalis::printableName;

TEST(PrintableName, EscapesControlsAndCutsLongNamesBetweenCharacters) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Speakers (USB) – Ünïcode", "Speakers (USB) – Ünïcode"},
        {"a\nb\rc\x1b[2Jd\x7f", "a\\x0ab\\x0dc\\x1b[2Jd\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m"}, // a terminal's one-character escape
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableName(c.name), c.shown) << c.name;

    const std::string huge(100000, 'x');
    EXPECT_EQ(printableName(huge), std::string(kMostPrintedName, 'x') + "... (100000 bytes)");
    // A two-byte character across the cut is left out whole.
    const std::string across = std::string(kMostPrintedName - 1, 'x') + "\xc3\xa9";
    EXPECT_EQ(printableName(across), std::string(kMostPrintedName - 1, 'x') + "... (201 bytes)");
}
