/*
 * Builds the list of built-in sounds on first use and hands every caller the same constant vector;
 * a separate switch gives each category its loudness. The numbered banks go through addRange,
 * which derives file names from the position of a row, while the tones and the alarm are appended
 * with names of their own. Row order is therefore data: moving a row changes which file its sound
 * is written to.
 */
#include "catalog.h"

namespace ovalis::content {

namespace {

// What differs from row to row within a bank; addRange supplies the file name and the category.
// The pointers refer to string literals and are copied into the std::string members of SoundEntry.
struct Row {
    // Not a key: "Starling" stands twice among the birds, and "African cicada" is both a loop and
    // a one-shot. Trailing spaces, as in "Tawny owl ", belong to the caption and must survive an
    // edit. The file name is what tells entries apart.
    const char* caption;
    // Copied as plain text, with no check here that such a model exists. Similar sounds can use
    // different models by category: the cicada loops use "cicadas", the single calls "cicadacall".
    const char* model;
    // Counted from 0 within a model and written out by hand, so it need not follow row order:
    // "Rain on car roof" comes before "Light rain" but has variant 1 against 0. A row can thus
    // move without changing how its sound is made, though its file name changes.
    int variant;
};

// Appends one entry per row and numbers the files upwards from first; ext includes its dot. The
// third row of the bank that starts at 101 becomes "bin/103.raz". Inserting a row shifts each
// later file in that bank by one, so new sounds fit at the end without renaming others.
void addRange(std::vector<SoundEntry>& out, int first, const char* ext, Category category,
              std::initializer_list<Row> rows) {
    // Advanced after each use, so the first row gets first itself and 28 rows starting at 151 end
    // at 178.
    int number = first;
    for (const Row& row : rows)
        out.push_back(
            {"bin/" + std::to_string(number++) + ext, row.caption, category, row.model, row.variant});
}

// Ranges may share numbers only if their extensions differ: 51 starts both a loop bank (.isz) and
// a one-shot bank (.raz). Within one extension the starts lie at least 50 apart and the longest
// bank has 28 rows, so no file name occurs twice. A bank grown beyond 50 rows could run into the
// next one.
std::vector<SoundEntry> buildCatalog() {
    std::vector<SoundEntry> c;
    // Background bank one.
    addRange(c, 1, ".isz", Category::Loop,
             {{"Hail on tin roof", "hail", 0},
              {"Rain on car roof", "rain", 1},
              {"Light rain", "rain", 0},
              {"Heavy rain", "rain", 2},
              {"Rain on leaves", "rain", 3},
              {"Rain on pavement", "rain", 4},
              {"Winter wind", "wind", 0},
              {"Light breeze", "wind", 1},
              {"Gusty wind", "wind", 2},
              {"Wind in leaves", "foliage", 0},
              {"Wind in foliage", "foliage", 1},
              {"Wind in trees", "foliage", 2},
              {"Shingle ocean", "sea", 0},
              {"Rough sea", "sea", 1},
              {"Gentle ocean", "sea", 2},
              {"Harbor", "harbour", 0},
              {"Lake shore", "sea", 3}});
    // Background bank two.
    addRange(c, 51, ".isz", Category::Loop,
             {{"Fountain", "water", 0},
              {"Stream", "water", 1},
              {"River", "water", 2},
              {"Pine forest", "scene", 0},
              {"Woodland birds", "scene", 1},
              {"Country meadow", "scene", 2},
              {"Country lake", "scene", 3},
              {"African jungle", "scene", 4},
              {"Indian jungle", "scene", 5},
              {"Rainforest", "scene", 6},
              {"Night crickets", "crickets", 0},
              {"Crickets", "crickets", 1},
              {"Indian cicada", "cicadas", 0},
              {"African cicada", "cicadas", 1},
              {"Western cicada", "cicadas", 2},
              {"Campfire", "fire", 0},
              {"Crackling fire", "fire", 1}});
    // Random bank 1: birds.
    addRange(c, 101, ".raz", Category::OneShot,
             {{"Barn owl 1", "screech", 0},  {"Barn owl 2", "screech", 1}, {"Tawny owl ", "hoot", 0},
              {"Long eared owl", "hoot", 1}, {"Wings flap 1", "wings", 0}, {"Wings flap 2", "wings", 1},
              {"Dove 1", "dove", 0},         {"Dove 2", "dove", 1},        {"Dove 3", "dove", 2},
              {"Gull", "gull", 0},           {"Seagulls 1", "gull", 1},    {"Seagulls 2", "gull", 2},
              {"Loon 1", "loon", 0},         {"Loon 2", "loon", 1},        {"Loon 3", "loon", 2},
              {"Finch", "song", 0},          {"Blue tit", "song", 1},      {"Starling", "song", 2},
              {"Starling 2", "song", 3},     {"Robin", "song", 4},         {"Chaffinch", "song", 5},
              {"Sparrow", "song", 6},        {"Thrush ", "song", 7},       {"Starling", "song", 8},
              {"Lark1", "song", 9},          {"Lark2", "song", 10},        {"Kingfisher", "song", 11},
              {"Skylark", "song", 12}});
    // Random bank 2: insects and frogs.
    addRange(c, 51, ".raz", Category::OneShot,
             {{"Bumble bee 1", "buzz", 0},
              {"Wasp", "buzz", 1},
              {"Hoverfly 1", "buzz", 2},
              {"Hoverfly 2", "buzz", 3},
              {"Hoverfly 3", "buzz", 4},
              {"Hoverfly 4", "buzz", 5},
              {"African cicada", "cicadacall", 0},
              {"Prarie cicada", "cicadacall", 1},
              {"Grassland cicada", "cicadacall", 2},
              {"Indian cicada", "cicadacall", 3},
              {"Brown Cicada", "cicadacall", 4},
              {"Tree cricket", "chirper", 0},
              {"Raspy cricket", "chirper", 1},
              {"Creek hopper", "chirper", 2},
              {"Leaf cricket", "chirper", 3},
              {"Indian cricket", "chirper", 4},
              {"Spotted katydid", "chirper", 5},
              {"Common katydid", "chirper", 6},
              {"Leaf roller ", "chirper", 7},
              {"Brown lizard 1", "gecko", 0},
              {"Brown lizard 2", "gecko", 1},
              {"Branch climber", "gecko", 2},
              {"Tree lizard", "gecko", 3},
              {"Green frog 2", "frog", 0},
              {"Marsh frog 1", "frog", 1},
              {"Marsh frog 2", "frog", 2},
              {"Tree frog 1", "frog", 3},
              {"Tree frog 2", "frog", 4}});
    // Random bank 3: animals.
    addRange(c, 151, ".raz", Category::OneShot,
             {{"Cow moo 1", "cow", 0},
              {"Cow moo 2", "cow", 1},
              {"Cow moo 3", "cow", 2},
              {"Cat meow 1", "cat", 0},
              {"Cat meow 2", "cat", 1},
              {"Rooster 1", "rooster", 0},
              {"Rooster 2", "rooster", 1},
              {"Dog bark 1", "dog", 0},
              {"Dog bark 2", "dog", 1},
              {"Dog bark 3", "dog", 2},
              {"Dog bark 4", "dog", 3},
              {"Dog bark 5", "dog", 4},
              {"Lamb", "sheep", 0},
              {"Sheep 1", "sheep", 1},
              {"Sheep 2", "sheep", 2},
              {"Sheep 3", "sheep", 3},
              {"Sheep 4", "sheep", 4},
              {"Horse trotting", "hooves", 0},
              {"Horse whinney 1", "whinny", 0},
              {"Horse whinney 2", "whinny", 1},
              {"Horse canter past", "hooves", 1},
              {"Horse canter past 2", "hooves", 2},
              {"Horse snort", "snort", 0},
              {"Goat bleat 1 ", "goat", 0},
              {"Goat bleat 2", "goat", 1},
              {"Geese 1", "geese", 0},
              {"Geese 2", "geese", 1},
              {"Geese 3", "geese", 2}});
    // Random bank 4: weather.
    addRange(c, 201, ".raz", Category::OneShot,
             {{"Thunder rumble 1", "thunder", 0},  {"Thunder rumble 2", "thunder", 1},
              {"Thunder rumble 3", "thunder", 2},  {"Thunder rumble 4", "thunder", 3},
              {"Rolling thunder 1", "thunder", 4}, {"Rolling thunder 2", "thunder", 5},
              {"Rolling thunder 3", "thunder", 6}, {"Rolling thunder 4", "thunder", 7},
              {"Thundercrack 1", "thunder", 8},    {"Thundercrack 2", "thunder", 9},
              {"Thundercrack 3", "thunder", 10},   {"Treewind gust", "gust", 0},
              {"Small tree gust", "gust", 1},      {"Small gust", "gust", 2},
              {"Medium gust", "gust", 3},          {"Stormy gust", "gust", 4},
              {"High wind gust", "gust", 5},       {"High wind gust 2", "gust", 6},
              {"Blustery gust 1", "gust", 7},      {"Blustery gust 2", "gust", 8},
              {"Shingle wave", "wave", 0},         {"Small shingle wave", "wave", 1},
              {"Small wave 1", "wave", 2},         {"Small wave 2", "wave", 3},
              {"Small wave 3", "wave", 4},         {"Small wave 4", "wave", 5},
              {"Small wave 5", "wave", 6},         {"Large wave", "wave", 7}});
    // The Bwaves tones: four bands of four.
    static const char* bands[] = {"Alpha", "Beta", "Theta", "Delta"};
    // File numbers count from 1 and variants from 0, while the quotient picks the band and the
    // remainder the place in it. For k = 6 that gives "bin/b7.isx", caption "Beta3" and variant 6;
    // k = 15 ends at "Delta4". The order of the band names therefore fixes which file holds which
    // band.
    for (int k = 0; k < 16; ++k)
        c.push_back({"bin/b" + std::to_string(k + 1) + ".isx",
                     std::string(bands[k / 4]) + std::to_string(k % 4 + 1), Category::Tone, "binaural", k});
    // The one entry outside bin/, with its path spelled out in full.
    c.push_back({"config/alarms/default.wav", "Alarm", Category::Alarm, "alarm", 0});
    return c;
}

} // namespace

const std::vector<SoundEntry>& soundCatalog() {
    // Built on the first call, once even if several threads arrive together, and kept until the
    // program ends. Callers can hold the reference, or pointers to entries, because the vector
    // never changes afterwards.
    static const std::vector<SoundEntry> catalog = buildCatalog();
    return catalog;
}

// The beds sit a little above the one-shots, which come and go over them; both leave headroom for a full
// scenario of 34 beds under the peak ceiling. The tones are pure sines and sound louder than their value
// suggests; the alarm has to wake its listener.
double targetLoudnessLufs(Category category) {
    // Has no default label, so compilers that check enum switches can point out a category added
    // without a loudness.
    switch (category) {
    case Category::Loop:
        // LUFS is a decibel scale: 1 above the one-shots is about 12 percent more amplitude.
        return -17.0;
    case Category::Tone:
        return -18.0;
    case Category::OneShot:
        return -18.0;
    case Category::Alarm:
        // Seven decibels above the one-shots, or about 2.2 times their amplitude.
        return -11.0;
    }
    // Reached only by a value outside the enumerators; it gives the one-shot level, so the
    // function returns a number in that case too.
    return -18.0;
}

} // namespace ovalis::content
