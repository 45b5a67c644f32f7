/*
 * Shows a frameless start window that compares the installed DirectX major version with the
 * required one before the splash may open. The constructor only builds and wires the controls;
 * Form_Load decides whether the window appears at all. A saved flag of 1 leads straight to the
 * splash, otherwise the version lines are filled in and either the launch button or the DirectX
 * button is enabled. The launch button saves that same flag, so the settings link one run to the
 * next.
 */
#include "app/frmLauncher.h"

#include "app/dialogface.h"

#include "app/STARTUP.h"
#include "app/forms.h"
#include "platform/errors.h"
#include "platform/program.h"
#include "platform/windowdrag.h"

namespace ovalis {

frmLauncher::frmLauncher(Program& program) : Form(program) {
    setCaption(QStringLiteral("System Check"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(6480), twipsToPixels(4320));
    centreOnScreen(*this);

    Picture1.setParent(this);
    placeTwips(&Picture1, 0, 0, 6480, 480);
    auto* drag = new WindowDrag(this);
    drag->attach(&Picture1);
    drag->attach(this);

    auto* title = new Label(QStringLiteral("System Check"), &Picture1);
    placeTwips(title, 180, 90, 4000, 300);
    title->setBackStyle(0);
    title->setForeColor(RGB(255, 255, 255));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    const auto text = [this](Label& label, const char* caption, int top, int height) {
        label.setParent(this);
        placeTwips(&label, 360, top, 5760, height);
        label.setCaption(QString::fromUtf8(caption));
        label.setWordWrap(true);
        label.setBackStyle(0);
    };
    text(Label2, "Sonmira Ovalis System Requirement Check:", 720, 300);
    Label2.setFont(bold);
    text(lblReq, "DirectX Version Required:", 1200, 300);
    text(lblGot, "DirectX Version Installed:", 1500, 300);
    // Label1 and lblwarning share one rectangle, so only one of them may be visible at a time;
    // Form_Load gives them opposite states.
    text(Label1, "Your system has passed the DirectX requirement check. You may now run the application.",
         2040, 720);
    text(lblwarning,
         "You Need To Install DirectX 7 or higher before this application can function. Click on the install "
         "button below to start the installation.",
         2040, 720);
    lblwarning.hide();

    chk1.setParent(this);
    placeTwips(&chk1, 360, 2880, 4200, 300);
    chk1.setCaption(QStringLiteral("Do not show this form in future"));
    chk1.setBackColor(RGB(236, 238, 246));

    Command2.setParent(this);
    placeTwips(&Command2, 2640, 3480, 1800, 420);
    Command2.setCaption(QStringLiteral("Launch Program"));
    Command3.setParent(this);
    placeTwips(&Command3, 4560, 3480, 1560, 420);
    Command3.setCaption(QStringLiteral("Get DirectX"));
    // This button is a member but also a child of Picture1. Picture1 is declared first in the
    // class and so destroyed last, when the button has already left its child list; declared after
    // the button, it would try to delete a member.
    chameleonbutton1.setParent(&Picture1);
    placeTwips(&chameleonbutton1, 6000, 90, 330, 300);
    chameleonbutton1.setCaption(QStringLiteral("X"));

    Command2.onClick = [this] { Command2_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    chameleonbutton1.onClick = [this] { chameleonbutton1_Click(); };
}

void frmLauncher::Form_Load() {
    Program& p = program();
    bool ok = false;
    const int flag =
        p.GetSetting(p.exeName(), flagSection(), flagKey(), QStringLiteral("0")).trimmed().toInt(&ok);
    // A missing setting reads as "0" and text that is no number leaves ok false, so both run the
    // check.
    if (ok && flag == 1) {
        forms(p).STARTUP().Show();
        Unload();
        return;
    }

    qint32 version = 0;
    qint32 revision = 0;
    p.directX().DirectXSetupGetVersion(version, revision);
    // The version's high word is 4 for every DirectX release; clearing that
    // bit leaves the major number in the low word.
    const qint32 major = qint32(quint32(version) - (quint32(version) & 0x40000u));
    // The revision carries the major number in hundreds: version 0x40008 gives major 8, and
    // revision 801 then gives 801 - 800 = 1, shown as 8.1.
    const qint32 minor = qint32(quint32(revision) - 100u * quint32(major));
    lblReq.setCaption(QStringLiteral("DirectX Version Required: %1").arg(kRequiredVersion));
    lblGot.setCaption(QStringLiteral("DirectX Version Installed: %1.%2").arg(major).arg(minor));
    // Only the major number counts. Both values start at 0, so a query that fills in nothing fails
    // the check.
    const bool passed = major >= kRequiredVersion;
    lblwarning.setVisible(!passed);
    Label1.setVisible(passed);
    Command2.setEnabled(passed);
    Command3.setEnabled(!passed);
    Show();
}

void frmLauncher::Command2_Click() {
    Program& p = program();
    const auto fail = [&](const QString& cause) {
        QString message =
            QStringLiteral("An error has occured whilst attempting to launch the program executable.");
        // What went wrong, when it is known (it names its file).
        if (!cause.isEmpty()) message += QStringLiteral("\n\n") + cause;
        p.MsgBox(message, vbCritical, QStringLiteral("Error"), this);
    };
    try {
        p.SaveSetting(p.exeName(), flagSection(), flagKey(), QStringLiteral("1"));
        forms(p).STARTUP().Show();
    } catch (const Error& error) {
        fail(error.message());
        // Returning before Unload keeps this window open after an error, so the user can try
        // again.
        return;
    } catch (...) {
        fail(QString());
        return;
    }
    Unload();
}

void frmLauncher::Command3_Click() {
    Program& p = program();
    const QString page = p.GetSetting(p.exeName(), flagSection(), pageKey()).trimmed();
    if (page.isEmpty()) {
        p.MsgBox(QStringLiteral("The address of the DirectX download page is not set."), vbInformation,
                 QString(), this);
        return;
    }
    p.shell().openAddress(page);
}

void frmLauncher::chameleonbutton1_Click() {
    Unload();
}

void frmLauncher::paintEvent(QPaintEvent* event) {
    Form::paintEvent(event);
    paintDialogFace(*this, Picture1.geometry());
}

} // namespace ovalis
