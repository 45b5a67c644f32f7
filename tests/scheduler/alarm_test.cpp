// The alarm clock under the settable clock, the recording shell and the
// offline mix: going off, its sound, fade-in and auto-stop, the test sound,
// the close and shut-down actions, alarm.tmp and the window.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "platform/testing/testprogram.h"
#include "scheduler/Alarm.h"
#include "sound/soundfixtures.h"

#include <QDateTime>
#include <QFileInfo>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ovalis;

namespace {

// An alarm.tmp in its stored layout: "60" chosen, repeat on, no fade,
// volume 180, the close and shut-down boxes clear, its sound, 07:31.
const QByteArray kAlarmRecord = "2,1,0,180,0,0,\"/home/me/sounds/bell.wav\",\"07\",\"31\"\r\n";

// Runs the alarm without real time or a sound device: tickAt() sets a clock by hand and calls the
// alarm's timer routine, countdown() and fade() do the same for the auto-stop and fade-in timers,
// and level() renders the mix to memory. A test moves time only through these calls, so the number
// of calls is the number of timer ticks.
struct AlarmTest : ::testing::Test {
    // Members are initialised in the order they are declared: the forms need the program, and the
    // two references below need the forms, so this one has to stay first.
    std::unique_ptr<test::TestProgram> program = fresh();
    Forms f{program->program()};
    frmmain& main = f.frmmain();
    Alarm& alarm = f.Alarm();

    // The default sound is written before the program is handed out, so it is on disk by the time
    // any form is built.
    static std::unique_ptr<test::TestProgram> fresh() {
        auto p = std::make_unique<test::TestProgram>(mainProgramTitle(), mainProgramExeName());
        writeTone(p->folder() + QStringLiteral("/config/alarms/default.wav"));
        return p;
    }
    // A 0.1 s sine tone at full scale.
    static void writeTone(const QString& path) {
        ovalis::testing::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                                    [](int i, int) { return float(std::sin(2 * M_PI * 440 * i / 44100.0)); });
    }
    test::TestProgram& t() { return *program; }
    ProgramValues& v() { return values(t().program()); }
    SoundLibrary& sound() { return t().sound(); }

    // The level of the whole mix over 0.05 s, once the library has followed
    // the latest changes (a stop or a new volume is ramped, not cut).
    double level() {
        // Decoding has to be finished first, or the blocks rendered below could be silent just
        // because the sound was not ready.
        sound().waitForDecoding();
        std::vector<float> out(2205 * 2);
        // This block is thrown away: it takes up the ramp, and the second call overwrites it with
        // the settled sound. One call of level() therefore moves the mix on by 2 * 2205 = 4410
        // frames, exactly the length of the test tone.
        sound().renderOffline(out.data(), 2205);
        sound().renderOffline(out.data(), 2205);
        return ovalis::testing::rms(out, 0, 0, 2205);
    }
    // AlarmChannel is shared by the alarm and its test sound, so this is true for either of them.
    bool ringing() { return sound().IsPlaying(alarm.AlarmChannel); }

    void tickAt(const QTime& time) {
        t().clock().setNow(QDateTime(QDate(2026, 5, 4), time));
        alarm.Timer1_Timer();
    }
    // The alarm set and switched on in the main window, as the user does.
    void arm(const char* hour, const char* minute) {
        alarm.Text1.setText(QString::fromLatin1(hour));
        alarm.Text2.setText(QString::fromLatin1(minute));
        // xpbs28 switches the alarm on and xpbs27 switches it off; the tests use the second one to
        // get back to a quiet start.
        main.xpbs28_Click();
    }
    // The tick one second early gives the alarm a moment before its time, so a second goOff() in
    // the same test first turns the clock back and then passes 07:30 again.
    void goOff() {
        arm("07", "30");
        tickAt(QTime(7, 29, 59));
        tickAt(QTime(7, 30, 0));
    }
    // Each call of the timer routine counts as one second of the alarm's duration.
    void countdown(int seconds) {
        for (int i = 0; i < seconds; ++i)
            alarm.Timercountdown_Timer();
    }
    // Each step raises the volume slider by 1, so a fade to 100 takes 100 steps.
    void fade(int steps) {
        for (int i = 0; i < steps; ++i)
            alarm.Timer3_Timer();
    }
};

} // namespace

TEST_F(AlarmTest, ItGoesOffAtItsTimeAndStopsByItselfAfterItsDuration) {
    // With repeat off the alarm stops by itself, and the duration box below decides when.
    alarm.Check1.setValue(0);
    alarm.scombobox1.setListIndex(0); // "10"
    arm("07", "30");
    EXPECT_EQ(main.LCD2.rowText(4), "07:30:00");
    tickAt(QTime(7, 29, 59));
    EXPECT_FALSE(ringing());
    tickAt(QTime(7, 30, 0));
    EXPECT_TRUE(ringing());
    EXPECT_GT(level(), 0.1);
    EXPECT_EQ(main.LCD2.rowText(4), "Alarm Playing");
    EXPECT_EQ(f.frmremote2().Label5.Caption(), "Alarm:Playing");
    // Two states are kept apart: AlarmArmed says that the alarm is still waiting for its time and
    // drops to 0 as it goes off, while AlarmEnabled stays "True" until the alarm is stopped or
    // switched off.
    EXPECT_EQ(v().AlarmArmed, 0) << "it goes off once";
    EXPECT_EQ(v().AlarmEnabled, "True");
    EXPECT_TRUE(alarm.chameleonbutton1.isEnabled());
    EXPECT_TRUE(alarm.Timercountdown.Enabled());

    countdown(10);
    EXPECT_TRUE(ringing());
    // The earlier level() call already used up the tone's 4410 frames, so sound here can come only
    // from a further pass through the file.
    EXPECT_GT(level(), 0.1) << "the sound loops";
    // The sound ends on the first tick past the duration: with 10 chosen, ten ticks leave it
    // ringing and the eleventh stops it.
    countdown(1);
    EXPECT_FALSE(ringing());
    EXPECT_EQ(level(), 0.0);
    EXPECT_EQ(main.LCD2.rowText(4), "Disabled ");
    EXPECT_EQ(f.frmremote2().Label5.Caption(), "Alarm:Off");
    EXPECT_EQ(v().AlarmEnabled, "False");
    EXPECT_TRUE(main.xpbs28.isVisibleTo(&main));
    EXPECT_FALSE(alarm.Timercountdown.Enabled());

    // The next day it stays quiet: it was switched off.
    tickAt(QTime(7, 29, 59));
    tickAt(QTime(7, 30, 0));
    EXPECT_FALSE(ringing());
}

TEST_F(AlarmTest, OnlyTheExactTimeOfTwoDigitsGoesOffAndALateTickStillDoes) {
    struct Case {
        const char *hour, *minute;
        QTime before, at;
        bool rings;
    };
    // An hour of "7" never matches because the time is compared in two digits. A tick at 07:30:01
    // still rings when the one before was at 07:29:59, since the alarm time lies between them;
    // with ticks at 07:30:01 and 07:30:02 it has already passed.
    const Case cases[] = {
        {"7", "30", QTime(7, 29, 59), QTime(7, 30, 0), false},
        {"07", "30", QTime(7, 29, 59), QTime(7, 30, 1), true},
        {"07", "30", QTime(7, 29, 59), QTime(7, 30, 0), true},
        {"07", "30", QTime(7, 30, 1), QTime(7, 30, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.hour << ":" << c.minute << " " << c.at.toString().toStdString());
        // Switching off first silences the row before; otherwise its ringing would carry over into
        // the last row, which expects none.
        main.xpbs27_Click();
        arm(c.hour, c.minute);
        tickAt(c.before);
        tickAt(c.at);
        EXPECT_EQ(ringing(), c.rings);
    }
}

TEST_F(AlarmTest, RepeatLoopsUntilStopAlarm) {
    EXPECT_EQ(alarm.Check1.Value(), 1);
    EXPECT_FALSE(alarm.scombobox1.isEnabled());
    goOff();
    // With repeat on no countdown is started, which is also why the duration box is disabled; only
    // a stop by hand ends the sound.
    EXPECT_FALSE(alarm.Timercountdown.Enabled());
    EXPECT_TRUE(ringing());
    alarm.chameleonbutton1_Click();
    EXPECT_FALSE(ringing());
    EXPECT_EQ(v().AlarmEnabled, "False");
    EXPECT_EQ(v().AlarmArmed, 0);
    EXPECT_FALSE(alarm.chameleonbutton1.isEnabled());
    EXPECT_TRUE(main.xpbs28.isVisibleTo(&main));
}

TEST_F(AlarmTest, CloseAndShutDownEndTheRunThroughTheExitRoutine) {
    struct Case {
        const char* what;
        // A pointer to member lets each row name the check box to tick on the form built for that
        // row.
        CheckBox Alarm::*box;
        const char* setting; // nullptr: the default command
        QString program;
        QStringList arguments;
    };
    // In the last row the quotes keep a path with a blank together as the program, and the rest is
    // split at blanks. The semicolon and the tilde arrive as plain argument text, so no shell has
    // interpreted the command.
    const Case cases[] = {
        {"close", &Alarm::Check2, nullptr, QString(), {}},
        {"shut down", &Alarm::Check3, nullptr, "shutdown", {"-h", "+1"}},
        {"a command of the user's",
         &Alarm::Check3,
         "\"/opt/my tools/off\" now; rm -rf ~",
         "/opt/my tools/off",
         {"now;", "rm", "-rf", "~"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program = fresh();
        // The fixture's main and alarm were built for the first program, so arm() and tickAt()
        // would drive the wrong forms; the steps are spelled out here on this row's own.
        Forms forms(program->program());
        Alarm& a = forms.Alarm();
        if (c.setting)
            t().settings().SaveSetting("ovalis6", "Options", "Shutdown Command",
                                       QString::fromLatin1(c.setting));
        (a.*c.box).setValue(1);
        a.Text1.setText(QStringLiteral("06"));
        a.Text2.setText(QStringLiteral("45"));
        forms.frmmain().xpbs28_Click();
        // One tick exactly on the alarm time is enough; no earlier tick is needed.
        t().clock().setNow(QDateTime(QDate(2026, 5, 4), QTime(6, 45, 0)));
        a.Timer1_Timer();
        // These three files are written by the exit routine, so finding them shows that the run
        // was ended through it.
        EXPECT_TRUE(QFileInfo::exists(t().folder() + "/main.tmp"));
        EXPECT_TRUE(QFileInfo::exists(t().folder() + "/alarm.tmp"));
        EXPECT_TRUE(QFileInfo::exists(t().folder() + "/Timersettings.tmp"));
        if (c.program.isEmpty()) {
            EXPECT_TRUE(t().shell().started.empty());
        } else {
            ASSERT_EQ(t().shell().started.size(), 1u);
            EXPECT_EQ(t().shell().started[0].program, c.program);
            EXPECT_EQ(t().shell().started[0].arguments, c.arguments);
        }
        EXPECT_EQ(t().sound().IsPlaying(a.AlarmChannel), false);
    }
}

TEST_F(AlarmTest, TheCloseAndShutDownBoxesExcludeEachOther) {
    alarm.Check2.setValue(1);
    alarm.Check3.setValue(1);
    // Ticking either box clears the other, so going off can never be asked to do both; each
    // direction is checked in turn.
    EXPECT_EQ(alarm.Check2.Value(), 0);
    alarm.Check2.setValue(1);
    EXPECT_EQ(alarm.Check3.Value(), 0);
}

TEST_F(AlarmTest, FadeInRisesFromSilenceToTheChosenVolume) {
    alarm.Check4.setValue(1);
    alarm.hscroll2.setValue(100);
    goOff();
    // Going off remembers the slider's 100 as the target and sets the slider itself to 0, from
    // where Timer3 walks it back up.
    EXPECT_EQ(alarm.hscroll2.value(), 0);
    EXPECT_TRUE(alarm.Timer3.Enabled());
    EXPECT_EQ(level(), 0.0);
    fade(50);
    const double half = level();
    EXPECT_GT(half, 0.0);
    fade(50);
    EXPECT_EQ(alarm.hscroll2.value(), 100);
    EXPECT_FALSE(alarm.Timer3.Enabled());
    // The volume has gone from 50 to 100 since `half` was taken; the factor of 1.5 checks a clear
    // rise without requiring an exact doubling.
    EXPECT_GT(level(), half * 1.5);
    EXPECT_EQ(sound().GetVolume(alarm.AlarmChannel), 100);
}

TEST_F(AlarmTest, TheFadeEndsAtOrPastItsTargetAndATargetOfNothingStartsNone) {
    alarm.Check4.setValue(1);
    alarm.hscroll2.setValue(100);
    goOff();
    fade(10);
    // The target stays at the 100 remembered when the alarm went off. The next step makes 201,
    // which is past it, so the fade ends there and leaves the user's setting; a test for equality
    // alone would miss the target and run on.
    alarm.hscroll2.setValue(200); // the user turns it up while it fades
    fade(1);
    EXPECT_FALSE(alarm.Timer3.Enabled());
    EXPECT_EQ(alarm.hscroll2.value(), 201);

    alarm.chameleonbutton1_Click();
    // With a target of 0 the slider is already where the fade would end, so the timer is not
    // started.
    alarm.hscroll2.setValue(0);
    goOff();
    EXPECT_FALSE(alarm.Timer3.Enabled());
}

TEST_F(AlarmTest, TheTestPlaysAtFullLevelAndStopTestOnlyStopsIt) {
    alarm.hscroll2.setValue(10);
    arm("07", "30");
    alarm.xpbs1_Click();
    EXPECT_TRUE(ringing());
    // The test sound ignores the slider, which stands at 10, and plays at the top of the 0 to 255
    // range.
    EXPECT_EQ(sound().GetVolume(alarm.AlarmChannel), 255);
    EXPECT_GT(level(), 0.3);
    EXPECT_TRUE(alarm.testSounding());
    EXPECT_TRUE(alarm.xpbs1.isHidden());

    alarm.XpBs2_Click();
    EXPECT_FALSE(ringing());
    EXPECT_FALSE(alarm.testSounding());
    EXPECT_FALSE(alarm.xpbs1.isHidden());
    // Stopping the test touches neither AlarmEnabled nor AlarmArmed, so the alarm is still due at
    // 07:30.
    EXPECT_EQ(v().AlarmEnabled, "True") << "the alarm stays on";
    EXPECT_EQ(v().AlarmArmed, 1);
    EXPECT_EQ(main.LCD2.rowText(4), "07:30:00");
}

TEST_F(AlarmTest, GoingOffStopsATestStillSounding) {
    alarm.xpbs1_Click();
    // The channel number has to be kept, because going off puts the alarm's own channel into
    // AlarmChannel and the test's could no longer be asked about.
    const int test = alarm.AlarmChannel;
    goOff();
    EXPECT_FALSE(sound().IsPlaying(test));
    EXPECT_FALSE(alarm.testSounding());
    EXPECT_TRUE(ringing());
    alarm.chameleonbutton1_Click();
    // level() measures the whole mix, so it would also show a sound whose channel number had been
    // lost.
    EXPECT_EQ(level(), 0.0) << "nothing is left sounding";
}

TEST_F(AlarmTest, EveryAutoStopCountsFromNothing) {
    alarm.Check1.setValue(0);
    alarm.scombobox1.setListIndex(0); // "10"
    goOff();
    // Four ticks are left on the count when the alarm is stopped. If they carried over, the next
    // run would end after seven ticks (4 + 7 = 11) instead of eleven.
    countdown(4);
    alarm.chameleonbutton1_Click();
    EXPECT_FALSE(alarm.Timercountdown.Enabled());
    goOff();
    countdown(10);
    EXPECT_TRUE(ringing());
    countdown(1);
    EXPECT_FALSE(ringing());
}

TEST_F(AlarmTest, TheMainWindowsAlarmOffEndsTheCountButNotTheFade) {
    alarm.Check1.setValue(0);
    alarm.Check4.setValue(1);
    alarm.hscroll2.setValue(80);
    goOff();
    countdown(3);
    main.xpbs27_Click();
    EXPECT_FALSE(ringing());
    EXPECT_FALSE(alarm.Timercountdown.Enabled());
    EXPECT_EQ(alarm.CountdownSeconds, 0);
    // Going off takes its target from the slider, so a fade broken off here would leave a value
    // near 0 as the volume of the next alarm. The remaining steps bring it back to 80.
    EXPECT_TRUE(alarm.Timer3.Enabled()) << "the slider goes on to the user's volume";
    fade(80);
    EXPECT_EQ(alarm.hscroll2.value(), 80);

    // Armed again, nothing left over switches it off.
    main.xpbs28_Click();
    EXPECT_EQ(v().AlarmEnabled, "True");
    EXPECT_EQ(v().AlarmArmed, 1);
}

TEST_F(AlarmTest, ADurationThatIsNoNumberCountsAsAMinute) {
    alarm.Check1.setValue(0);
    for (const char* typed : {"", "soon"}) {
        SCOPED_TRACE(typed);
        alarm.scombobox1.setText(QString::fromLatin1(typed));
        main.xpbs27_Click();
        goOff();
        // Both the empty text and the word fall back to 60, so the sound lasts through tick 60 and
        // ends on tick 61.
        countdown(60);
        EXPECT_TRUE(ringing());
        countdown(1);
        EXPECT_FALSE(ringing());
    }
}

TEST_F(AlarmTest, ChoosingTheSoundAndCancelling) {
    const QString bell = t().folder() + "/config/alarms/bell.wav";
    writeTone(bell);
    EXPECT_EQ(alarm.wavname.Caption(), t().folder() + "/config/alarms/default.wav");
    // The answer is queued before the click, because the click opens the dialog and needs its
    // answer at once.
    t().dialogs().answerFileDialog(bell);
    alarm.Command1_Click();
    const test::DialogCall& call = t().dialogs().calls().back();
    EXPECT_EQ(call.file.filter, "All Supported Samples (*.wav, *.mp3, *.ogg, *.wma)|*.wav;*.ogg;*.mp3;*.wma");
    EXPECT_EQ(call.file.initDir, t().folder() + "/config/alarms");
    EXPECT_EQ(alarm.wavname.Caption(), bell);
    EXPECT_EQ(alarm.MyFileName, bell);

    // An empty name stands for Cancel; the chosen sound has to survive it both in the caption and
    // in the dialog's own FileName.
    t().dialogs().answerFileDialog(QString());
    alarm.Command1_Click();
    EXPECT_EQ(alarm.wavname.Caption(), bell);
    EXPECT_EQ(alarm.cd1.FileName, bell);

    alarm.config_Click();
    EXPECT_EQ(alarm.wavname.Caption(), t().folder() + "/config/alarms/default.wav");
}

// A missing file costs only the sound: the display, the stop button and the countdown carry on as
// usual, so the alarm can still be ended by hand or by itself.
TEST_F(AlarmTest, AnUnreadableSoundStillGoesThroughTheAlarm) {
    alarm.wavname.setCaption(t().folder() + "/config/alarms/missing.wav");
    alarm.Check1.setValue(0);
    goOff();
    EXPECT_EQ(level(), 0.0);
    EXPECT_EQ(main.LCD2.rowText(4), "Alarm Playing");
    EXPECT_TRUE(alarm.chameleonbutton1.isEnabled());
    EXPECT_TRUE(alarm.Timercountdown.Enabled());
    EXPECT_EQ(v().AlarmArmed, 0);
}

TEST_F(AlarmTest, AlarmTmpComesBackAsItWasWritten) {
    // Unloading writes alarm.tmp, so the record must be put there afterwards, and only a newly
    // loaded form reads it.
    alarm.Unload();
    t().writeFile(QStringLiteral("alarm.tmp"), kAlarmRecord);
    Alarm& next = f.Alarm();
    EXPECT_EQ(next.Text1.Text(), "07");
    EXPECT_EQ(next.Text2.Text(), "31");
    // The hour's scroll value runs backwards from 23, so hour 07 is 23 - 7 = 16.
    EXPECT_EQ(next.VScroll1.Value(), 16);
    EXPECT_EQ(next.scombobox1.Text(), "60");
    EXPECT_EQ(next.hscroll2.value(), 180);
    EXPECT_EQ(next.wavname.Caption(), "/home/me/sounds/bell.wav");
    ASSERT_TRUE(next.Unload());
    EXPECT_EQ(t().readFile(QStringLiteral("alarm.tmp")), kAlarmRecord);

    // The close and shut-down boxes start clear whatever was saved; a
    // damaged field is passed over and the others apply.
    t().writeFile(QStringLiteral("alarm.tmp"), "x,0,\"a\",999,1,1,\"/s.wav\",\"ab\",\"05\"\r\n");
    Alarm& damaged = f.Alarm();
    EXPECT_EQ(damaged.Check2.Value() + damaged.Check3.Value(), 0);
    EXPECT_EQ(damaged.Check1.Value(), 0);
    EXPECT_EQ(damaged.Check4.Value(), 0);
    // A number out of range is brought to the nearest limit, here 999 to 255, while the "x" and
    // the "a" are not numbers and are skipped.
    EXPECT_EQ(damaged.hscroll2.value(), 255);
    EXPECT_EQ(damaged.Text1.Text(), "ab");
    EXPECT_EQ(damaged.Text2.Text(), "05");
    EXPECT_EQ(damaged.wavname.Caption(), "/s.wav");
    EXPECT_TRUE(t().dialogs().calls().empty());
    ASSERT_TRUE(damaged.Unload());

    // No entry chosen: the box comes back empty, and saves as no entry again.
    const QByteArray none = "-1,0,0,180,0,0,\"/s.wav\",\"07\",\"31\"\r\n";
    t().writeFile(QStringLiteral("alarm.tmp"), none);
    Alarm& typed = f.Alarm();
    // An index of -1 must not turn into the first entry or a default, or loading and saving would
    // change the user's record.
    EXPECT_EQ(typed.scombobox1.ListIndex(), -1);
    EXPECT_EQ(typed.scombobox1.Text(), "");
    ASSERT_TRUE(typed.Unload());
    EXPECT_EQ(t().readFile(QStringLiteral("alarm.tmp")), none);
}

TEST_F(AlarmTest, TheWindowOpensWhereItWasClosedOnTheScreen) {
    alarm.Move(1200, 3000);
    ASSERT_TRUE(alarm.Unload());
    EXPECT_EQ(t().settings().GetSetting(t().program().title(), "Settings1", "Maintop"), "3000");
    Alarm& next = f.Alarm();
    EXPECT_EQ(next.Left(), 1200);
    EXPECT_EQ(next.Top(), 3000);
    next.Move(9000000, 9000000);
    ASSERT_TRUE(next.Unload());
    Alarm& far = f.Alarm();
    // The limit depends on the screen, so the test asks only that the position was pulled back
    // from the one saved.
    EXPECT_LT(far.Left(), 9000000);
    EXPECT_LT(far.Top(), 9000000);
}

TEST_F(AlarmTest, TheCaptionShowsTheTimeWhileMinimised) {
    t().clock().setNow(QDateTime(QDate(2026, 5, 4), QTime(19, 5, 0)));
    alarm.show();
    EXPECT_EQ(alarm.Caption(), "Alarm Clock");
    alarm.showMinimized();
    EXPECT_EQ(alarm.Caption(), "7:05 PM");
    alarm.showNormal();
    EXPECT_EQ(alarm.Caption(), "Alarm Clock");
}

TEST_F(AlarmTest, ANewUserSetsTheAlarmWithTheArrowsTestsItAndWakesUp) {
    main.chameleonButton5.onClick(); // the main window's alarm button
    EXPECT_TRUE(alarm.isVisible());
    // The arrows start at 23 and 59 and count down: 16 steps give 23 - 16 = 7, and 28 steps below
    // give 59 - 28 = 31.
    for (int step = 0; step < 16; ++step)
        alarm.VScroll1.setValue(alarm.VScroll1.Value() + 1);
    for (int step = 0; step < 28; ++step)
        alarm.VScroll2.setValue(alarm.VScroll2.Value() + 1);
    EXPECT_EQ(alarm.Text1.Text(), "07");
    EXPECT_EQ(alarm.Text2.Text(), "31");
    alarm.Check4.setValue(1);
    main.xpbs28_Click();
    EXPECT_EQ(main.LCD2.rowText(4), "07:31:00");

    alarm.xpbs1_Click();
    EXPECT_GT(level(), 0.3) << "the default sound";
    alarm.XpBs2_Click();
    EXPECT_EQ(level(), 0.0);
    alarm.Command3_Click();
    // Closing the window only hides it; the alarm still goes off below with no window on the
    // screen.
    EXPECT_FALSE(alarm.isVisible());

    tickAt(QTime(7, 30, 59));
    tickAt(QTime(7, 31, 0));
    EXPECT_TRUE(ringing());
    // Ringing and silent at once is right here: the channel plays, but the fade has only just
    // begun at volume 0.
    EXPECT_EQ(level(), 0.0);
    fade(40);
    EXPECT_GT(level(), 0.0);
}
