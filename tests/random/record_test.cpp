// The random bank record: sixty whole numbers, written by dosave, read by
// doload, through the configuration buttons and at unload.
#include "randomfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace ovalis;
using namespace ovalis::test;

namespace {

// Sixty items in the record's layout, item n holding `value(n)`.
QByteArray record(const std::function<QString(int)>& value, const char* separator = ",") {
    // Items count from 1 as in the record, so value(1) comes first. The line ends in a carriage
    // return and line feed, which the exact comparison with a saved file needs.
    QStringList items;
    for (int n = 1; n <= 60; ++n)
        items << value(n);
    return items.join(QString::fromLatin1(separator)).toLatin1() + "\r\n";
}

} // namespace

class Record : public RandomBanks {
protected:
    // Volumes become 101 to 128 and frequencies 9 to 252. No two slots share a volume or a
    // frequency, so a swap between slots shows, and nothing reaches 255, where the slider would
    // cut it.
    void setDistinct(frmrandommain& page) {
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            page.volumeSlider(k).setValue(100 + k);
            page.frequencySlider(k).setValue(k * 9);
        }
    }
    void expectDistinct(frmrandommain& page) {
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            EXPECT_EQ(page.volumeSlider(k).value(), 100 + k) << "slot " << k;
            EXPECT_EQ(page.frequencySlider(k).value(), k * 9) << "slot " << k;
        }
    }
    // Checks for the values a bank starts with, so it fits only a bank whose sliders the test has
    // not set.
    void expectUntouched(frmrandommain& page) {
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            EXPECT_EQ(page.volumeSlider(k).value(), 220) << "slot " << k;
            EXPECT_EQ(page.frequencySlider(k).value(), 0) << "slot " << k;
        }
    }
};

TEST_F(Record, RoundTripWritesOneLineOfSixtyNumbersInTheStoredOrder) {
    frmrandommain& one = bank(1);
    setDistinct(one);
    main().ucSlider5.setValue(33); // the Bwaves mirror, item 19
    main().ucSlider3.setValue(44); // the master mirror, item 20
    // dosave does not make missing folders, as the failed save test below shows, so the path uses
    // the bank's own configuration folder.
    const QString path = t.folder() + QStringLiteral("/config/main/random bank 1/mine.rcf");
    one.dosave(path);
    // The stored order is volumes 1 to 18, two mirrors, frequencies 1 to 14, volumes 19 to 28 with
    // slot 23 written three times, then frequencies 15 to 28. Item 21 is thus slot 1 at 9, item 35
    // slot 19 at 119, and item 47 slot 15 at 135. Changing this order would make stored files load
    // into the wrong sliders.
    const QByteArray expected = record([](int n) {
        if (n <= 18) return QString::number(100 + n);
        if (n == 19) return QStringLiteral("33");
        if (n == 20) return QStringLiteral("44");
        if (n <= 34) return QString::number((n - 20) * 9);
        if (n <= 38) return QString::number(100 + n - 16); // slots 19 to 22
        if (n <= 41) return QStringLiteral("123");         // slot 23, three times
        if (n <= 46) return QString::number(100 + n - 18); // slots 24 to 28
        return QString::number((n - 32) * 9);
    });
    EXPECT_EQ(t.readFile(QStringLiteral("config/main/random bank 1/mine.rcf")), expected);

    // Loaded back at once, and on another bank, it sets the same sliders.
    one.doload(path);
    // Bank 1 already held these values, so this shows only that loading disturbs nothing. Bank 2,
    // still at its start values, shows that the record really sets the sliders and is not tied to
    // the bank that wrote it.
    expectDistinct(one);
    bank(2).doload(path);
    expectDistinct(bank(2));
    EXPECT_TRUE(t.dialogs().calls().empty());
}

TEST_F(Record, ReadsARecordAlreadyOnDisk) {
    // Items 19, 20, 39 and 41 are never read; slot 23 takes item 40. Items
    // spread over lines, blanks, an empty item (0) and a fraction load too,
    // and whatever follows item 60 is left.
    QStringList items;
    // Item n holds n, so the value found in a slider names the item it was read from.
    for (int n = 1; n <= 60; ++n)
        items << QString::number(n);
    // The items that are not read get values that would stand out if one of them reached a slider:
    // 7 or 9 in slot 23, 999 or -5 in a mirror.
    items[19 - 1] = QStringLiteral("999");
    items[20 - 1] = QStringLiteral("-5");
    items[39 - 1] = QStringLiteral("7");
    items[40 - 1] = QStringLiteral("140");
    items[41 - 1] = QStringLiteral("9");
    items[2 - 1] = QString();
    items[3 - 1] = QStringLiteral(" 2.5 ");
    // Item 21 is the frequency of slot 1. 300 is above the slider's range and ends as 255, without
    // a message.
    items[21 - 1] = QStringLiteral("300");
    // The line feed takes the place of the comma between items 30 and 31, so a line end must
    // separate items just as a comma does.
    const QByteArray text = (items.mid(0, 30).join(u',') + QStringLiteral("\n") + items.mid(30).join(u',') +
                             QStringLiteral(",77,78\r\n"))
                                .toLatin1();
    const QString path = t.writeFile(QStringLiteral("rand3.ini"), text);
    frmrandommain& page = bank(3);
    page.doload(path);
    EXPECT_TRUE(t.dialogs().calls().empty());
    EXPECT_EQ(page.volumeSlider(1).value(), 1);
    EXPECT_EQ(page.volumeSlider(2).value(), 0);
    EXPECT_EQ(page.volumeSlider(3).value(), 2);
    EXPECT_EQ(page.volumeSlider(18).value(), 18);
    EXPECT_EQ(page.frequencySlider(1).value(), 255);
    EXPECT_EQ(page.frequencySlider(14).value(), 34);
    EXPECT_EQ(page.volumeSlider(19).value(), 35);
    EXPECT_EQ(page.volumeSlider(22).value(), 38);
    EXPECT_EQ(page.volumeSlider(23).value(), 140);
    EXPECT_EQ(page.volumeSlider(24).value(), 42);
    EXPECT_EQ(page.frequencySlider(28).value(), 60);
    // The mirrors agree with the main window and not with the file's 999 and -5.
    EXPECT_EQ(page.ucSlider19.value(), main().ucSlider5.value());
    EXPECT_EQ(page.ucSlider20.value(), main().ucSlider3.value());
}

TEST_F(Record, AVolumeItemReachesTheSoundStillPlaying) {
    writeBankSounds(2);
    setMasterAndGroup(100, 100);
    bank(2).Label_Click(23);
    const QString path =
        t.writeFile(QStringLiteral("part.scs"),
                    record([](int n) { return n == 40 ? QStringLiteral("14") : QStringLiteral("220"); }));
    bank(2).doload(path);
    EXPECT_EQ(sound().GetVolume(bank(2).slot(23).channel), 17);
}

TEST_F(Record, AFileThatCannotBeReadShowsTheBanksMessageAndChangesNothing) {
    struct Case {
        const char* what;
        QByteArray contents; // empty: no file
    };
    // 100 differs from both start values, 220 and 0. If a load set sliders while still reading,
    // the good items ahead of the bad one would show in expectUntouched.
    QStringList items;
    for (int n = 1; n <= 60; ++n)
        items << QStringLiteral("100");
    QStringList wordAt30 = items;
    wordAt30[29] = QStringLiteral("loud");
    // The faults sit at different depths: no file at all, an end one item short, a word halfway,
    // and a quoted word after four good numbers.
    const Case cases[] = {
        {"missing", QByteArray()},
        {"59 items", (items.mid(0, 59).join(u',') + QStringLiteral("\r\n")).toLatin1()},
        {"a word at item 30", (wordAt30.join(u',') + QStringLiteral("\r\n")).toLatin1()},
        {"a quoted word at item 5", QByteArray("1,2,3,4,\"five\",") + items.mid(5).join(u',').toLatin1()},
    };
    // One text for each bank, in bank order. They differ in spacing and in the full stop, and the
    // comparison is exact, so they must not be made alike.
    const char* messages[] = {
        "The file could not be opened correctly - 1.", "The file could not be opened correctly -2",
        "The file could not be opened correctly -3", "The file could not be opened correctly -4"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty contents select a name that is never written.
        const QString path = c.contents.isEmpty() ? t.folder() + QStringLiteral("/nothing.ini")
                                                  : t.writeFile(QStringLiteral("damaged.ini"), c.contents);
        for (int n = 1; n <= 4; ++n) {
            // The answer is queued before the load because the message box takes it while doload
            // runs.
            t.dialogs().answerMsgBox(vbOK);
            bank(n).doload(path);
            ASSERT_EQ(t.dialogs().calls().size(), 1u);
            EXPECT_EQ(t.dialogs().calls().at(0).prompt, QString::fromLatin1(messages[n - 1]));
            EXPECT_EQ(t.dialogs().calls().at(0).style & vbInformation, vbInformation);
            // Clearing the calls lets the next bank again expect exactly one, at position 0.
            t.dialogs().clearCalls();
            expectUntouched(bank(n));
        }
    }
}

TEST_F(Record, TheConfigurationButtonsOfferTheBanksFolder) {
    frmrandommain& four = bank(4);
    setDistinct(four);
    const QString folder = t.folder() + QStringLiteral("/config/main/random bank 4");
    t.dialogs().answerFileDialog(folder + QStringLiteral("/storm.rcf"));
    four.chameleonButton33_Click();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    const FileDialogRequest& save = t.dialogs().calls().at(0).file;
    EXPECT_EQ(save.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(save.initDir, folder);
    EXPECT_EQ(save.filter, "Random Config Files (*.rcf)|*.rcf");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/storm.rcf")));

    // The save dialog offers the last file; a cancel writes nothing.
    t.dialogs().answerFileDialog(QString());
    four.chameleonButton33_Click();
    // The calls are not cleared in this test, so they add up: 0 is the first save, 1 the cancelled
    // save, 2 the cancelled load.
    EXPECT_EQ(t.dialogs().calls().at(1).file.fileName, folder + QStringLiteral("/storm.rcf"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    // The load dialog starts empty; a cancel loads nothing.
    four.chameleonButton6_Click();
    t.dialogs().answerFileDialog(QString());
    four.chameleonButton34_Click();
    EXPECT_TRUE(t.dialogs().calls().at(2).file.fileName.isEmpty());
    EXPECT_EQ(four.frequencySlider(5).value(), 0);
    t.dialogs().answerFileDialog(folder + QStringLiteral("/storm.rcf"));
    four.chameleonButton34_Click();
    expectDistinct(four);
}

TEST_F(Record, UnloadWritesThePreviousRunFile) {
    setDistinct(bank(2));
    ASSERT_TRUE(bank(2).Unload());
    // Unload itself must have written rand2.ini in the program folder, since nothing else in this
    // test saves. The bank is fetched again after the unload instead of through a kept reference.
    f().randomBank(2).doload(t.folder() + QStringLiteral("/rand2.ini"));
    expectDistinct(bank(2));
}

TEST_F(Record, AFailedSaveIsToldAndKeepsWhatWasThere) {
    // A folder that is not there, and a name already taken by a folder.
    const QString missing = t.folder() + QStringLiteral("/no such folder/rand.ini");
    const QString taken = t.folder() + QStringLiteral("/config/main/random bank 1");
    // Both paths fail at opening: one lacks its folder, the other is a folder. Neither may be
    // created or replaced by the attempt.
    for (const QString& path : {missing, taken}) {
        t.dialogs().answerMsgBox(vbOK);
        bank(1).dosave(path);
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        // Compares the beginning alone, which leaves the rest of the message free to change.
        EXPECT_TRUE(t.dialogs().calls().at(0).prompt.startsWith("The file could not be saved"));
        t.dialogs().clearCalls();
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(QFileInfo(taken).isDir());
}
