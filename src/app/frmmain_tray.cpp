// The program's icon in the desktop's notification area and its menu
// `mnutray`. A left click shows the main window; the right button opens the
// menu. A desktop without a notification area gets no icon, and the program
// runs without it.
//
// The icon is given no menu of its own: the desktop would draw a menu handed
// to it in its own style. The program opens the menu itself, drawn on the
// menu picture.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programicon.h"
#include "controls/odmenus.h"
#include "media/frmremote2.h"

#include <QCursor>

namespace ovalis {

void frmmain::buildTrayMenu() {
    mnutray.setTitle(QStringLiteral("Main"));
    const auto item = [this](QMenu& menu, const char* caption, void (frmmain::*handler)()) {
        QAction* action = menu.addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    viz = mnutray.addMenu(QStringLiteral("Visual "));
    item(*viz, "Slideshow", &frmmain::slie_Click);
    item(*viz, "Panoramic", &frmmain::pan_Click);
    mnutray.addSeparator();
    // The scenario names go below the submenu's first line (buildscenariomenu).
    scen = mnutray.addMenu(QStringLiteral("Scenario"));
    scen->addSeparator();
    item(mnutray, "Load Random Scenario", &frmmain::fg_Click);
    item(mnutray, "Load Scenario From Disk", &frmmain::load2_Click);
    mnutray.addSeparator();
    mute = mnutray.addAction(QStringLiteral("Mute"));
    mute->setCheckable(true);
    connect(mute, &QAction::triggered, this, [this] {
        // The menu flips the mark itself; the mute decides it.
        mute->setChecked(!mute->isChecked());
        mute_Click();
    });
    mnutray.addSeparator();
    item(mnutray, "Show Remote", &frmmain::remot_Click);
    item(mnutray, "Show Main", &frmmain::mkkkk_Click);
    mnutray.addSeparator();
    item(mnutray, "Quit App", &frmmain::quitapp_Click);
}

void frmmain::AddTrayIcon() {
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(programIcon(), this);
    connect(m_tray, &QSystemTrayIcon::activated, this, &frmmain::TrayIcon_Activated);
    m_tray->show();
}

void frmmain::SetTrayTip(const QString& tip) {
    if (m_tray) m_tray->setToolTip(tip);
}

void frmmain::TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason) {
    // A click shows the main window without hiding a page or the remote; the
    // right button opens the tray menu at the pointer, and other clicks do
    // nothing.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Show();
    if (reason == QSystemTrayIcon::Context)
        program().shared<ODMenus>().popupMenu(this, mnutray, QCursor::pos());
}

void frmmain::slie_Click() {
    XpBs15_Click();
}

void frmmain::pan_Click() {
    XpBs23_Click();
}

void frmmain::load2_Click() {
    chameleonButton4_Click();
}

void frmmain::remot_Click() {
    chameleonButton23_Click();
}

void frmmain::mkkkk_Click() {
    forms(program()).frmremote2().Hide();
    Show();
}

} // namespace ovalis
