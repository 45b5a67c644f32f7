// The effects window: the chain it builds, its preset boxes and files, the
// saved state, and its colours.
#include "effectsfixture.h"

#include "app/programvalues.h"
#include "controls/controls.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Fifteen numbers in slider order, hscroll101[0] first, ended by CR LF. They equal the positions
// the sliders start with: the save test below gets this same line back except for the one slider
// it moves.
const char kDefaultRvf[] = "9000,10000,83,83,10,83,20,83,7398,7,11,1,100,100,5000\r\n";

// Reduces a chain to its effect types in processing order, so one comparison covers the number of
// units, their kinds and their order.
std::vector<int> types(const std::vector<FxUnitInfo>& chain) {
    std::vector<int> out;
    for (const FxUnitInfo& u : chain)
        out.push_back(u.type);
    return out;
}

// Lists the unit handles in chain order. Equal lists before and after a change mean that the units
// were kept and not created anew.
std::vector<int> handles(const std::vector<FxUnitInfo>& chain) {
    std::vector<int> out;
    for (const FxUnitInfo& u : chain)
        out.push_back(u.handle);
    return out;
}

} // namespace

// No state file and no presets are written before the start, so these are the window's own
// defaults. The two boxes differ: the equaliser's says "Custom" while the reverb's is empty.
TEST(EffectsWindow, FirstStartHasBothEffectsOffAndSaysSo) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    EXPECT_FALSE(fx.check_eq.Value());
    EXPECT_FALSE(fx.check_rev3d.Value());
    EXPECT_TRUE(f.sound().fxChain().empty());
    EXPECT_EQ(f.lcd(3), "Disabled");
    EXPECT_EQ(f.lcd(4), "Disabled");
    EXPECT_EQ(fx.Combo1.Text(), "Custom");
    EXPECT_EQ(fx.Combo2.Text(), "");
    // The slider arrays are sampled at their first and last elements, which would show a loop that
    // stops short at either end.
    for (QWidget* w : std::initializer_list<QWidget*>{
             &fx.Combo1, &fx.xpbs1, &fx.xpbs2, &fx.xpbs3, &fx.VScroll1[0], &fx.VScroll1[9], &fx.Combo2,
             &fx.xpbs5, &fx.xpbs6, &fx.xpbs7, &fx.hscroll101[0], &fx.hscroll101[14]})
        EXPECT_FALSE(w->isEnabled());
    // The reverb's previous and next stay usable.
    EXPECT_TRUE(fx.r2.isEnabled());
    EXPECT_TRUE(fx.r3.isEnabled());
    EXPECT_FALSE(f.sound().GetPaused(FSOUND_SYSTEMCHANNEL));
}

// Walks through the four on/off combinations and ends with both on again, which builds the full
// chain from an empty one. The ten equaliser units must come before the reverb.
TEST(EffectsEngine, TheChainFollowsTheTwoSwitches) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    // The sliders move while the equaliser is off, so the gains below prove that the chain is
    // built from the slider positions. Gain is the position minus 15: 30 gives +15 dB, 3 gives -12
    // dB and an untouched 15 gives 0 dB.
    fx.VScroll1[5].setValue(30);
    fx.VScroll1[0].setValue(3);
    // The parentheses matter: they make ten copies of the type, where braces would make a vector
    // of two numbers.
    const std::vector<int> eq(10, FSOUND_FX_PARAMEQ);
    std::vector<int> eqThenReverb = eq;
    eqThenReverb.push_back(FSOUND_FX_I3DL2REVERB);
    const struct {
        bool eq, reverb;
        std::vector<int> chain;
    } cases[] = {
        {true, false, eq},  {true, true, eqThenReverb}, {false, true, {FSOUND_FX_I3DL2REVERB}},
        {false, false, {}}, {true, true, eqThenReverb},
    };
    // The cases share one window and build on each other. setEq and setReverb click only when the
    // switch differs from the wanted state, so each row stands for the change from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.eq << c.reverb);
        f.setEq(c.eq);
        f.setReverb(c.reverb);
        const std::vector<FxUnitInfo> chain = f.sound().fxChain();
        // An ASSERT, since the indexing and the back() call below need a chain of the expected
        // length.
        ASSERT_EQ(types(chain), c.chain);
        EXPECT_FALSE(f.sound().GetPaused(FSOUND_SYSTEMCHANNEL));
        if (c.eq) {
            for (int k = 0; k < 10; ++k) {
                EXPECT_EQ(chain[std::size_t(k)].eq.center, frmeffects::kBandCentres[std::size_t(k)]);
                EXPECT_EQ(chain[std::size_t(k)].eq.bandwidth, 18.0f);
                // The window keeps the handle of each band's unit under the band's own index; a
                // later slider step needs it to reach the right unit.
                EXPECT_EQ(chain[std::size_t(k)].handle, fx.EqUnitIds[std::size_t(k)]);
            }
            EXPECT_EQ(chain[0].eq.center, 80.0f);
            EXPECT_EQ(chain[9].eq.center, 16000.0f);
            EXPECT_EQ(chain[0].eq.gain, -12.0f);
            EXPECT_EQ(chain[5].eq.gain, 15.0f);
            EXPECT_EQ(chain[3].eq.gain, 0.0f);
        }
        if (c.reverb) {
            // The expected numbers come from the starting positions listed in kDefaultRvf: room is
            // 9000 - 10000 = -1000, reflections 7398 - 10000 = -2602, the rolloff 10 - 10 = 0, the
            // decay time 20 / 100 = 0.2 and the reflections delay 7 / 1000 = 0.007.
            const sound::ReverbParams& r = chain.back().reverb;
            EXPECT_EQ(chain.back().handle, fx.ReverbUnitId);
            EXPECT_EQ(r.room, -1000.0f);
            EXPECT_EQ(r.roomHF, 0.0f);
            EXPECT_EQ(r.roomRolloffFactor, 0.0f);
            EXPECT_FLOAT_EQ(r.decayTime, 0.2f);
            EXPECT_FLOAT_EQ(r.decayHFRatio, 0.83f);
            EXPECT_EQ(r.reflections, -2602.0f);
            EXPECT_FLOAT_EQ(r.reflectionsDelay, 0.007f);
            EXPECT_EQ(r.reverb, 11.0f);
            EXPECT_FLOAT_EQ(r.reverbDelay, 0.001f);
            EXPECT_EQ(r.diffusion, 100.0f);
            EXPECT_EQ(r.density, 100.0f);
            EXPECT_EQ(r.hfReference, 5000.0f);
        }
    }
    // The status lines follow the switches.
    EXPECT_EQ(f.lcd(3), "Custom");
    // The last case left both switches on, so this click turns the reverb off and its row, 4,
    // changes from a preset name to "Disabled". Row 3 belongs to the equaliser.
    f.setReverb(false);
    EXPECT_EQ(f.lcd(4), "Disabled");
}

// A slider step on a running chain must change one unit's gain in place. The reverb is on as well,
// so the handle comparison covers eleven units.
TEST(EffectsEngine, ABandStepSetsItsUnitOnTheRunningChain) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    f.setEq(true);
    f.setReverb(true);
    const std::vector<int> before = handles(f.sound().fxChain());
    fx.VScroll1[7].setValue(19);
    const std::vector<FxUnitInfo> after = f.sound().fxChain();
    EXPECT_EQ(handles(after), before); // no rebuild
    // Position 19 is 19 - 15 = 4 dB. The neighbouring band is checked too, to catch a step that
    // lands one unit off.
    EXPECT_EQ(after[7].eq.gain, 4.0f);
    EXPECT_EQ(after[6].eq.gain, 0.0f);
    // Let go of the slider: the bands are no longer the preset's.
    fx.Combo1.setText(QStringLiteral("Warm"));
    // Setting the value has already changed the sound; it is the release that changes the box
    // text, so the two are tested apart.
    fx.VScroll1[7].onRelease();
    EXPECT_EQ(fx.Combo1.Text(), "Custom");
}

TEST(EffectsEngine, ReverbSlidersAtTheirEndsPassTheirValues) {
    // The pointer to member lets one loop check a different reverb field in each row.
    struct Case {
        int element, value;
        float sound::ReverbParams::*param;
        float expected;
    };
    using R = sound::ReverbParams;
    // Conversions by element: 0, 1 and 8 subtract 10000, 4 subtracts 10, 6 and 7 divide by 100, 9
    // and 11 divide by 1000, and 10, 12, 13 and 14 pass unchanged. For example, element 8 at 11000
    // gives 1000 and element 9 at 3000 gives 3. Elements 2, 3 and 5 have no row here.
    const Case cases[] = {
        {0, 0, &R::room, -10000},           {0, 10000, &R::room, 0},
        {1, 0, &R::roomHF, -10000},         {4, 0, &R::roomRolloffFactor, -10},
        {6, 1, &R::decayTime, 0.01f},       {6, 100, &R::decayTime, 1.0f},
        {7, 10, &R::decayHFRatio, 0.1f},    {7, 200, &R::decayHFRatio, 2.0f},
        {8, 0, &R::reflections, -10000},    {8, 11000, &R::reflections, 1000},
        {9, 3000, &R::reflectionsDelay, 3}, {10, 0, &R::reverb, 0},
        {10, 100, &R::reverb, 100},         {11, 2000, &R::reverbDelay, 2},
        {12, 0, &R::diffusion, 0},          {13, 0, &R::density, 0},
        {14, 20, &R::hfReference, 20},      {14, 20000, &R::hfReference, 20000},
    };
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    f.setReverb(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "element " << c.element << " at " << c.value);
        fx.hscroll101[std::size_t(c.element)].setValue(c.value);
        const std::vector<FxUnitInfo> chain = f.sound().fxChain();
        ASSERT_EQ(types(chain), std::vector<int>{FSOUND_FX_I3DL2REVERB});
        // The dot binds tighter than the pointer-to-member operator, so this reads the field
        // c.param of chain[0].reverb.
        EXPECT_FLOAT_EQ(chain[0].reverb.*c.param, c.expected);
    }
}

// The top position, 10000, stands for a roomHF of 0. Switching the reverb must neither move this
// slider nor put back a default, so a position set by the user, 5000, has to survive an off and
// on.
TEST(EffectsEngine, SwitchingTheReverbOnLeavesRoomHFAtItsTop) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    ASSERT_EQ(fx.hscroll101[1].value(), 10000);
    f.setReverb(true);
    EXPECT_EQ(fx.hscroll101[1].value(), 10000);
    EXPECT_EQ(f.sound().fxChain().back().reverb.roomHF, 0.0f);
    fx.hscroll101[1].setValue(5000);
    f.setReverb(false);
    f.setReverb(true);
    EXPECT_EQ(fx.hscroll101[1].value(), 5000);
}

TEST(EffectsState, SavedStateComesBackAtTheNextStart) {
    test::EffectsFixture f;
    // Filled in name order whatever the case: alpha, Bright, cello.
    f.writeEq(QStringLiteral("cello"), "30,0,15,15,15,15,15,15,15,15\r\n");
    f.writeEq(QStringLiteral("Bright"), "15,15,15,15,15,15,15,15,15,15\r\n");
    f.writeEq(QStringLiteral("alpha"), "15,15,15,15,15,15,15,15,15,15\r\n");
    f.writeReverb(QStringLiteral("Hall"), "8000,9000,83,83,10,83,90,83,7000,20,50,30,100,100,5000\r\n");
    // The fields are the equaliser switch, its preset's list index, the reverb switch and its
    // preset's list index. Index 2 is the third name in the sorted box. The file has to exist
    // before start(), because the window reads it as it loads.
    f.t.writeFile(QStringLiteral("effects.tmp"), "#TRUE#,2,#FALSE#,0\r\n");
    frmeffects& fx = f.start();

    // A case-sensitive sort would put Bright before alpha and still leave cello at index 2, so the
    // first two entries are what prove the order.
    EXPECT_EQ(fx.Combo1.List(0), "alpha");
    EXPECT_EQ(fx.Combo1.List(1), "Bright");
    EXPECT_TRUE(fx.check_eq.Value());
    EXPECT_EQ(fx.Combo1.Text(), "cello");
    EXPECT_EQ(f.lcd(3), "cello");
    // "16Khz" +15 dB, "31Hz" -15 dB.
    EXPECT_EQ(fx.VScroll1[9].value(), 30);
    // A preset line does not follow the slider order: its first number belongs to slider 9 and its
    // second to slider 0. That is why "30,0,..." puts slider 9 at 30 and slider 0 at 0.
    EXPECT_EQ(fx.VScroll1[0].value(), 0);
    const std::vector<FxUnitInfo> chain = f.sound().fxChain();
    // Ten units and no eleventh: the saved state has the reverb off, although its preset is
    // loaded.
    ASSERT_EQ(chain.size(), 10u);
    EXPECT_EQ(chain[9].eq.gain, 15.0f);
    EXPECT_EQ(chain[0].eq.gain, -15.0f);
    // The reverb preset is in the sliders; the reverb stays off.
    EXPECT_FALSE(fx.check_rev3d.Value());
    EXPECT_EQ(fx.Combo2.Text(), "Hall");
    // Reverb lines do follow the slider order, so the seventh number of Hall, 90, is at index 6.
    EXPECT_EQ(fx.hscroll101[6].value(), 90);
    EXPECT_EQ(f.lcd(4), "Disabled");
    EXPECT_FALSE(fx.hscroll101[6].isEnabled());

    // The exit writes the state back as it was read.
    int cancel = 0;
    // The handler is called directly, as a closing window would call it, so the written file can
    // be read while the fixture is still alive.
    fx.Form_Unload(cancel);
    EXPECT_EQ(f.t.readFile(QStringLiteral("effects.tmp")), "#TRUE#,2,#FALSE#,0\r\n");
}

// One bad field must not spoil the others. An index that is no number, or is 7 in a list of one,
// leaves "Custom" but keeps both switches; an empty line means both off. In the last row the
// equaliser is off, yet its valid index 0 still selects "flat".
TEST(EffectsState, ADamagedStateFileIsReadFieldByField) {
    const struct {
        const char* contents;
        bool eq, reverb;
        const char* eqText;
    } cases[] = {
        {"#TRUE#,x,#TRUE#,0\r\n", true, true, "Custom"},
        {"#TRUE#,7,#TRUE#\r\n", true, true, "Custom"},
        {"\r\n", false, false, "Custom"},
        {"#FALSE#,0,#TRUE#,-1\r\n", false, true, "flat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        // A new program for each case, since the state is read once, at the start.
        test::EffectsFixture f;
        f.writeEq(QStringLiteral("flat"), "15,15,15,15,15,15,15,15,15,15\r\n");
        f.writeReverb(QStringLiteral("Default"), kDefaultRvf);
        f.t.writeFile(QStringLiteral("effects.tmp"), c.contents);
        frmeffects& fx = f.start();
        EXPECT_EQ(fx.check_eq.Value(), c.eq);
        EXPECT_EQ(fx.check_rev3d.Value(), c.reverb);
        EXPECT_EQ(fx.Combo1.Text(), c.eqText);
        // Ten units for the equaliser and one for the reverb, so the four cases expect 11, 11, 0
        // and 1.
        EXPECT_EQ(f.sound().fxChain().size(), std::size_t((c.eq ? 10 : 0) + (c.reverb ? 1 : 0)));
    }
}

TEST(EffectsPresets, PreviousAndNextWrap) {
    test::EffectsFixture f;
    for (const char* name : {"a", "b", "c"})
        f.writeEq(QString::fromLatin1(name), "15,15,15,15,15,15,15,15,15,15\r\n");
    frmeffects& fx = f.start();
    f.setEq(true);
    struct Step {
        void (frmeffects::*click)();
        const char* text;
    };
    // The steps run in order on one window, each starting from the preset the one before it left.
    const Step steps[] = {
        {&frmeffects::r4_Click, "Custom"}, // previous with none chosen: nothing
        {&frmeffects::r5_Click, "a"},      // next with none chosen: the first
        {&frmeffects::r5_Click, "b"},      {&frmeffects::r5_Click, "c"},
        {&frmeffects::r5_Click, "a"}, // wraps to the first
        {&frmeffects::r4_Click, "c"}, // and back to the last
        {&frmeffects::r4_Click, "b"},
    };
    for (const Step& s : steps) {
        (fx.*s.click)();
        EXPECT_EQ(fx.Combo1.Text(), s.text);
        EXPECT_EQ(f.lcd(3), s.text);
    }
    // Next with an empty text takes the first.
    fx.Combo1.setText(QString());
    // The last step left "b" chosen. Landing on "a" shows that the empty text starts again at the
    // top; moving on from "b" would give "c".
    fx.r5_Click();
    EXPECT_EQ(fx.Combo1.Text(), "a");
}

TEST(EffectsPresets, SaveWritesTheFileAndRefusesNamesThatLeaveTheFolder) {
    test::EffectsFixture f;
    const QString existing = f.writeEq(QStringLiteral("Warm"), "15,15,15,15,15,15,15,15,15,15\r\n");
    frmeffects& fx = f.start();
    f.setEq(true);
    // Sliders 9 and 0 get different values because they are the first two numbers of the saved
    // line, so a mix-up of the two would show in "20,10,...".
    fx.VScroll1[9].setValue(20);
    fx.VScroll1[0].setValue(10);

    // Dialog answers are queued before the click that needs them, because the handler asks and
    // goes on within the one call. The name differs from the existing file only in case: the save
    // must overwrite Warm.eqf and add no second entry, while the box shows the name as typed.
    f.t.dialogs().answerInputBox(QStringLiteral("warm"));
    fx.xpbs1_Click();
    EXPECT_EQ(f.t.dialogs().calls()[0].prompt, "Please type a name to identify this equalizer configuration");
    EXPECT_EQ(f.t.readFile(QStringLiteral("config/fx/EQ Presets/Warm.eqf")),
              "20,10,15,15,15,15,15,15,15,15\r\n");
    EXPECT_EQ(fx.Combo1.ListCount(), 1);
    EXPECT_EQ(fx.Combo1.Text(), "warm");

    // The bad names hold a path separator, the parent folder, a wildcard or a control character.
    for (const char* bad : {"../main", "a/b", "..", "x*", "t\x01"}) {
        SCOPED_TRACE(bad);
        // Clearing the record makes call 0 the name prompt and call 1 the refusal on each round.
        f.t.dialogs().clearCalls();
        f.t.dialogs().answerInputBox(QString::fromLatin1(bad));
        f.t.dialogs().answerMsgBox(vbOK);
        fx.xpbs1_Click();
        EXPECT_TRUE(f.t.dialogs().calls()[1].prompt.contains(QStringLiteral("preset name cannot")));
    }
    EXPECT_EQ(QDir(f.t.folder() + QStringLiteral("/config/fx/EQ Presets")).entryList(QDir::Files).size(), 1);
    // This is where "../main" would have ended up had the name been joined to the presets folder
    // unchecked.
    EXPECT_FALSE(QFileInfo::exists(f.t.folder() + QStringLiteral("/config/fx/main.eqf")));

    // The reverb page saves its fifteen values, hidden ones included.
    f.t.dialogs().clearCalls();
    f.setReverb(true);
    fx.hscroll101[10].setValue(40);
    f.t.dialogs().answerInputBox(QStringLiteral("Big room"));
    fx.xpbs5_Click();
    EXPECT_EQ(f.t.dialogs().calls()[0].prompt, "Please type a name to identify this configuration");
    // The line equals the starting positions except for the eleventh number, 40, which is the
    // slider moved above.
    EXPECT_EQ(f.t.readFile(QStringLiteral("config/fx/reverb presets/Big room.rvf")),
              "9000,10000,83,83,10,83,20,83,7398,7,40,1,100,100,5000\r\n");
    EXPECT_EQ(fx.Combo2.Text(), "Big room");
    (void)existing;
}

TEST(EffectsPresets, AFailedSaveKeepsTheOldFileAndSaysSo) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    f.setEq(true);
    // A folder where the preset file would go.
    ASSERT_TRUE(QDir(f.t.folder()).mkpath(QStringLiteral("config/fx/EQ Presets/Warm.eqf/keep")));
    // The folder standing in the file's place holds a subfolder, so it can be neither opened as a
    // file nor replaced by one. The click therefore needs two answers: the name, then OK for the
    // error message.
    f.t.dialogs().answerInputBox(QStringLiteral("Warm"));
    f.t.dialogs().answerMsgBox(vbOK);
    fx.xpbs1_Click();
    EXPECT_TRUE(f.t.dialogs().calls()[1].prompt.contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(QFileInfo(f.t.folder() + QStringLiteral("/config/fx/EQ Presets/Warm.eqf/keep")).isDir());

    // effects.tmp alike, at the exit.
    ASSERT_TRUE(QDir(f.t.folder()).mkpath(QStringLiteral("effects.tmp/keep")));
    f.t.dialogs().answerMsgBox(vbOK);
    int cancel = 0;
    fx.Form_Unload(cancel);
    EXPECT_TRUE(f.t.dialogs().calls().back().prompt.contains(QStringLiteral("effects.tmp")));
}

// Warm is the beginning of Warmer, so a delete that matched by prefix or pattern would take both
// files.
TEST(EffectsPresets, DeleteRemovesTheOneNamedFile) {
    test::EffectsFixture f;
    f.writeEq(QStringLiteral("Warm"), "15,15,15,15,15,15,15,15,15,15\r\n");
    f.writeEq(QStringLiteral("Warmer"), "15,15,15,15,15,15,15,15,15,15\r\n");
    f.writeReverb(QStringLiteral("Hall"), kDefaultRvf);
    frmeffects& fx = f.start();
    f.setEq(true);
    f.setReverb(true);

    // "Custom" names no file: the equaliser refreshes its box all the same,
    // the reverb says it could not.
    f.t.dialogs().answerMsgBox(vbYes);
    fx.xpbs3_Click();
    EXPECT_EQ(fx.Combo1.Text(), "No Preset Selected");
    EXPECT_EQ(fx.Combo1.ListCount(), 2);
    fx.Combo2.setText(QStringLiteral("Custom"));
    f.t.dialogs().answerMsgBox(vbYes);
    // The reverb page needs a second answer, for the message that follows the confirmation; the
    // equaliser's delete above got by with one.
    f.t.dialogs().answerMsgBox(vbOK);
    fx.xpbs6_Click();
    EXPECT_EQ(f.t.dialogs().calls().back().prompt, "The Preset Could Not Be Deleted");
    EXPECT_EQ(fx.Combo2.Text(), "Custom");
    EXPECT_EQ(fx.Combo2.ListCount(), 1);

    // No keeps everything.
    fx.Combo1.setListIndex(0);
    f.t.dialogs().answerMsgBox(vbNo);
    fx.xpbs3_Click();
    EXPECT_EQ(fx.Combo1.ListCount(), 2);

    f.t.dialogs().answerMsgBox(vbYes);
    fx.xpbs3_Click();
    // The confirmation is still the last dialog, so a delete that succeeds adds no message of its
    // own.
    EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This will delete the current preset. Continue?");
    EXPECT_EQ(QDir(f.t.folder() + QStringLiteral("/config/fx/EQ Presets")).entryList(QDir::Files),
              QStringList{"Warmer.eqf"});
    EXPECT_EQ(fx.Combo1.Text(), "No Preset Selected");

    // A wildcard in the box deletes nothing.
    fx.Combo1.setText(QStringLiteral("Warm*"));
    f.t.dialogs().answerMsgBox(vbYes);
    f.t.dialogs().answerMsgBox(vbOK);
    fx.xpbs3_Click();
    // Warmer.eqf is the one preset left and "Warm*" would match it as a pattern. A count of 1
    // shows that the text was not used as one.
    EXPECT_EQ(fx.Combo1.ListCount(), 1);

    fx.Combo2.setListIndex(0);
    f.t.dialogs().answerMsgBox(vbYes);
    fx.xpbs6_Click();
    EXPECT_EQ(fx.Combo2.ListCount(), 0);
    EXPECT_EQ(fx.Combo2.Text(), "No Preset Selected");
}

// Runs with and without a default reverb preset on disk. The file is named "default" in lower case
// and the window must still find it.
TEST(EffectsPresets, RestoreDefaults) {
    for (bool withDefault : {true, false}) {
        SCOPED_TRACE(withDefault);
        test::EffectsFixture f;
        if (withDefault) f.writeReverb(QStringLiteral("default"), kDefaultRvf);
        frmeffects& fx = f.start();
        f.setEq(true);
        f.setReverb(true);
        // 50 differs from the preset's values for these three sliders, 9000, 20 and 11, so a
        // restored slider can be told from an untouched one.
        for (int e : {0, 6, 10})
            fx.hscroll101[std::size_t(e)].setValue(50);
        fx.VScroll1[4].setValue(2);

        // The equaliser's restore needs no preset file and gets no dialog answer here; it puts the
        // ten bands back to 15, which is 0 dB.
        fx.xpbs2_Click();
        for (const ucSlider& band : fx.VScroll1)
            EXPECT_EQ(band.value(), 15);

        f.t.dialogs().answerMsgBox(vbNo);
        fx.xpbs7_Click();
        EXPECT_EQ(fx.hscroll101[0].value(), 50);

        f.t.dialogs().answerMsgBox(vbYes);
        // Without the preset a second dialog follows the confirmation and needs its own answer.
        if (!withDefault) f.t.dialogs().answerMsgBox(vbOK);
        fx.xpbs7_Click();
        EXPECT_EQ(f.t.dialogs().calls()[1].prompt,
                  "This will restore all reverb settings to their defaults. Do you wish to continue?");
        // The box says "Default" in both runs, even when the preset was missing and the sliders
        // stayed where they were.
        EXPECT_EQ(fx.Combo2.Text(), "Default");
        if (withDefault) {
            EXPECT_EQ(fx.hscroll101[0].value(), 9000);
            EXPECT_EQ(fx.hscroll101[6].value(), 20);
            EXPECT_EQ(fx.hscroll101[10].value(), 11);
            EXPECT_EQ(f.lcd(4), "Default");
        } else {
            EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This preset could not be found.");
            EXPECT_EQ(fx.hscroll101[0].value(), 50);
        }
    }
}

// Loads a preset by selecting it and saves it under a new name. The third, fourth and sixth reverb
// numbers (90, 120, 150) differ from the starting 83, so a save that wrote defaults for them would
// fail the comparison.
TEST(EffectsPresets, PresetFilesRoundTripByteForByte) {
    test::EffectsFixture f;
    const QByteArray eq = "22,3,9,15,30,0,18,12,15,27\r\n";
    const QByteArray reverb = "7500,9100,90,120,4,150,55,120,8000,40,60,25,80,70,6000\r\n";
    f.writeEq(QStringLiteral("Old"), eq);
    f.writeReverb(QStringLiteral("Old room"), reverb);
    frmeffects& fx = f.start();
    f.setEq(true);
    f.setReverb(true);
    fx.Combo1.setListIndex(0);
    fx.Combo2.setListIndex(0);
    f.t.dialogs().answerInputBox(QStringLiteral("New"));
    fx.xpbs1_Click();
    f.t.dialogs().answerInputBox(QStringLiteral("New room"));
    fx.xpbs5_Click();
    EXPECT_EQ(f.t.readFile(QStringLiteral("config/fx/EQ Presets/New.eqf")), eq);
    EXPECT_EQ(f.t.readFile(QStringLiteral("config/fx/reverb presets/New room.rvf")), reverb);
}

TEST(EffectsPresets, DamagedPresetsMoveNoSliderAndNamelessFilesAreLeftOut) {
    test::EffectsFixture f;
    f.writeEq(QStringLiteral("Short"), "15,15,15\r\n");
    f.writeEq(QStringLiteral("Text"), "15,15,15,loud,15,15,15,15,15,15\r\n");
    f.t.writeFile(QStringLiteral("config/fx/EQ Presets/.eqf"), "15,15,15,15,15,15,15,15,15,15\r\n");
    f.t.writeFile(QStringLiteral("config/fx/reverb presets/.RVF"), kDefaultRvf);
    frmeffects& fx = f.start();
    // A file that is nothing but an extension has no name to list, in lower or upper case, so two
    // of the three equaliser files and none of the reverb files appear.
    EXPECT_EQ(fx.Combo1.ListCount(), 2);
    EXPECT_EQ(fx.Combo2.ListCount(), 0);
    f.setEq(true);
    // Neither damaged preset contains a 7, so this slider shows whether part of a line was
    // applied. Slider 0 alone could not tell, as its 15 also occurs in both lines.
    fx.VScroll1[2].setValue(7);
    for (int i : {0, 1}) {
        f.t.dialogs().answerMsgBox(vbOK);
        // Selecting an entry loads it at once, which is why the answer to the error message is
        // queued first.
        fx.Combo1.setListIndex(i);
        EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This preset could not be found.");
        EXPECT_EQ(fx.VScroll1[0].value(), 15);
        EXPECT_EQ(fx.VScroll1[2].value(), 7);
    }
    // An empty reverb box takes "Custom" and goes on to the previous entry.
    f.setReverb(true);
    fx.Combo2.setText(QString());
    fx.Combo2_Click();
    EXPECT_EQ(fx.Combo2.Text(), "Custom");
}

TEST(EffectsWindow, ReverbSwitchEnablesItsPreviousAndNext) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    f.setReverb(true);
    EXPECT_TRUE(fx.r2.isEnabled());
    EXPECT_TRUE(fx.hscroll101[0].isEnabled());
    f.setReverb(false);
    // The two buttons are usable at a first start even with the reverb off, so disabling them
    // takes a real switch from on to off.
    EXPECT_FALSE(fx.r2.isEnabled());
    EXPECT_FALSE(fx.r3.isEnabled());
    EXPECT_FALSE(fx.hscroll101[0].isEnabled());
    f.setReverb(true);
    EXPECT_TRUE(fx.r3.isEnabled());
}

TEST(EffectsWindow, ColoursTabsAndScreenshots) {
    test::EffectsFixture f;
    frmeffects& fx = f.start();
    // Both pages as a user sees them, in the scheme a first start has.
    f.setEq(true);
    // Saving an image does not create missing folders, so the folder comes first.
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(fx.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/effects-equalizer.png")));
    fx.chameleonButton2_Click();
    f.setReverb(true);
    EXPECT_TRUE(fx.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/effects-reverb.png")));
    // Back to the equaliser page, so that the first tab is the active one in the colour checks
    // below.
    fx.chameleonbutton1_Click();

    ProgramValues& v = values(f.t.program());
    // Each role gets a colour of role times 1000, so an expected value names its role: 11000 is
    // role 11, the active tab, and 5000 is role 5, the other buttons.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    // The main window has to take the new scheme first, because the preset lists get their colours
    // from it and not from the scheme values.
    f.main().Command1_Click();
    fx.docolors();
    // The second pass over a window already coloured must leave the same result.
    fx.docolors();
    EXPECT_EQ(fx.chameleonbutton1.BackColor(), 11000);
    EXPECT_EQ(fx.chameleonButton2.BackColor(), 5000);
    EXPECT_EQ(fx.check_eq.BackColor(), 5000);
    EXPECT_EQ(fx.xpbs7.ForeColor(), 6000);
    EXPECT_EQ(fx.r1.BackOver(), 7000);
    EXPECT_EQ(fx.Label[9].ForeColor(), 10000);
    EXPECT_EQ(fx.Label[34].ForeColor(), 10000);
    EXPECT_EQ(fx.Shape2.BackColor(), 8000);
    EXPECT_EQ(fx.Shape4.BorderColor(), 9000);
    EXPECT_EQ(fx.VScroll1[3].highlightcolor(), 14000);
    EXPECT_EQ(fx.hscroll101[14].highlightcolorend(), 15000);
    EXPECT_EQ(fx.Picture2.BackColor(), 8000);
    EXPECT_EQ(fx.hscroll101[0].backcolor(), 8000);
    EXPECT_EQ(fx.Combo1.BackColor(), 12000);
    EXPECT_EQ(fx.Combo2.ForeColor(), 13000);
    // The lists keep the main window's colours until it is painted again.
    v.SchemeColours[12] = QStringLiteral("1");
    fx.docolors();
    // Role 12 is now 1, but the main window has not been painted since, so the list still shows
    // the earlier 12000.
    EXPECT_EQ(fx.Combo1.BackColor(), 12000);
    // The shown page's tab keeps the active colour through an activation.
    fx.chameleonButton2_Click();
    // Activation colours the window again; the tab colours must follow the page shown, not fall
    // back to the first tab.
    fx.Form_Activate();
    EXPECT_EQ(fx.chameleonButton2.BackColor(), 11000);
    EXPECT_EQ(fx.chameleonbutton1.BackColor(), 5000);
}
