#pragma once

// The one table of built-in sounds: file name in the program folder, the caption the program shows for the
// slot, the category that sets length and loudness, and the model that makes it. The generator, the checks
// and the contact sheet all read this table.

#include <string>
#include <vector>

namespace ovalis::content {

enum class Category { Loop, Tone, OneShot, Alarm };

struct SoundEntry {
    std::string file;    // relative to the program folder, '/' separated
    std::string caption; // exactly as the program shows it
    Category category;
    std::string model; // the synthesis model's name
    int variant;       // which of the model's variants
};

const std::vector<SoundEntry>& soundCatalog();

// Loudness of each category in LUFS (see loudnessLufs).
double targetLoudnessLufs(Category category);

// Length of the background loops, in seconds: long enough that the repeat is hard to notice.
constexpr double kLoopSeconds = 45.0;
// Length of the tones, in seconds: every carrier is a multiple of 1/30 Hz, so it holds a whole number of
// cycles and the tone loops without a seam.
constexpr double kToneSeconds = 30.0;
// Peak ceiling every file must stay under, in dBFS.
constexpr double kPeakCeilingDb = -1.0;

} // namespace ovalis::content
