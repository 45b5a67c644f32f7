// The notification-area icon's clicks and the tray menu: its items in order
// and what each runs.
#include "controls/odmenus.h"
#include "mainwindow_fixture.h"
#include "media/Form1.h"
#include "media/frmremote2.h"
#include "platform/paths.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Each test gets its own program from the fixture, and item() lets it choose menu items by
// caption, as the user does, not by position.
struct TrayMenu : ::testing::Test, test::MainWindowFixture {
    // The menu's item with this caption (top level or in a submenu).
    QAction* item(const QString& caption) {
        // The search goes one submenu deep and takes the first exact match, so a caption must be
        // given with its spaces, such as the one ending "Visual ".
        for (QAction* action : main().mnutray.actions()) {
            if (action->text() == caption) return action;
            if (QMenu* sub = action->menu())
                for (QAction* inner : sub->actions())
                    if (inner->text() == caption) return inner;
        }
        ADD_FAILURE() << "no tray item " << caption.toStdString();
        return nullptr;
    }
};

// Separators become "-", so one comparison covers the grouping as well as the order of the items.
QStringList captions(const QMenu& menu) {
    QStringList list;
    for (const QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

} // namespace

TEST_F(TrayMenu, ItemsStandInTheirOrder) {
    frmmain& m = main();
    EXPECT_EQ(captions(m.mnutray),
              (QStringList{"Visual ", "-", "Scenario", "Load Random Scenario", "Load Scenario From Disk", "-",
                           "Mute", "-", "Show Remote", "Show Main", "-", "Quit App"}));
    EXPECT_EQ(captions(*m.viz), (QStringList{"Slideshow", "Panoramic"}));
    // value(0) gives an empty string for an empty list, so a missing first line fails the check
    // instead of stopping the run.
    EXPECT_EQ(captions(*m.scen).value(0), "-") << "the scenario names go below its first line";
    EXPECT_TRUE(m.mute->isCheckable());
    // Without a notification area the program runs on without the icon.
    EXPECT_EQ(m.hasTrayIcon(), QSystemTrayIcon::isSystemTrayAvailable());
}

TEST_F(TrayMenu, AClickShowsTheMainWindowAndLeavesTheRestAsItIs) {
    frmmain& m = main();
    frmremote2& remote = f().frmremote2();
    // This click shows the remote and hides the main window, the state the rest of the test starts
    // from.
    m.chameleonButton23_Click();
    ASSERT_FALSE(m.isVisible());
    // Neither the right nor the middle button may bring the window back; only the single and
    // double clicks further down do.
    m.TrayIcon_Activated(QSystemTrayIcon::Context);
    m.TrayIcon_Activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(m.isVisible());
    // The right click may have left its menu open, and an open popup would stay the active one
    // through the clicks that follow.
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    m.TrayIcon_Activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(remote.isVisible()) << "the remote is not hidden";
    // Hidden again, so that the double click is seen to show the window by itself.
    m.Hide();
    m.TrayIcon_Activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(m.isVisible());
}

TEST_F(TrayMenu, TheRightButtonOpensTheMenuDrawnByTheProgram) {
    frmmain& m = main();
    const ODMenus& menus = t.program().shared<ODMenus>();
    EXPECT_TRUE(menus.MenuPictureOn);
    EXPECT_TRUE(menus.drawsMenusOf(&m));

    // Any value but 0 would do: it lets the later check tell a mute that ran from a slider that
    // stood at 0 all along.
    m.ucSlider3.setValue(70);
    m.TrayIcon_Activated(QSystemTrayIcon::Context);
    // The cast gives null for a popup of another class, so the assertion also proves that the
    // program's own menu came up. The QPointer turns null if the popup is deleted on closing,
    // which the check after the clicks allows for.
    QPointer<ODMenuPopup> popup = qobject_cast<ODMenuPopup*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    EXPECT_EQ(&popup->menu(), &m.mnutray);
    // Its items run as the menu's own: "Mute" by the pointer.
    int muteRow = -1;
    // The row is found by its action, so the test holds if the items move. The -1 remains when
    // none matches, and the assertion below stops the test before it is used as an index.
    for (std::size_t i = 0; i < popup->items().size(); ++i)
        if (popup->items()[i].action == m.mute) muteRow = int(i);
    ASSERT_GE(muteRow, 0);
    const QPoint onMute = popup->items()[std::size_t(muteRow)].rect.center();
    // A click is a press and then a release at the same point. The button state passed is the one
    // after each event: left held on the press, none on the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, onMute, popup->mapToGlobal(onMute), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent returns only when the popup has handled the event, so the results can be
        // checked right after the loop.
        QApplication::sendEvent(popup, &event);
    }
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_EQ(m.ucSlider3.value(), 0);
    EXPECT_TRUE(m.mute->isChecked());
}

TEST_F(TrayMenu, ItemsRunTheirOperations) {
    frmmain& m = main();
    Forms forms = f();

    item("Show Remote")->trigger();
    EXPECT_TRUE(forms.frmremote2().isVisible());
    EXPECT_FALSE(m.isVisible());
    item("Show Main")->trigger();
    EXPECT_FALSE(forms.frmremote2().isVisible());
    EXPECT_TRUE(m.isVisible());

    item("Slideshow")->trigger();
    EXPECT_TRUE(forms.Form1().isVisible());
    item("Panoramic")->trigger();
    // The panoramic window is looked up by name among the loaded forms, and opening it must also
    // hide the slideshow, since only one of the two is to show.
    EXPECT_TRUE(forms.isLoaded(QStringLiteral("form999")));
    EXPECT_FALSE(forms.Form1().isVisible());

    // The slider goes from 70 to 0 and back to 70: the second choice of Mute must restore the
    // value from before the first, not some fixed level.
    m.ucSlider3.setValue(70);
    item("Mute")->trigger();
    EXPECT_EQ(m.ucSlider3.value(), 0);
    EXPECT_TRUE(m.mute->isChecked());
    item("Mute")->trigger();
    EXPECT_EQ(m.ucSlider3.value(), 70);
    EXPECT_FALSE(m.mute->isChecked());

    // With no scenario to choose, the tray's random choice says nothing (the
    // main window's button would); an unexpected message box fails the test.
    m.combobox1.Clear();
    item("Load Random Scenario")->trigger();
    EXPECT_TRUE(t.dialogs().calls().empty());
}

TEST_F(TrayMenu, QuitAppRunsTheExitRoutine) {
    // Loads the main window, so that there is something for the exit to unload and save.
    main();
    item("Quit App")->trigger();
    // The exit must leave no form loaded and have written all five files listed below.
    EXPECT_TRUE(t.program().registry().loadedForms().isEmpty());
    for (const char* file : {"STATES.tmp", "main.tmp", "main2.tmp", "back.ini", "back2.ini"})
        EXPECT_TRUE(FileExists(t.program().path(QString::fromLatin1(file)))) << file;
}
