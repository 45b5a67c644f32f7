#pragma once
// The text the windows draw in the colour scheme, as pairs of colour roles: the role a text is drawn in and
// the role of the face beneath it. Roles 1 and 2 are the status displays' backlight and lit segments (the
// LCD preset's or, under "CUSTOM", the scheme's own), 5 to 15 the scheme's colours.
//
// The windows test (textfaces_test.cpp) finds these pairs in the windows themselves, so a window that starts
// drawing text on another face shows up there; the shipped-scheme test (tests/content) holds every shipped
// scheme to them.
#include "appearance/schemefiles.h"
#include "controls/controls.h"
#include "controls/lcd.h"
#include "controls/ucslider.h"
#include "platform/colorvalue.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ovalis::test {

// A colour of the table: a scheme role (1 to 15), or a colour of the design that no scheme changes (a
// colour value, or a system colour, which the desktop's palette decides).
struct Paint {
    int role = 0;
    std::int64_t design = 0;
    auto operator<=>(const Paint&) const = default;
};
constexpr Paint role(int r) {
    return {r, 0};
}
constexpr Paint design(std::int64_t colour) {
    return {0, colour};
}
constexpr std::int64_t kSystemButtonFace = 0x8000000F;
constexpr std::int64_t kSystemButtonText = 0x80000012;

struct TextOnFace {
    Paint text;
    Paint face;
    // The contrast every shipped scheme but "Default" reaches: 4.5 (text), or 3 where one face carries texts
    // of two colours that pull it opposite ways.
    double least;
    const char* where;
};

inline constexpr TextOnFace kTextOnFace[] = {
    {role(2), role(1), 4.5, "status displays, the main window's captions beside them, the MP3 playlist"},
    {role(6), role(5), 4.5, "button captions"},
    {role(6), role(7), 4.5, "button captions under the pointer"},
    {role(6), role(11), 4.5, "the active button: assigned presets, the selected tab or section, a down Auto"},
    {role(6), role(8), 4.5,
     "the scheduler's buttons, mode choices, labels and check box, on the window's colour"},
    {role(10), role(8), 4.5, "labels, check boxes and option buttons on the window"},
    {role(10), role(12), 4.5, "the remote's and the slideshow chooser's name of the picture set, in a field"},
    {role(10), role(1), 4.5, "the options window's note on the status displays' backlight"},
    {role(13), role(12), 4.5, "text boxes, lists and combo boxes"},
    // The random banks' column headings stay white and bold under every scheme, on the window colour that
    // also carries the labels (role 10): a light scheme cannot give both 4.5.
    {design(RGB(255, 255, 255)), role(8), 3.0, "the random banks' column headings"},
    // The scheduler's "X" keeps the desktop's button face, and so does the alarm's under the pointer: its
    // caption there is the desktop's, whatever the scheme.
    {design(kSystemButtonText), design(kSystemButtonFace), 4.5, "the scheduler's and the alarm's \"X\""},
};

// WCAG contrast ratio of two colour values (red in the low byte).
inline double contrastRatio(std::int64_t a, std::int64_t b) {
    return ovalis::contrastRatio(toQColor(a), toQColor(b));
}

// Roles 1 to 15 of a scheme: 1 to 4 the displays' backlight, lit segments, blend and unlit segments, as
// applying the scheme gives them to the displays (its preset's, or under "CUSTOM" its own).
inline std::array<std::int64_t, 16> roleColours(const SchemeRecord& scheme) {
    std::array<std::int64_t, 16> out{};
    if (scheme.preset == SchemeRecord::kCustomPreset) {
        for (int role = 1; role <= 4; ++role)
            out[std::size_t(role)] = scheme.lcd[std::size_t(role)];
    } else {
        const LCD::Palette p = LCD::presetPalette(scheme.preset);
        out[1] = p.backlight;
        out[2] = p.lcdon;
        out[3] = p.blend;
        out[4] = p.lcdoff;
    }
    for (int role = 5; role <= 15; ++role)
        out[std::size_t(role)] = scheme.roles[std::size_t(role)].toLongLong();
    return out;
}

// A colour of the table in a scheme (roles as roleColours gives them); a system colour as the desktop shows
// it.
inline std::int64_t colourOf(Paint p, const std::array<std::int64_t, 16>& roles) {
    return p.role != 0 ? roles[std::size_t(p.role)] : fromQColor(controlColor(p.design));
}

// What shows a slider's level: the track beyond the thumb, against the slider's face (the window's colour,
// role 8, on every page with sliders) and against the thumb (its face or its outline, whichever it stands
// off). Where the track does not show, every slider looks full. Held to kSliderTrackLeast on a dark face;
// a light one has the desktop's sunk groove, the start-up look's.
struct SliderTrackContrast {
    bool darkFace;
    double onFace;
    double onThumb;
};
inline constexpr double kSliderTrackLeast = 3.0; // what a user needs to see a control's graphics
inline SliderTrackContrast sliderTrackContrast(const std::array<std::int64_t, 16>& roles) {
    const QColor face = controlColor(roles[8]);
    const QColor track = ucSlider::trackColor(face);
    return {ucSlider::isDarkFace(face), ovalis::contrastRatio(track, face),
            std::max(ovalis::contrastRatio(track, toQColor(ucSlider::kThumbFace)),
                     ovalis::contrastRatio(track, toQColor(ucSlider::kThumbOutline)))};
}

} // namespace ovalis::test
