// The main window's state files: main.tmp, main2.tmp and STATES.tmp. Reading
// never fails, and every value read is written back and read again unchanged
// (the exit writes what the start read).
#include "fuzzing.h"

#include "app/statefiles.h"
#include "platform/errors.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace ovalis::fuzz {

// Each seed goes through the real write() into one scratch file and is then added under its own
// name. The same path is used again for the next seed, so a seed has to be added before the next
// write replaces its bytes.
void writeSeeds(Seeds& seeds) {
    const QString scratch = testProgram().folder() + QStringLiteral("/seed.tmp");
    MainStateFile main;
    main.AlarmEnabled = QStringLiteral("True");
    // The quotation marks inside the name make the seed cover a text value that holds the
    // character text is commonly quoted with; the -3 below does the same for a negative number.
    main.LastScenarioName = QStringLiteral("Night \"rain\"");
    main.Form3Threshold = 70;
    main.Form33Threshold = -3;
    main.Label23 = QStringLiteral("default");
    main.Label24 = QStringLiteral("default.jpg");
    main.SchemeName = QStringLiteral("Forest");
    main.SoundDriverIndex = 2;
    main.write(scratch);
    seeds.addFile(QStringLiteral("main.tmp"), scratch);

    Main2StateFile main2;
    main2.ucSlider3 = 100;
    main2.ucSlider2 = 40;
    main2.ucSlider1 = 55;
    main2.hscroll2 = 10;
    main2.ucSlider4 = 80;
    for (std::size_t i = 0; i < main2.presets.size(); ++i)
        main2.presets[i] = QStringLiteral("Preset %1").arg(i);
    // Colours are kept as decimal text, not hexadecimal: 0x102030 is 1056816, so the first entry
    // is "1056816" and the second, twice that, "2113632".
    for (std::size_t i = 0; i < main2.schemeColours.size(); ++i)
        main2.schemeColours[i] = QString::number(0x102030 * int(i + 1));
    main2.Text1 = QStringLiteral("note");
    main2.Text3 = QStringLiteral("x");
    main2.Text4 = QStringLiteral("y");
    main2.remoteFolder = QStringLiteral("/home/user/Videos");
    // A comma inside the value, so that the corpus holds a text with a likely separator in it.
    main2.remoteVideo = QStringLiteral("a, b.mp4");
    main2.Label24 = QStringLiteral("pan.jpg");
    main2.customAuto = true;
    main2.randomAuto = false;
    main2.write(scratch);
    seeds.addFile(QStringLiteral("main2.tmp"), scratch);

    StatesFile states;
    states.PanoramicShowing = 1;
    states.SlideshowShowing = 0;
    states.RemoteShowing = 1;
    states.MainPageShowing = 3;
    states.write(scratch);
    seeds.addFile(QStringLiteral("STATES.tmp"), scratch);
    // No field is set here, so this seed shows the form write() gives to values that are absent.
    StatesFile unset;
    unset.write(scratch);
    seeds.addFile(QStringLiteral("STATES-unset.tmp"), scratch);

    // The settings the output's name is kept in beside the number.
    QFile ini(scratch);
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[Options]\r\nSound Output=Headset\r\nSound Output Driver=2\r\n");
    // Closing flushes the buffered text to disk; adding the seed before that could pick up an
    // empty file.
    ini.close();
    seeds.addFile(QStringLiteral("ovalis6.ini"), scratch);
}

namespace {

// A value that was read is there again, the same, after the round trip.
template <class T> bool kept(const std::optional<T>& read, const std::optional<T>& again) {
    // Only a value that was read has to survive. With nothing read the check passes whatever comes
    // back, but 70 read and nothing read again fails, because a filled optional never equals an
    // empty one.
    return !read || read == again;
}

// Every call overwrites the same again.tmp. That is harmless because the result is returned by
// value, and the input in state.tmp is not touched, so fuzzOne can read it once for each file
// type.
template <class File> File roundTrip(const File& file) {
    const QString path = testProgram().folder() + QStringLiteral("/again.tmp");
    file.write(path);
    return File::read(path);
}

} // namespace

// The output's name kept beside main.tmp's number, read from the input as the
// settings store's file: it is read beside its own number only, and kept
// again as it was read it reads back the same.
void outputName(const QByteArray& data) {
    const QString folder = testProgram().folder() + QStringLiteral("/fuzzsettings");
    QDir().mkpath(folder);
    const QString app = QStringLiteral("ovalis6");
    QFile file(folder + u'/' + app + QStringLiteral(".ini"));
    // A short write counts as a failure too, since the store would otherwise be tested on only
    // part of the input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "input written");
    // The bytes must be on disk before the store below reads the file.
    file.close();
    IniSettingsStore store(folder);
    // Both handlers do nothing: arbitrary input may well make the store refuse a value or fail to
    // save, and neither is an error for this check.
    store.setSaveFailureHandler([](const QString&) {});
    store.setRefusalHandler([](const QString&) {});
    bool ok = false;
    // Spaces around the number are dropped, so " 2 " gives 2. Text that is no number, or one
    // beyond 32 bits, gives 0 and leaves ok false.
    const qint32 driver =
        store.GetSetting(app, QStringLiteral("Options"), QStringLiteral("Sound Output Driver"))
            .trimmed()
            .toInt(&ok);
    const QString name = readOutputName(store, app, driver);
    // Without a readable number driver is 0, and a name must not be handed out for that 0 as if it
    // had been stored.
    if (!ok) FUZZ_CHECK(name.isEmpty());
    // The neighbouring number must find no name: with 2 in the file, asking for 3 gives an empty
    // one. The guard keeps driver + 1 from overflowing at the largest qint32.
    if (driver < std::numeric_limits<qint32>::max())
        FUZZ_CHECK(readOutputName(store, app, driver + 1).isEmpty());
    try {
        storeOutputName(store, app, driver, name);
        // Reached only when the store took the value; a refusal thrown as Error skips the
        // comparison.
        FUZZ_CHECK(readOutputName(store, app, driver) == name);
    } catch (const Error&) {
        // a value the store cannot keep is said by the store, and changes nothing
    }
}

// The same bytes are given to each reader in turn, whichever file they resemble, so a seed for one
// format is also malformed input for the others.
void fuzzOne(const QByteArray& data) {
    outputName(data);
    const QString path = writeInput(QStringLiteral("state.tmp"), data);

    const MainStateFile main = MainStateFile::read(path);
    const MainStateFile mainAgain = roundTrip(main);
    FUZZ_CHECK(kept(main.AlarmEnabled, mainAgain.AlarmEnabled));
    FUZZ_CHECK(kept(main.LastScenarioName, mainAgain.LastScenarioName));
    FUZZ_CHECK(kept(main.Form3Threshold, mainAgain.Form3Threshold));
    FUZZ_CHECK(kept(main.Form33Threshold, mainAgain.Form33Threshold));
    FUZZ_CHECK(kept(main.Label23, mainAgain.Label23));
    FUZZ_CHECK(kept(main.Label24, mainAgain.Label24));
    FUZZ_CHECK(kept(main.SchemeName, mainAgain.SchemeName));
    FUZZ_CHECK(kept(main.SoundDriverIndex, mainAgain.SoundDriverIndex));
    // The first trip compares only the values that were read. The second starts from a file that
    // write() itself made, so here the whole object must match, absent values included.
    FUZZ_CHECK(roundTrip(mainAgain) == mainAgain);

    const Main2StateFile main2 = Main2StateFile::read(path);
    const Main2StateFile main2Again = roundTrip(main2);
    FUZZ_CHECK(kept(main2.ucSlider3, main2Again.ucSlider3));
    FUZZ_CHECK(kept(main2.ucSlider2, main2Again.ucSlider2));
    FUZZ_CHECK(kept(main2.ucSlider1, main2Again.ucSlider1));
    FUZZ_CHECK(kept(main2.hscroll2, main2Again.hscroll2));
    FUZZ_CHECK(kept(main2.ucSlider4, main2Again.ucSlider4));
    // The index goes into the message, so a failure names the entry that changed.
    for (std::size_t i = 0; i < main2.presets.size(); ++i)
        FUZZ_CHECK(kept(main2.presets[i], main2Again.presets[i]), QStringLiteral("preset %1").arg(i));
    for (std::size_t i = 0; i < main2.schemeColours.size(); ++i)
        FUZZ_CHECK(kept(main2.schemeColours[i], main2Again.schemeColours[i]),
                   QStringLiteral("colour %1").arg(i));
    FUZZ_CHECK(kept(main2.Text1, main2Again.Text1));
    FUZZ_CHECK(kept(main2.Text3, main2Again.Text3));
    FUZZ_CHECK(kept(main2.Text4, main2Again.Text4));
    FUZZ_CHECK(kept(main2.remoteFolder, main2Again.remoteFolder));
    FUZZ_CHECK(kept(main2.remoteVideo, main2Again.remoteVideo));
    FUZZ_CHECK(kept(main2.Label24, main2Again.Label24));
    FUZZ_CHECK(kept(main2.customAuto, main2Again.customAuto));
    FUZZ_CHECK(kept(main2.randomAuto, main2Again.randomAuto));
    FUZZ_CHECK(roundTrip(main2Again) == main2Again);

    const StatesFile states = StatesFile::read(path);
    const StatesFile statesAgain = roundTrip(states);
    FUZZ_CHECK(kept(states.PanoramicShowing, statesAgain.PanoramicShowing));
    FUZZ_CHECK(kept(states.SlideshowShowing, statesAgain.SlideshowShowing));
    FUZZ_CHECK(kept(states.RemoteShowing, statesAgain.RemoteShowing));
    FUZZ_CHECK(kept(states.MainPageShowing, statesAgain.MainPageShowing));
}

} // namespace ovalis::fuzz
