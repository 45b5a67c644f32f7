// Every window of the three programs loads through its accessor, hidden, with
// its caption, and the accessors give one instance.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "platform/testing/testprogram.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"
#include "updater/forms.h"

#include <gtest/gtest.h>

using namespace ovalis;

// The window is asked for through two separate forms() calls; equal addresses show that the second
// call finds the loaded window instead of making another.
TEST(AppForms, MainWindowLoadsHiddenWithItsTitle) {
    test::TestProgram t(mainProgramTitle(), mainProgramExeName());
    frmmain& main = forms(t.program()).frmmain();
    EXPECT_EQ(&forms(t.program()).frmmain(), &main);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(main.Caption(), "Sonmira Ovalis 6");
}

TEST(AppForms, EveryListedWindowOfEachProgramLoadsOnce) {
    struct ProgramForms {
        QString title, exeName;
        const FormList& list;
    };
    const ProgramForms programs[] = {
        {mainProgramTitle(), mainProgramExeName(), Forms::all()},
        {recorder::programTitle(), recorder::programExeName(), recorder::Forms::all()},
        {updater::programTitle(), updater::programExeName(), updater::Forms::all()},
    };
    for (const ProgramForms& p : programs) {
        // A fresh program for each pass, so the count at the end holds this list's windows alone.
        test::TestProgram t(p.title, p.exeName);
        // The recorder listens to the stand-in device: no sound card here.
        t.program().shared<recorder::CaptureMaker>().make = [] {
            return std::make_unique<recorder::StandInCapture>();
        };
        t.writeFile(QStringLiteral("XP.pal"), test::paletteFile()); // the colour picker's
        for (const FormListEntry& entry : p.list) {
            SCOPED_TRACE(entry.name.toStdString());
            Form& form = entry.touch(t.program());
            EXPECT_EQ(&entry.touch(t.program()), &form);
            EXPECT_EQ(form.formName(), entry.name);
            EXPECT_FALSE(form.Caption().isEmpty());
        }
        // One loaded window for each entry: a window that loads an unlisted one makes the count
        // too high, and an entry listed twice leaves it one short, since both touches give the
        // same window.
        EXPECT_EQ(t.program().registry().loadedForms().size(), qsizetype(p.list.size()));
    }
}
