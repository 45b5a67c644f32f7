#include "updater/Form3.h"

#include "platform/program.h"
#include "platform/twips.h"
#include "updater/forms.h"
#include "updater/webupdate.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>

namespace ovalis::updater {

namespace {

// The panel's colour from the window's design (&H008080FF).
constexpr std::int64_t kPanelColour = 0x008080FF;

// The banner the installation provides; drawn here when it is missing, so
// the window never shows a hole.
QPixmap bannerPicture(Program& program, const QSize& size) {
    QPixmap picture(program.path(QStringLiteral("visual/updater.jpg")));
    if (!picture.isNull()) return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap drawn(size);
    QPainter painter(&drawn);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 70, 130));
    sky.setColorAt(1, QColor(230, 150, 120));
    painter.fillRect(drawn.rect(), sky);
    return drawn;
}

} // namespace

Form3::Form3(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sonmira Ovalis Updater"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(5730), twipsToPixels(5040));
    setAutoFillBackground(true);
    setPaletteColor(this, QPalette::Window, RGB(48, 40, 56));

    Image1.setParent(this);
    placeTwips(&Image1, 135, 120, 5460, 2100);
    Image1.setPicture(bannerPicture(program, Image1.size()));
    Image1.setStretch(true);
    Image1.onMouseDown = [this](const MouseArgs& a) { Image1_MouseDown(a); };
    Image1.onMouseMove = [this](const MouseArgs& a) { Image1_MouseMove(a); };
    // The title on the banner; mouse presses go through it to the banner.
    lblTitle.setParent(&Image1);
    placeTwips(&lblTitle, 240, 1500, 5000, 480);
    lblTitle.setCaption(QStringLiteral("Sonmira Ovalis Updater"));
    lblTitle.setBackStyle(0);
    lblTitle.setForeColor(RGB(255, 255, 255));
    lblTitle.setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont heading = lblTitle.font();
    heading.setPointSizeF(15);
    heading.setBold(true);
    lblTitle.setFont(heading);

    Picture1.setParent(this);
    placeTwips(&Picture1, 135, 2280, 5460, 2640);
    Picture1.setBackColor(kPanelColour);
    Picture1.setBorderStyle(0);

    Frame1.setParent(&Picture1);
    placeTwips(&Frame1, 0, 0, 5460, 2640);
    auto& maker = program.shared<WebUpdateMaker>();
    ctlWebUpdate = maker.make ? maker.make() : new WebUpdate;
    ctlWebUpdate->setParent(&Frame1);
    placeTwips(ctlWebUpdate, 120, 120, 5220, 1860);
    ctlWebUpdate->setConfirmDownload(false);
    ctlWebUpdate->setAutoRun(false);

    cmdcancel.setParent(&Frame1);
    placeTwips(&cmdcancel, 3900, 2130, 1440, 405);
    cmdcancel.setCaption(QStringLiteral("Close"));
    cmdcancel.onClick = [this] { cmdcancel_Click(); };

    cmddownload.setParent(&Picture1);
    placeTwips(&cmddownload, 120, 2130, 1440, 405);
    cmddownload.setCaption(QStringLiteral("Update Now"));
    cmddownload.onClick = [this] { cmddownload_Click(); };
    for (chameleonButton* button : {&cmddownload, &cmdcancel}) {
        button->setBackColor(RGB(250, 222, 222));
        button->setBackOver(RGB(255, 240, 240));
        button->setForeColor(RGB(40, 30, 30));
    }
}

QString Form3::address(const QString& path) const {
    QString host =
        program().GetSetting(programExeName(), QStringLiteral("Settings"), QStringLiteral("Update Host"));
    host = host.trimmed();
    while (host.endsWith(u'/'))
        host.chop(1);
    if (host.isEmpty()) return {};
    // A host given with its scheme keeps it, so an "http://" host reaches the
    // control and is refused there, in the display and the log.
    if (!host.contains(QLatin1String("://"))) host.prepend(QLatin1String("https://"));
    return host + path;
}

qint64 Form3::installerSizeLimit() const {
    bool ok = false;
    const qint64 mb =
        program()
            .GetSetting(programExeName(), QStringLiteral("Settings"), QStringLiteral("Update Size Limit"))
            .trimmed()
            .toLongLong(&ok);
    // Up to a terabyte; anything else, or no setting, is the default.
    if (!ok || mb <= 0 || mb > 1024 * 1024) return WebUpdate::kDefaultInstallerSizeLimit;
    return mb * 1024 * 1024;
}

QString Form3::versionFileAddress() const {
    return address(QStringLiteral("/versionfiles/sonmiraovalis.txt"));
}

QString Form3::installerAddress() const {
    return address(QStringLiteral("/filekicker/snmovalis.exe"));
}

void Form3::cmddownload_Click() {
    // A second press while the first is still at work would only see Start
    // return at once; the first press's "Finished" is still to come.
    if (m_updating) return;
    m_updating = true;
    const QString folder = program().folder();
    ctlWebUpdate->setVersionFileURL(versionFileAddress());
    ctlWebUpdate->setInstallerURL(installerAddress());
    ctlWebUpdate->setLocalFolder(folder);
    ctlWebUpdate->setCurrentVersion(QStringLiteral("6.0.0"));
    ctlWebUpdate->setLogFile(folder + QStringLiteral("/download.log"));
    ctlWebUpdate->setConfirmDownload(true);
    ctlWebUpdate->setAutoRun(true);
    ctlWebUpdate->setInstallerSizeLimit(installerSizeLimit());
    ctlWebUpdate->Start();
    m_updating = false;
    // Closed meanwhile (Close, a request to end): the window goes, with
    // nothing to say; the display said what became of the download.
    if (m_closeWhenDone) {
        Unload();
        return;
    }
    // "Finished" says the control did what it was asked: it found the
    // installed version up to date, or saved the newer one (or was stopped
    // by the user). A check that failed says so, and why, with the warning
    // icon: the user must not read a failure as done.
    const QString failure = ctlWebUpdate->failure();
    if (failure.isEmpty())
        program().MsgBox(QStringLiteral("Finished"), vbInformation, programTitle(), this);
    else
        program().MsgBox(QStringLiteral("The update failed.\n\n") + failure, vbExclamation, programTitle(),
                         this);
}

void Form3::cmdcancel_Click() {
    ctlWebUpdate->Cancel();
    // "Close" pressed while "Update Now" waits for the control: the window
    // goes once that press has finished, not from under it.
    if (m_updating) {
        m_closeWhenDone = true;
        return;
    }
    Unload();
}

void Form3::Form_Unload(int& Cancel) {
    if (!m_updating) return;
    ctlWebUpdate->Cancel();
    m_closeWhenDone = true;
    Cancel = 1;
}

void Form3::Image1_MouseDown(const MouseArgs& args) {
    m_drag.press(args);
}

void Form3::Image1_MouseMove(const MouseArgs& args) {
    m_drag.move(*this, args);
}

} // namespace ovalis::updater
