#pragma once
// A main window started on a temporary program folder, with scenario files
// in the layout the files on users' disks have.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

namespace ovalis::test {

// Bank one as a scenario file holds it: slot 3 on, volume 200, pan 30.
inline const char kBankOneRecord[] =
    "100,120,200,100,90,100,100,100,100,100,100,100,100,100,100,100,100,100,100,100,122,122,30,122,122,"
    "122,122,122,122,122,122,122,122,122,122,122,122,122,2500,100,800,800,900,800,800,800,800,800,800,"
    "800,800,800,800,800,800,800,800,100,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "0,0,0,0,250,0,150,50,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,"
    "255,0,255,0\r\n";

// The Bwaves part as a scenario file holds it: Theta2 on, its volume 200 and
// its pan 60.
inline const char kBwavesRecord[] =
    "0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,150,150,150,150,150,150,150,150,150,200,150,150,150,150,150,150,,,"
    "100,100,122,122,122,122,122,122,122,122,122,60,122,122,122,122,122,122\r\n";

// Part 6 as a scenario file holds it.
inline const char kMainRecord[] =
    "40,70,30,1200,\"first\",\"old\",\"third\",\"Thunder\",\"Forest\",\"clip.avi\",\"Dawn.jpg\","
    "\"Rain on the roof, at night\"\r\n";

// The number of values in each part's record (parts 7 and 9 are the
// colour scheme).
inline int partFields(int part) {
    switch (part) {
    case 1:
    case 8:
        return 128;
    case 2:
        return 162;
    case 3:
        return 118;
    case 5:
        return 52;
    case 6:
        return 12;
    case 7:
    case 9:
        return 19;
    default:
        return 60; // the random banks
    }
}

// A record of `fields` numbers that tells the scenario and part apart.
inline QByteArray numberedRecord(int fields, int seed) {
    QByteArrayList values;
    for (int i = 0; i < fields; ++i) {
        // Part 2's check boxes (fields 59-94) take 0, 1 or 2 only.
        const bool checkBox = fields == 162 && i >= 58 && i < 94;
        values << QByteArray::number((seed * 7 + i) % (checkBox ? 3 : 250));
    }
    // Part 2 was saved with the main window's random and MP3 sliders in its
    // mirrors (fields 40 and 39), as part 6 holds them.
    if (fields == 162) {
        values[38] = "1200";
        values[39] = "40";
    }
    // Part 3 likewise, with the MP3 and background sliders (fields 40, 41).
    if (fields == 118) {
        values[39] = "1200";
        values[40] = "70";
    }
    return values.join(',') + "\r\n";
}

struct ScenarioTest : ::testing::Test {
    TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f{t.program()};
    frmmain& main = f.frmmain();

    ProgramValues& v() { return values(t.program()); }
    static QString rel(const QString& file) { return QStringLiteral("config/scenarios/") + file; }
    bool exists(const QString& file) const {
        return QFileInfo::exists(t.folder() + QStringLiteral("/config/scenarios/") + file);
    }
    QByteArray scenarioFile(const QString& file) { return t.readFile(rel(file)); }

    // Writes scenario `name` in the stored layout: the name file and the
    // parts listed (every part when none are).
    void writeScenario(const QString& name, QList<int> parts = {}) {
        if (parts.isEmpty())
            for (int part = 1; part <= 12; ++part)
                parts << part;
        t.writeFile(rel(name + QStringLiteral(".snl")), "\"" + name.toUtf8() + "\"\r\n");
        for (int part : parts) {
            QByteArray record = numberedRecord(partFields(part), part + int(name.size()));
            if (part == 1 || part == 8) record = kBankOneRecord;
            if (part == 5) record = kBwavesRecord;
            if (part == 6) record = kMainRecord;
            t.writeFile(rel(name + QString::number(part) + QStringLiteral(".scs")), record);
        }
    }
    // The list shown again, as after a start.
    void refillList() {
        main.combobox1.Clear();
        main.fillscenariolist(t.folder() + QStringLiteral("/config/scenarios"));
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 1; i <= main.combobox1.ListCount(); ++i)
            out << main.combobox1.List(i);
        return out;
    }
    // Answers every panel message a load may show and returns their texts.
    QStringList prompts() {
        QStringList out;
        for (const DialogCall& call : t.dialogs().calls())
            out << call.prompt;
        t.dialogs().clearCalls();
        return out;
    }
    bool scenarioControlsEnabled() {
        bool on = main.chameleonButton9.isEnabled() && main.chameleonButton4.isEnabled() &&
                  main.chameleonButton2.isEnabled() && main.combobox1.isEnabled();
        for (chameleonButton& b : main.cmdpreset)
            on = on && b.isEnabled();
        return on;
    }
};

} // namespace ovalis::test
