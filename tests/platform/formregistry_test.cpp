// The window registry: load on first touch, the same instance while loading,
// unload and reload, the exit's "last loaded first", and the way back to the
// home window from a window the desktop closes.
#include "platform/errors.h"
#include "platform/form.h"
#include "platform/formregistry.h"
#include "platform/testing/testprogram.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace ovalis;

namespace {

class Probe : public Form {
public:
    Probe(Program& program, QStringList& log, QString name)
        : Form(program), m_log(log), m_name(std::move(name)) {}

    void Form_Load() override {
        m_log << "load " + m_name;
        visibleDuringLoad = isVisible();
        if (onLoad) onLoad();
    }
    void Form_Unload(int& Cancel) override {
        m_log << "unload " + m_name;
        if (onUnload) onUnload();
        Cancel = cancelUnload ? 1 : 0;
    }
    void returnTo(Form& home) override {
        m_log << "back from " + m_name;
        Form::returnTo(home);
    }

    std::function<void()> onLoad;
    std::function<void()> onUnload;
    bool cancelUnload = false;
    bool visibleDuringLoad = true;
    const QString& name() const { return m_name; }

private:
    QStringList& m_log;
    QString m_name;
};

// A program's accessors, as src/app/forms.h gives them for real windows.
struct Windows {
    Program& program;
    QStringList log;
    std::function<void(Probe&)> setUp; // runs on each new instance before its load

    Probe& get(const QString& name) {
        return program.registry().touch<Probe>(name, [&] {
            auto* form = new Probe(program, log, name);
            if (setUp) setUp(*form);
            return form;
        });
    }
};

void destroyUnloaded() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(FormRegistry, TouchLoadsOnceHidden) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    Probe& a = w.get("A");
    EXPECT_EQ(&w.get("A"), &a);
    EXPECT_EQ(w.log, QStringList{"load A"});
    EXPECT_FALSE(a.visibleDuringLoad);
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(a.formName(), "A");
    EXPECT_TRUE(t.program().registry().isLoaded("A"));
    EXPECT_FALSE(t.program().registry().isLoaded("B"));
}

TEST(FormRegistry, ReentrantTouchDuringLoadReturnsTheSameInstance) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    Probe* seenFromB = nullptr;
    bool aLoadingSeenFromB = false;
    w.setUp = [&](Probe& form) {
        if (form.name() == "A") // A's load touches B …
            form.onLoad = [&] { w.get("B"); };
        else // … and B's load touches A back
            form.onLoad = [&] {
                aLoadingSeenFromB = t.program().registry().isLoading("A");
                seenFromB = &w.get("A");
            };
    };
    Probe& a = w.get("A");
    EXPECT_EQ(seenFromB, &a);
    EXPECT_TRUE(aLoadingSeenFromB);
    EXPECT_EQ(w.log, QStringList({"load A", "load B"}));
    EXPECT_FALSE(t.program().registry().isLoading("A"));
}

TEST(FormRegistry, UnloadRunsHandlerDestroysAndNextTouchLoadsFresh) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    QPointer<Probe> first = &w.get("A");
    Probe* touchedDuringUnload = nullptr;
    first->onUnload = [&] { touchedDuringUnload = &w.get("A"); }; // its own handler reads its controls
    EXPECT_TRUE(first->Unload());
    EXPECT_EQ(touchedDuringUnload, first.data());
    EXPECT_FALSE(t.program().registry().isLoaded("A"));
    destroyUnloaded();
    EXPECT_TRUE(first.isNull());

    Probe& second = w.get("A");
    EXPECT_EQ(w.log, QStringList({"load A", "unload A", "load A"}));
    EXPECT_TRUE(t.program().registry().isLoaded("A"));
    EXPECT_EQ(t.program().registry().find("A"), &second);
}

TEST(FormRegistry, CancelledUnloadKeepsTheWindow) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    Probe& a = w.get("A");
    a.cancelUnload = true;
    EXPECT_FALSE(t.program().registry().unload("A"));
    EXPECT_EQ(t.program().registry().find("A"), &a);
    EXPECT_TRUE(t.program().registry().unload("not loaded"));
}

TEST(FormRegistry, UnloadAllGoesLastLoadedFirst) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    // A's unload touches C, which is gone by then: C is loaded again and
    // unloaded in a further pass, so nothing stays loaded.
    w.get("A").onUnload = [&] { w.get("C"); };
    w.get("B");
    w.get("C");
    EXPECT_EQ(t.program().registry().loadedForms().size(), 3);
    w.log.clear();
    t.program().registry().unloadAll();
    EXPECT_EQ(w.log, QStringList({"unload C", "unload B", "unload A", "load C", "unload C"}));
    EXPECT_TRUE(t.program().registry().loadedForms().isEmpty());
}

TEST(FormRegistry, AFailingUnloadHandlerDoesNotStopTheExit) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    int lastUnloaded = 0;
    t.program().registry().onLastUnloaded = [&] { ++lastUnloaded; };
    w.get("A");
    w.get("B").onUnload = [] { throw Error(ErrorCode::PathAccess, "disk full"); };
    w.get("C");
    // Alone, the failure reaches the caller and the window stays.
    EXPECT_THROW(t.program().registry().unload("B"), Error);
    EXPECT_TRUE(t.program().registry().isLoaded("B"));
    w.log.clear();
    t.program().registry().unloadAll();
    EXPECT_EQ(w.log, QStringList({"unload C", "unload B", "unload A"}));
    EXPECT_TRUE(t.program().registry().loadedForms().isEmpty());
    EXPECT_EQ(lastUnloaded, 1);
}

TEST(FormRegistry, UnloadingTheLastWindowIsReported) {
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    int lastUnloaded = 0;
    t.program().registry().onLastUnloaded = [&] { ++lastUnloaded; };
    w.get("A");
    w.get("B");
    w.get("A").Unload();
    EXPECT_EQ(lastUnloaded, 0);
    w.get("B").Unload();
    EXPECT_EQ(lastUnloaded, 1);
}

TEST(FormRegistry, ClosingTheProgramDestroysWithoutUnloadHandlers) {
    QStringList log;
    QPointer<Probe> form;
    {
        test::TestProgram t;
        form = &t.program().registry().touch<Probe>("A", [&] { return new Probe(t.program(), log, "A"); });
    }
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(log, QStringList{"load A"});
}

// A window closed from the desktop that leaves none of the program's windows
// showing takes its way back to the home window, unless the program is ending;
// one that its own buttons only hide stays loaded.
TEST(FormRegistry, AWindowClosedFromTheDesktopLeavesTheHomeWindowShowingWhenNothingElseIs) {
    struct Case {
        const char* name;
        bool homeNamed, anotherShows, ending, closeHides;
        bool homeBack;
    };
    const Case cases[] = {
        {"nothing else shows", true, false, false, false, true},
        {"a window that only hides", true, false, false, true, true},
        {"another window shows", true, true, false, false, false},
        {"the program is ending", true, false, true, false, false},
        {"a program with no home window", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgram t;
        Windows w{t.program(), {}, {}};
        FormRegistry& registry = t.program().registry();
        Probe& home = w.get("Home");
        if (c.homeNamed) registry.setHomeWindow("Home");
        Probe& page = w.get("Page");
        page.setDesktopCloseHides(c.closeHides);
        page.show();
        if (c.anotherShows) w.get("Other").show();
        if (c.ending) registry.exitBegins();
        w.log.clear();

        page.close();

        EXPECT_EQ(home.isVisible(), c.homeBack);
        EXPECT_EQ(w.log.contains("back from Page"), c.homeBack);
        EXPECT_FALSE(page.isVisible());
        EXPECT_EQ(registry.isLoaded("Page"), c.closeHides);
    }
    // The home window's own close is not a way back to itself.
    test::TestProgram t;
    Windows w{t.program(), {}, {}};
    t.program().registry().setHomeWindow("Home");
    Probe& home = w.get("Home");
    home.setDesktopCloseHides(true);
    home.show();
    home.close();
    EXPECT_FALSE(home.isVisible());
}

// A window closed from the desktop while another still shows, and the home window does not: the way back is
// owed until the home window shows again, and taken when the last window goes, whichever way it goes (once
// control is back in the event loop, where a window hidden just before another is shown is no last one).
TEST(FormRegistry, TheLastWindowGoingAfterADesktopCloseBringsTheHomeWindowBack) {
    struct Case {
        const char* name;
        std::function<void(Probe& home, Probe& other)> then;
        const char* backFrom; // the window whose way back is taken; none: the home window stays hidden
    };
    const Case cases[] = {
        {"the other window hides itself", [](Probe&, Probe& other) { other.Hide(); }, "Page"},
        {"the other window unloads", [](Probe&, Probe& other) { other.Unload(); }, "Page"},
        {"the other window is closed from the desktop", [](Probe&, Probe& other) { other.close(); }, "Other"},
        {"the other window hides as a third shows",
         [](Probe&, Probe& other) {
             other.Hide();
             static_cast<Probe&>(*other.program().registry().find("Page")).Show();
         },
         nullptr},
        {"the home window came back and then hid itself",
         [](Probe& home, Probe& other) {
             home.Show();
             home.Hide();
             other.Hide();
         },
         nullptr},
        {"the program is ending",
         [](Probe&, Probe& other) {
             other.program().registry().exitBegins();
             other.Hide();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgram t;
        Windows w{t.program(), {}, {}};
        Probe& home = w.get("Home");
        t.program().registry().setHomeWindow("Home");
        Probe& page = w.get("Page");
        page.setDesktopCloseHides(true);
        Probe& other = w.get("Other");
        page.show();
        other.show();
        page.close();
        ASSERT_FALSE(home.isVisible()) << "the other window still shows";
        w.log.clear();

        c.then(home, other);
        QCoreApplication::processEvents();

        EXPECT_EQ(home.isVisible(), c.backFrom != nullptr);
        // The way back is the closed window's own, while it is loaded; taken once.
        EXPECT_EQ(w.log.filter("back from").join(", "),
                  c.backFrom ? QString("back from ") + c.backFrom : QString());
    }
}
