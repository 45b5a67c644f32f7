// Checks of the generated program folder: every built-in file is there, decodes, is clean, sits at its
// category's loudness, loops without a seam, and is made the same way at every build.

#include "audiofile.h"
#include "catalog.h"
#include "measure.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

using namespace ovalis::content;
namespace fs = std::filesystem;

namespace {

const fs::path kRoot = OVALIS_PROGRAM_DIR;

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that themselves. Binary mode keeps the bytes as they are on disk.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test decodes what it needs once.
const Audio& decoded(const SoundEntry& e) {
    // The cache lives as long as the process and is keyed by file name. References to its entries
    // stay valid when more are added, because a std::map does not move its elements, so callers
    // may hold one while decoding another file.
    static std::map<std::string, Audio> cache;
    auto it = cache.find(e.file);
    if (it == cache.end()) it = cache.emplace(e.file, readAudioFile((kRoot / e.file).string())).first;
    return it->second;
}

// The entries keep the order of the catalogue, and ContentTones needs that order to split the
// tones into bands.
std::vector<SoundEntry> entriesOf(Category c) {
    std::vector<SoundEntry> out;
    for (const SoundEntry& e : soundCatalog())
        if (e.category == c) out.push_back(e);
    return out;
}

bool isLooped(Category c) {
    return c == Category::Loop || c == Category::Tone;
}

class EachCategory : public ::testing::TestWithParam<Category> {};
// A separate suite, so that the seam test runs only for the categories that are played in a loop.
class LoopedCategory : public ::testing::TestWithParam<Category> {};

} // namespace

TEST(ContentCatalog, NamesTheSlotsOfEveryBank) {
    std::set<std::string> files;
    std::map<Category, int> counts;
    for (const SoundEntry& e : soundCatalog()) {
        // The insertion reports false when the file name is already in the set, which would mean
        // that two slots share one file.
        EXPECT_TRUE(files.insert(e.file).second) << "two entries for " << e.file;
        ++counts[e.category];
    }
    // A category without entries reads as 0 here and fails its check.
    EXPECT_EQ(counts[Category::Loop], 34);
    EXPECT_EQ(counts[Category::OneShot], 112);
    EXPECT_EQ(counts[Category::Tone], 16);
    EXPECT_EQ(counts[Category::Alarm], 1);
    for (const char* f : {"bin/1.isz", "bin/17.isz", "bin/51.isz", "bin/67.isz", "bin/101.raz", "bin/128.raz",
                          "bin/51.raz", "bin/78.raz", "bin/151.raz", "bin/178.raz", "bin/201.raz",
                          "bin/228.raz", "bin/b1.isx", "bin/b16.isx", "config/alarms/default.wav"})
        EXPECT_TRUE(files.count(f)) << f;
    // Captions keep their exact spelling, trailing blanks included.
    const auto& c = soundCatalog();
    // An unknown file gives an empty caption, so a missing entry fails the comparison instead of
    // passing unnoticed.
    auto captionOf = [&](const std::string& file) {
        for (const SoundEntry& e : c)
            if (e.file == file) return e.caption;
        return std::string();
    };
    EXPECT_EQ(captionOf("bin/61.isz"), "Night crickets");
    EXPECT_EQ(captionOf("bin/103.raz"), "Tawny owl ");
    EXPECT_EQ(captionOf("bin/174.raz"), "Goat bleat 1 ");
    EXPECT_EQ(captionOf("bin/b9.isx"), "Theta1");
}

TEST_P(EachCategory, DecodesCleanAndWithinLength) {
    for (const SoundEntry& e : entriesOf(GetParam())) {
        SCOPED_TRACE(e.file + " \"" + e.caption + "\"");
        const Audio& a = decoded(e);
        // The ASSERT ends the test for this category, since the checks after it expect stereo
        // sound.
        ASSERT_EQ(a.channels, 2);
        EXPECT_EQ(a.rate, 44100);
        const double seconds = static_cast<double>(a.frames()) / a.rate;
        // Looped sounds have to last 20 to 60 seconds, the others half a second to 8 seconds.
        if (isLooped(e.category)) {
            EXPECT_GE(seconds, 20.0);
            EXPECT_LE(seconds, 60.0);
        } else {
            EXPECT_GE(seconds, 0.5);
            EXPECT_LE(seconds, 8.0);
        }
        EXPECT_LE(peakDb(a), kPeakCeilingDb);
        EXPECT_LT(dcOffset(a), 0.002);
    }
}

TEST_P(EachCategory, EverySoundAtTheCategorysLoudness) {
    // Perceived loudness, so that a bass-heavy sound (fire, sea, thunder) is not left quieter than a shrill
    // one (cicadas, gusts) of the same category.
    const double target = targetLoudnessLufs(GetParam());
    // Each file may lie up to 2 units on either side of its category's target, so two files of one
    // category can differ by at most 4.
    for (const SoundEntry& e : entriesOf(GetParam()))
        EXPECT_NEAR(loudnessLufs(decoded(e)), target, 2.0) << e.file << " \"" << e.caption << "\"";
}

TEST(ContentOneShots, StartSoundingAtOnce) {
    for (const SoundEntry& e : entriesOf(Category::OneShot))
        EXPECT_LE(leadingSilenceSeconds(decoded(e)), 0.05) << e.file << " \"" << e.caption << "\"";
}

TEST_P(LoopedCategory, LoopsJoinWithoutASeam) {
    for (const SoundEntry& e : entriesOf(GetParam())) {
        SCOPED_TRACE(e.file + " \"" + e.caption + "\"");
        const SeamReport r = seamReport(decoded(e));
        // The jump from the last sample back to the first may be no larger than the largest jump
        // inside the sound itself, so a rough sound is allowed a rougher join than a smooth one.
        EXPECT_LE(r.junctionStep, r.maxBodyStep);
        // The floor of 1.5 dB is for very even sounds: if the level inside moves by only 0.4 dB,
        // the join may still step by 1.5, while a sound that moves by 3 dB may step by 3.
        EXPECT_LE(r.levelStepDb, std::max(1.5, r.maxBodyLevelStepDb));
    }
}

std::string categoryName(const ::testing::TestParamInfo<Category>& info) {
    // The table is indexed by the number of the enum value, so its order has to follow the
    // declaration of Category. GoogleTest needs these names to be unique and made of letters and
    // digits.
    static const char* const names[] = {"Loop", "Tone", "OneShot", "Alarm"};
    return names[static_cast<int>(info.param)];
}

// The TEST_P bodies above run only through these instantiations, so a new category has to be added
// here to be checked.
INSTANTIATE_TEST_SUITE_P(Sounds, EachCategory,
                         ::testing::Values(Category::Loop, Category::Tone, Category::OneShot,
                                           Category::Alarm),
                         categoryName);
INSTANTIATE_TEST_SUITE_P(Sounds, LoopedCategory, ::testing::Values(Category::Loop, Category::Tone),
                         categoryName);

// Counts the sign changes of one channel to find its frequency.
double channelFrequency(const Audio& a, int channel) {
    // A full wave changes sign twice, hence the division by 2. A 200 Hz tone of 20 seconds gives
    // about 8000 changes, and 8000 / 2 / 20 is 200 again. One change more or less moves that
    // result by only 0.025 Hz, fine enough for the narrow bands below.
    int crossings = 0;
    for (size_t i = 1; i < a.frames(); ++i)
        if ((a.samples[(i - 1) * 2 + channel] < 0) != (a.samples[i * 2 + channel] < 0)) ++crossings;
    return crossings / 2.0 / (static_cast<double>(a.frames()) / a.rate);
}

TEST(ContentTones, BeatInsideTheirBandStepping) {
    struct Band {
        const char* name;
        double low, high;
    };
    const Band bands[] = {{"Alpha", 8, 13}, {"Beta", 13, 30}, {"Theta", 4, 8}, {"Delta", 0.5, 4}};
    const auto tones = entriesOf(Category::Tone);
    // The loop indexes up to 15, so a shorter list has to end the test here.
    ASSERT_EQ(tones.size(), 16u);
    for (int b = 0; b < 4; ++b) {
        double previous = 0;
        for (int k = 0; k < 4; ++k) {
            // Four tones belong to each band, so band 2, Theta, starts at entry 8, the ninth tone.
            const SoundEntry& e = tones[b * 4 + k];
            SCOPED_TRACE(e.caption);
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the caption begins with the band's name.
            EXPECT_EQ(e.caption.rfind(bands[b].name, 0), 0u);
            const Audio& a = decoded(e);
            // The two ears get slightly different frequencies, and the beat is the difference
            // between them.
            const double beat = std::fabs(channelFrequency(a, 1) - channelFrequency(a, 0));
            EXPECT_GE(beat, bands[b].low);
            EXPECT_LE(beat, bands[b].high);
            // The beat has to rise from each tone to the next within a band. The previous value
            // starts again at 0 for each band, because Theta lies below Beta.
            EXPECT_GT(beat, previous);
            previous = beat;
        }
    }
}

TEST(ContentFiles, NoTwoAlikeAndBinWithinItsBudget) {
    // The key is the whole content of a file and the value its name, so a second file with the
    // same bytes is caught and the first one can be named.
    std::map<std::string, std::string> seen;
    uintmax_t binBytes = 0;
    for (const SoundEntry& e : soundCatalog()) {
        const std::string bytes = slurp(kRoot / e.file);
        ASSERT_FALSE(bytes.empty()) << e.file;
        auto [it, fresh] = seen.emplace(bytes, e.file);
        EXPECT_TRUE(fresh) << e.file << " is the same as " << it->second;
    }
    // This adds up all that lies in bin, including files that the catalogue does not name.
    for (const auto& entry : fs::directory_iterator(kRoot / "bin"))
        binBytes += entry.file_size();
    EXPECT_LE(binBytes, 80u * 1000 * 1000);
}

TEST(ContentFiles, PictureCursorAndPalette) {
    // Qt keeps a reference to argc, so the variable has to outlive the application object.
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    int slides = 0;
    for (const auto& entry : fs::directory_iterator(kRoot / "visual/slideshow/default")) {
        if (entry.path().extension() != ".jpg") continue;
        const QImage img(QString::fromStdString(entry.path().string()));
        EXPECT_EQ(img.size(), QSize(1920, 1080)) << entry.path();
        ++slides;
    }
    EXPECT_GE(slides, 8);

    // The panorama is at least three screens wide and its two ends meet: the step from the last column to the
    // first is no larger than the steps between neighbouring columns inside it.
    const QImage pano(QString::fromStdString((kRoot / "visual/panoramics/default.jpg").string()));
    ASSERT_FALSE(pano.isNull());
    EXPECT_GE(pano.width(), 3 * 1920);
    // The result is the average over all rows of the summed red, green and blue differences, so it
    // runs from 0 for equal columns to 765 for black against white.
    auto columnStep = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < pano.height(); ++y) {
            const QRgb p = pano.pixel(a, y), q = pano.pixel(b, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
        return sum / pano.height();
    };
    double largest = 0;
    // Every seventh pair of neighbours is enough to find the usual largest step and saves most of
    // the pixel reads.
    for (int x = 1; x < pano.width(); x += 7)
        largest = std::max(largest, columnStep(x - 1, x));
    EXPECT_LE(columnStep(pano.width() - 1, 0), largest);

    QImageReader cursor(QString::fromStdString((kRoot / "blank.cur").string()), "cur");
    const QImage cur = cursor.read();
    ASSERT_FALSE(cur.isNull()) << cursor.errorString().toStdString();
    EXPECT_EQ(cur.size(), QSize(32, 32));
    // In this format each pixel carries its own alpha value, which must be 0 everywhere for the
    // cursor to be invisible.
    const QImage argb = cur.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(argb.pixel(x, y)), 0) << x << "," << y;

    const std::string pal = slurp(kRoot / "XP.pal");
    // Three letters and 45 colours of four bytes each make 183. The ASSERT also keeps the indexing
    // below inside the string.
    ASSERT_EQ(pal.size(), 183u);
    EXPECT_EQ(pal.substr(0, 3), "Pal");
    std::set<uint32_t> colours;
    for (int k = 0; k < 45; ++k) {
        // The lowest byte comes first in the file. The cast to unsigned char matters: a byte of
        // 200 held in a signed char would be -56 and would fill the upper bytes with ones.
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(pal[3 + 4 * k + b])) << (8 * b);
        EXPECT_EQ(v >> 24, 0u) << "colour " << k << " must not be a system colour";
        colours.insert(v);
    }
    EXPECT_GE(colours.size(), 40u);
}

TEST(ContentFiles, GeneratedAgainGivesTheSameBytes) {
    // A sample of each kind of output, regenerated into a scratch folder.
    const fs::path scratch =
        fs::temp_directory_path() / ("ovalis_content_again_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same number would add its files to the count
    // below.
    fs::remove_all(scratch);
    for (const char* only :
         {"bin/b16.isx", "bin/174.raz", "config/alarms", "Alpine lake", "blank.cur", "XP.pal"}) {
        // The quotes keep an argument with a blank in it, such as Alpine lake, in one piece for
        // the shell.
        const std::string cmd = std::string("\"") + OVALIS_CONTENT_GEN + "\" \"" + scratch.string() +
                                "\" --only \"" + only + "\" > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        if (!entry.is_regular_file()) continue;
        // The path below the scratch folder is also the path below the program folder, which pairs
        // each new file with the built one.
        const fs::path rel = fs::relative(entry.path(), scratch);
        EXPECT_EQ(slurp(entry.path()), slurp(kRoot / rel)) << rel;
        ++compared;
    }
    // Each of the six arguments has to produce one file. Without this count a generator that wrote
    // nothing would pass, because the loop would have nothing to compare.
    EXPECT_EQ(compared, 6);
    fs::remove_all(scratch);
}
