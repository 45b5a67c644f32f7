// What a new user finds in config/ at the first start: the scenarios, the preset list, the colour schemes and
// the effect presets, as the build shipped them. A program on a fresh folder with these files and the
// built-in sounds is worked the way a new user would work it.
#include "app/Formtips.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "app/statefiles.h"
#include "appearance/textfaces.h"
#include "appearance/frmDemo.h"
#include "controls/klistbox.h"
#include "controls/lcd.h"
#include "effects/frmeffects.h"
#include "platform/sound/limiter.h"
#include "platform/testing/testprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace ovalis::test {
namespace {

const QString kProgramDir = QStringLiteral(OVALIS_PROGRAM_DIR);
const QString kUnassigned = QStringLiteral("Currently Unassigned");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shipped files as the build listed them: relative path -> bytes in the program folder.
struct Shipped {
    std::map<QString, QByteArray> files;

    Shipped() {
        for (const QByteArray& line : readAll(QStringLiteral(OVALIS_CONFIG_LIST)).split('\n'))
            if (!line.isEmpty()) files[QString::fromUtf8(line)] = readAll(kProgramDir + u'/' + QString::fromUtf8(line));
    }
    QStringList in(const QString& folder, const QString& extension) const {
        QStringList out;
        for (const auto& [rel, bytes] : files)
            if (rel.startsWith(folder + u'/') && rel.endsWith(extension, Qt::CaseInsensitive))
                out << rel.mid(folder.size() + 1).chopped(extension.size());
        return out;
    }
};

const Shipped& shipped() {
    static const Shipped s;
    return s;
}

// A first start on a fresh program folder that holds the shipped files and the built-in sounds.
struct FirstStart : ::testing::Test {
    TestProgram t{mainProgramTitle(), mainProgramExeName()};

    FirstStart() {
        for (const auto& [rel, bytes] : shipped().files)
            t.writeFile(rel, bytes);
        QDir(t.folder()).rmdir(QStringLiteral("bin"));
        QFile::link(kProgramDir + QStringLiteral("/bin"), t.folder() + QStringLiteral("/bin"));
    }

    Forms f() { return Forms(t.program()); }
    frmmain& main() { return f().frmmain(); }
    QStringList messages() {
        QStringList out;
        for (const DialogCall& call : t.dialogs().calls())
            out << call.prompt;
        t.dialogs().clearCalls();
        return out;
    }
};

struct Listened {
    float peak = 0;
    double rmsDb = -200;
    // Share of the energy in the first differences, in dB: rises with the highs in the mix.
    double highsDb = 0;
};

// `seconds` of the mix once every sound has decoded and the starts have glided in.
Listened listen(SoundLibrary& sound, double seconds) {
    sound.waitForDecoding();
    const int rate = sound.mixRate();
    std::vector<float> settle(std::size_t(rate / 10) * 2);
    sound.renderOffline(settle.data(), rate / 10);
    const int frames = int(seconds * rate);
    std::vector<float> buf(std::size_t(frames) * 2);
    sound.renderOffline(buf.data(), frames);
    Listened l;
    double sum = 0, diff = 0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        l.peak = std::max(l.peak, std::abs(buf[i]));
        sum += double(buf[i]) * buf[i];
        if (i >= 2) diff += std::pow(double(buf[i]) - buf[i - 2], 2);
    }
    if (sum > 0) {
        l.rmsDb = 10 * std::log10(sum / double(buf.size()));
        l.highsDb = 10 * std::log10(diff / sum);
    }
    return l;
}

TEST(ShippedFiles, TheBuildShippedThemAndTheyHoldNoPathOfTheBuildMachine) {
    const Shipped& s = shipped();
    EXPECT_GE(s.in(QStringLiteral("config/colors"), QStringLiteral(".clr")).size(), 5);
    EXPECT_TRUE(s.files.count(QStringLiteral("config/colors/Default.clr")));
    EXPECT_GE(s.in(QStringLiteral("config/scenarios"), QStringLiteral(".snl")).size(), 8);
    EXPECT_EQ(s.in(QStringLiteral("config/presets"), QStringLiteral(".pst")), QStringList{QStringLiteral("Default")});
    EXPECT_GE(s.in(QStringLiteral("config/fx/EQ Presets"), QStringLiteral(".eqf")).size(), 4);
    EXPECT_GE(s.in(QStringLiteral("config/fx/reverb presets"), QStringLiteral(".rvf")).size(), 5);
    // "Restore Defaults" on the reverb page: the sliders as they rest.
    EXPECT_EQ(s.files.at(QStringLiteral("config/fx/reverb presets/Default.rvf")),
              "9000,10000,83,83,10,83,20,83,7398,7,11,1,100,100,5000\r\n");

    // Made again, the same bytes: the build's output depends on nothing but the code.
    QTemporaryDir scratch;
    QStringList madeAgain;
    ASSERT_EQ(QProcess::execute(QStringLiteral(OVALIS_CONTENT_CONFIG),
                                {scratch.path(), scratch.path() + QStringLiteral("/list.txt")}),
              0);
    for (const QByteArray& line : readAll(scratch.path() + QStringLiteral("/list.txt")).split('\n'))
        if (!line.isEmpty()) madeAgain << QString::fromUtf8(line);
    ASSERT_EQ(madeAgain.size(), qsizetype(s.files.size()));

    const QByteArrayList machinePaths = {kProgramDir.toUtf8(), scratch.path().toUtf8(), QDir::tempPath().toUtf8(),
                                         QDir::homePath().toUtf8(), QByteArray(OVALIS_SOURCE_DIR)};
    for (const QString& rel : madeAgain) {
        ASSERT_TRUE(s.files.count(rel)) << rel.toStdString();
        const QByteArray& bytes = s.files.at(rel);
        EXPECT_EQ(readAll(scratch.path() + u'/' + rel), bytes) << rel.toStdString();
        for (const QByteArray& path : machinePaths)
            EXPECT_FALSE(bytes.contains(path)) << rel.toStdString() << " holds " << path.toStdString();
    }
}

TEST_F(FirstStart, TipsShowPresetsCarryTheScenariosAndTheFirstScenarioPlays) {
    frmmain& m = main();
    EXPECT_TRUE(m.Timer4.Enabled()) << "the first-run tips are due";
    m.Timer4_Timer();
    EXPECT_TRUE(f().isLoaded(QStringLiteral("Formtips")));

    // Every preset the tips point to names a shipped scenario, and shows as assigned.
    const QStringList names = shipped().in(QStringLiteral("config/scenarios"), QStringLiteral(".snl"));
    const std::int64_t active = values(t.program()).schemeColour(11);
    int assigned = 0;
    for (std::size_t i = 0; i < m.Label300.size(); ++i) {
        const QString caption = m.Label300[i].Caption();
        if (caption == kUnassigned) continue;
        ++assigned;
        EXPECT_TRUE(names.contains(caption)) << caption.toStdString();
        EXPECT_EQ(m.cmdpreset[i].BackColor(), active) << i;
    }
    EXPECT_GE(assigned, 8);
    EXPECT_EQ(m.Label300[0].Caption(), QStringLiteral("Rainy Night"));

    // A double-click on the first scenario of the list plays it.
    ASSERT_EQ(m.combobox1.ListCount(), names.size());
    m.combobox1.setListIndex(1);
    m.combobox1.onDblClick();
    EXPECT_EQ(m.LCD1.rowText(3).trimmed(), m.combobox1.List(1));
    EXPECT_GT(t.sound().GetChannelsPlaying(), 0);

    // Preset 1 loads its scenario.
    m.cmdpreset_Click(0);
    EXPECT_EQ(m.LCD1.rowText(3).trimmed(), QStringLiteral("Rainy Night"));
    EXPECT_GT(listen(t.sound(), 0.5).rmsDb, -40);
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(FirstStart, ALaterStartKeepsThePresetsOfTheLastExit) {
    Main2StateFile state;
    for (auto& caption : state.presets)
        caption = kUnassigned;
    state.write(t.folder() + QStringLiteral("/main2.tmp"));
    for (const CarrierLabel& caption : main().Label300)
        EXPECT_EQ(caption.Caption(), kUnassigned);
}

TEST_F(FirstStart, EveryScenarioLoadsSilentlyAndPlaysBelowTheCeiling) {
    frmmain& m = main();
    const QStringList names = shipped().in(QStringLiteral("config/scenarios"), QStringLiteral(".snl"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m.doload(name);
        EXPECT_EQ(messages(), QStringList());
        EXPECT_EQ(m.LCD1.rowText(3).trimmed(), name);
        EXPECT_TRUE(m.LCD1.rowText(4).startsWith(QStringLiteral("Loading.")));
        EXPECT_FALSE(m.Text7.Text().isEmpty()) << "a note says what it is";
        EXPECT_GT(t.sound().GetChannelsPlaying(), 0);
        const Listened l = listen(t.sound(), 1.0);
        EXPECT_GT(l.rmsDb, -40);
        EXPECT_LE(l.peak, sound::Limiter::kCeiling);
    }
}

// Every text the windows draw, on every face it is drawn on, reaches its contrast in every shipped scheme but
// "Default" (the start-up look, which is the program's own): the pairs are the ones the windows test found.
// In every scheme with a dark window a slider's track shows beyond its thumb, so its level shows.
TEST_F(FirstStart, EverySchemeLoadsAndIsLegible) {
    main();
    frmDemo& editor = f().frmDemo();
    const QStringList names = shipped().in(QStringLiteral("config/colors"), QStringLiteral(".clr"));
    ASSERT_EQ(editor.Combo1.ListCount(), names.size());
    for (int i = 0; i < editor.Combo1.ListCount(); ++i) {
        editor.Combo1.setListIndex(i);
        const QString name = editor.Combo1.Text();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(messages(), QStringList());
        const std::array<std::int64_t, 16> roles = roleColours(editor.currentScheme());
        const auto role = [&](int r) { return roles[std::size_t(r)]; };
        if (name != QLatin1String("Default")) {
            for (const TextOnFace& pair : kTextOnFace)
                EXPECT_GE(contrastRatio(colourOf(pair.text, roles), colourOf(pair.face, roles)), pair.least)
                    << pair.where;
        }
        EXPECT_GE(contrastRatio(role(5), role(8)), 1.4) << "buttons on the window";
        EXPECT_GE(contrastRatio(role(11), role(5)), 1.4) << "assigned presets among the others";
        EXPECT_GE(std::max(contrastRatio(role(14), role(8)), contrastRatio(role(15), role(8))), 3.0)
            << "slider fill";
        if (const SliderTrackContrast track = sliderTrackContrast(roles); track.darkFace) {
            EXPECT_GE(track.onFace, kSliderTrackLeast) << "the slider track on its face";
            EXPECT_GE(track.onThumb, kSliderTrackLeast) << "the slider's thumb on its track";
        }
    }
}

// The scenario list as it is drawn, scrollable and its first name selected: the arrows of the step buttons
// stand out from the buttons' face (3:1, what a user needs to see a control's graphics) and the selection
// ends at the scroll bar, in every shipped scheme and in schemes of the user's own.
TEST_F(FirstStart, TheScenarioListShowsItsArrowsAndKeepsItsSelectionInsideInEveryScheme) {
    frmmain& m = main();
    KListBox& list = m.combobox1;
    m.show();
    QCoreApplication::processEvents();
    while (list.ListCount() <= list.mRows())
        list.AddItem(QStringLiteral("Another"));
    list.setListIndex(1);
    frmDemo& editor = f().frmDemo();
    ProgramValues& v = values(t.program());

    struct Scheme {
        QString name;
        std::function<void()> choose;
    };
    std::vector<Scheme> schemes;
    for (int i = 0; i < editor.Combo1.ListCount(); ++i)
        schemes.push_back({editor.Combo1.List(i), [&editor, i] { editor.Combo1.setListIndex(i); }});
    // Faces of the user's own: a mid grey, where black and white stand out about as much, and a pure blue,
    // on which black hardly shows.
    for (const auto& [name, face] : {std::pair{"grey", 0x777777}, std::pair{"blue", 0xFF0000}})
        schemes.push_back({QString::fromLatin1(name), [&v, face = face] {
                               v.SchemeColours[8] = QString::number(face);
                               v.SchemeColours[5] = QString::number(0x404040);
                           }});

    const auto rgb = [](QRgb p) { return std::int64_t(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)); };
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name.toStdString());
        scheme.choose();
        editor.chameleonButton4_Click();
        ASSERT_TRUE(list.upEnabled() && list.downEnabled());
        const QImage shot = list.grab().toImage();
        const QColor face = controlColor(list.BarButtonColor());
        const std::int64_t faceValue = face.red() | (face.green() << 8) | (face.blue() << 16);
        for (int b = 0; b < 2; ++b) {
            const QRect inside =
                list.picSBar[b]->geometry().translated(list.picSide.pos()).adjusted(1, 1, -1, -1);
            int standingOut = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    if (contrastRatio(rgb(shot.pixel(x, y)), faceValue) >= 3.0) ++standingOut;
            EXPECT_GE(standingOut, 8) << (b == 0 ? "up" : "down") << " arrow";
        }

        const QRect row = list.lstMain.visualItemRect(list.lstMain.item(0))
                              .translated(list.lstMain.viewport()->mapTo(&list, QPoint(0, 0)));
        const QRgb selected = shot.pixel(row.left() + 1, row.center().y());
        ASSERT_NE(rgb(selected), list.BackColor()) << "the first name is drawn selected";
        int beside = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = list.picSide.geometry().right() + 1; x < shot.width(); ++x)
                if (shot.pixel(x, y) == selected) ++beside;
        EXPECT_EQ(beside, 0) << "pixels of the selection right of the scroll bar";
    }
}

TEST_F(FirstStart, RestoreDefaultColorSchemeBringsBackTheStartUpColours) {
    frmmain& m = main();
    frmDemo& editor = f().frmDemo();
    ProgramValues& v = values(t.program());
    const auto snapshot = [&] {
        return std::make_tuple(v.SchemeColours, editor.scombobox1.ListIndex(), editor.currentScheme(),
                               m.chameleonButton4.ForeColor(), m.LCD1.colorbacklight(), m.cmdpreset[13].BackColor());
    };
    const auto startUp = snapshot();
    EXPECT_TRUE(editor.Combo1.Text().isEmpty());

    editor.Combo1.setText(QStringLiteral("Midnight"));
    editor.Combo1_Click();
    editor.chameleonButton4_Click();
    ASSERT_NE(snapshot(), startUp);

    t.dialogs().answerMsgBox(vbYes);
    editor.xpbs2_Click();
    EXPECT_EQ(editor.Combo1.Text(), QStringLiteral("Default"));
    EXPECT_EQ(snapshot(), startUp);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("This will restore the default color scheme. Continue?")});
}

TEST_F(FirstStart, ThePresetListLoadsWithNoMessage) {
    frmmain& m = main();
    for (CarrierLabel& caption : m.Label300)
        caption.setCaption(kUnassigned);
    t.dialogs().answerFileDialog(t.folder() + QStringLiteral("/config/presets/Default.pst"));
    m.chameleonButton24_Click();
    EXPECT_EQ(messages().size(), 1) << "the open dialog alone";
    EXPECT_EQ(m.Label300[0].Caption(), QStringLiteral("Rainy Night"));
}

TEST_F(FirstStart, NextStepsThroughEveryEffectPresetAndTheSoundChanges) {
    main().doload(QStringLiteral("Seashore"));
    frmeffects& fx = f().frmeffects();
    const auto toggle = [&](chameleonButton& button, void (frmeffects::*click)()) {
        button.setValue(true);
        (fx.*click)();
    };

    toggle(fx.check_eq, &frmeffects::check_eq_Click);
    const QStringList eqNames = shipped().in(QStringLiteral("config/fx/EQ Presets"), QStringLiteral(".eqf"));
    ASSERT_EQ(fx.Combo1.ListCount(), eqNames.size());
    std::set<QString> seen;
    std::vector<float> lastGains;
    double quietestHighs = 1e9, loudestHighs = -1e9;
    for (int step = 0; step < fx.Combo1.ListCount(); ++step) {
        fx.r5_Click();
        SCOPED_TRACE(fx.Combo1.Text().toStdString());
        EXPECT_EQ(messages(), QStringList());
        seen.insert(fx.Combo1.Text());
        EXPECT_EQ(main().LCD6.rowText(3).trimmed(), fx.Combo1.Text());
        std::vector<float> gains;
        for (const FxUnitInfo& unit : t.sound().fxChain())
            if (unit.type == FSOUND_FX_PARAMEQ) gains.push_back(unit.eq.gain);
        EXPECT_EQ(gains.size(), 10u);
        EXPECT_NE(gains, lastGains) << "the next preset shapes the sound differently";
        lastGains = gains;
        const double highs = listen(t.sound(), 0.5).highsDb;
        quietestHighs = std::min(quietestHighs, highs);
        loudestHighs = std::max(loudestHighs, highs);
    }
    EXPECT_EQ(seen, std::set<QString>(eqNames.begin(), eqNames.end()));
    EXPECT_GT(loudestHighs - quietestHighs, 6.0) << "the presets are heard";

    toggle(fx.check_rev3d, &frmeffects::check_rev3d_Click);
    const QStringList reverbNames =
        shipped().in(QStringLiteral("config/fx/reverb presets"), QStringLiteral(".rvf"));
    ASSERT_EQ(fx.Combo2.ListCount(), reverbNames.size());
    seen.clear();
    for (int step = 0; step < fx.Combo2.ListCount(); ++step) {
        fx.r3_Click();
        EXPECT_EQ(messages(), QStringList()) << fx.Combo2.Text().toStdString();
        seen.insert(fx.Combo2.Text());
    }
    EXPECT_EQ(seen, std::set<QString>(reverbNames.begin(), reverbNames.end()));
    EXPECT_LE(listen(t.sound(), 0.5).peak, sound::Limiter::kCeiling);
}

} // namespace
} // namespace ovalis::test
