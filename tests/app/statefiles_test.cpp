// The main window's state files against records in their stored layout,
// and reading files that are short, empty or damaged.
#include "app/statefiles.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// The expected main.tmp record: eight comma-separated fields closed by CRLF. The scenario name
// holds a comma of its own, so it tests the quoting: split on bare commas, 40 and 55 would each
// land one field too late.
const QByteArray kMainTmp = "\"True\",\"Rain, heavy\",40,55,\"Forest\",\"Lake.jpg\",\"Mine\",2\r\n";

// The stored bytes that main2Values() must produce and be read back from. The two are kept in step
// by hand, field for field, so a change to one needs the same change in the other.
QByteArray main2Golden() {
    QByteArray r = "100,40,60,3000,25";
    for (int i = 0; i < 12; ++i) r += i == 3 ? ",\"Dawn\"" : ",\"Currently Unassigned\"";
    r += ",\"16761024\",\"4194304\",\"33023\",\"16744576\",\"16777215\",\"5592405\",\"0\",\"16777215\",\"0\","
         "\"16777215\"";
    // The two flags are written bare as #FALSE# and #TRUE#, not as the quoted "True" of main.tmp.
    // Night stands twice at the end although main2Values() sets it once, in presets[12]; the last
    // field is presets[13], apart from the first twelve.
    r += ",\"\",\"\",\"\",\"thunder\",\"/opt/ovalis/visual/slideshow/default\",\"\",\"Default.jpg\",#FALSE#,#TRUE#";
    r += ",\"Night\",\"Night\",\"Currently Unassigned\"\r\n";
    return r;
}

Main2StateFile main2Values() {
    Main2StateFile s;
    s.ucSlider3 = 100;
    s.ucSlider2 = 40;
    s.ucSlider1 = 60;
    s.hscroll2 = 3000;
    s.ucSlider4 = 25;
    // All fourteen presets get the filler first, and 3 and 12 are overwritten after it; the other
    // way round the loop would wipe Dawn and Night.
    for (int i = 0; i < 14; ++i) s.presets[std::size_t(i)] = QStringLiteral("Currently Unassigned");
    s.presets[3] = QStringLiteral("Dawn");
    s.presets[12] = QStringLiteral("Night");
    const char* colours[] = {"16761024", "4194304", "33023", "16744576", "16777215",
                             "5592405",  "0",       "16777215", "0",     "16777215"};
    for (int i = 0; i < 10; ++i) s.schemeColours[std::size_t(i)] = QString::fromLatin1(colours[i]);
    // An empty string is a value here: it has to come out as a quoted empty field, not as nothing
    // between two commas.
    s.Text1 = QString();
    s.Text3 = QString();
    s.Text4 = QStringLiteral("thunder");
    s.remoteFolder = QStringLiteral("/opt/ovalis/visual/slideshow/default");
    s.remoteVideo = QString();
    s.Label24 = QStringLiteral("Default.jpg");
    s.customAuto = false;
    s.randomAuto = true;
    return s;
}

TEST(StateFiles, MainTmpMatchesTheStoredLayout) {
    test::TestProgram t;
    MainStateFile s;
    s.AlarmEnabled = QStringLiteral("True");
    s.LastScenarioName = QStringLiteral("Rain, heavy");
    s.Form3Threshold = 40;
    s.Form33Threshold = 55;
    s.Label23 = QStringLiteral("Forest");
    s.Label24 = QStringLiteral("Lake.jpg");
    s.SchemeName = QStringLiteral("Mine");
    s.SoundDriverIndex = 2;
    s.write(t.folder() + "/main.tmp");
    EXPECT_EQ(t.readFile("main.tmp"), kMainTmp);
    // The reader is given the golden bytes, not the file just written, so a mistake made alike in
    // writing and reading cannot cancel itself out.
    EXPECT_EQ(MainStateFile::read(t.writeFile("golden.tmp", kMainTmp)), s);
}

TEST(StateFiles, Main2TmpMatchesTheStoredLayout) {
    test::TestProgram t;
    main2Values().write(t.folder() + "/main2.tmp");
    EXPECT_EQ(t.readFile("main2.tmp"), main2Golden());
    const Main2StateFile read = Main2StateFile::read(t.writeFile("golden.tmp", main2Golden()));
    EXPECT_EQ(read, main2Values());
}

TEST(StateFiles, StatesTmpWritesAnUnsetPanoramicMarkEmpty) {
    test::TestProgram t;
    StatesFile s;
    s.SlideshowShowing = 0;
    s.RemoteShowing = 0;
    s.MainPageShowing = 2;
    s.write(t.folder() + "/STATES.tmp");
    // An unset mark still keeps its place, as the nothing before the first comma; without that
    // comma the other three would move up a field.
    EXPECT_EQ(t.readFile("STATES.tmp"), ",0,0,2\r\n");
    const StatesFile read = StatesFile::read(t.folder() + "/states.tmp"); // either spelling
    EXPECT_FALSE(read.PanoramicShowing.has_value());
    EXPECT_EQ(read.MainPageShowing, 2);

    // The second write goes to the same name and must replace the record, not add a line: the file
    // is expected to hold one record again.
    s.PanoramicShowing = 2;
    s.write(t.folder() + "/STATES.tmp");
    EXPECT_EQ(t.readFile("STATES.tmp"), "2,0,0,2\r\n");
    EXPECT_EQ(StatesFile::read(t.folder() + "/STATES.tmp").PanoramicShowing, 2);
}

TEST(StateFiles, ShortEmptyAndDamagedFilesLeaveWhatTheyLackUnset) {
    test::TestProgram t;
    // Missing, empty: nothing at all.
    EXPECT_EQ(MainStateFile::read(t.folder() + "/none.tmp"), MainStateFile{});
    EXPECT_EQ(Main2StateFile::read(t.writeFile("empty.tmp", "")), Main2StateFile{});

    // Cut after field 7: the driver stays unset, not 0.
    const MainStateFile cut = MainStateFile::read(t.writeFile("cut.tmp", "\"False\",\"\",1,2,\"a\",\"b\",\"c\""));
    // The record has no line end, yet its last field, "c", still counts as the seventh.
    EXPECT_EQ(cut.AlarmEnabled, "False");
    EXPECT_EQ(cut.LastScenarioName, ""); // an explicit empty field is a value
    EXPECT_EQ(cut.SchemeName, "c");
    EXPECT_FALSE(cut.SoundDriverIndex.has_value());

    // A number that is not one, or out of the 16-bit range, is left unset
    // and the fields after it still count.
    const MainStateFile bad = MainStateFile::read(t.writeFile("bad.tmp", "\"True\",\"\",abc,99999,\"\",\"\",\"\",3"));
    // Neither abc nor 99999, which is above 32767, gives a number, but each uses up its field, so
    // the 3 is still read as the eighth.
    EXPECT_FALSE(bad.Form3Threshold.has_value());
    EXPECT_FALSE(bad.Form33Threshold.has_value());
    EXPECT_EQ(bad.SoundDriverIndex, 3);

    // main2.tmp cut inside the presets: the later presets stay unset.
    const Main2StateFile shortMain2 = Main2StateFile::read(t.writeFile("short2.tmp", "1,2,3,4,5,\"A\",\"B\""));
    // Five numbers come before the presets, so "A" is presets[0] and "B" presets[1].
    EXPECT_EQ(shortMain2.presets[1], "B");
    EXPECT_FALSE(shortMain2.presets[2].has_value());
    EXPECT_FALSE(shortMain2.presets[13].has_value());
    EXPECT_FALSE(shortMain2.randomAuto.has_value());

    // Bytes that are no text at all do not crash the reader.
    const Main2StateFile garbage = Main2StateFile::read(t.writeFile("garbage.tmp", QByteArray("\xff\x00\"\x01\n", 5)));
    // The length 5 is passed with the bytes because the second one is zero, where a plain C string
    // would end. The quote among them is never closed.
    EXPECT_FALSE(garbage.ucSlider3.has_value());
    EXPECT_FALSE(garbage.ucSlider2.has_value());
}

} // namespace
