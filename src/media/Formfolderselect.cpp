#include "media/Formfolderselect.h"

#include "app/addfolder.h"
#include "app/dialogface.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "media/visualpointer.h"
#include "platform/disk/pathwalk.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/windowdrag.h"

#include <sys/stat.h>

#include <QFont>
#include <QMouseEvent>

#include <algorithm>

namespace ovalis {

namespace {

constexpr std::int64_t kTitleGrey = RGB(64, 64, 64);

void setButtonColours(chameleonButton& button, const chameleonButton& sample) {
    button.setBackColor(sample.BackColor());
    button.setForeColor(sample.ForeColor());
    button.setBackOver(sample.BackOver());
}

} // namespace

Formfolderselect::Formfolderselect(Program& program) : Form(program) {
    setCaption(QStringLiteral("Slideshow Configuration"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(5055), twipsToPixels(5760));
    // The design's small dialog type, so every caption fits its place on one line.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    Label2.setParent(this);
    placeTwips(&Label2, 120, 120, 2055, 255);
    Label2.setCaption(QStringLiteral("Slideshow Configuration"));
    QFont bold = small;
    bold.setBold(true);
    Label2.setFont(bold);
    Label2.setForeColor(kTitleGrey);
    Label2.setBackStyle(0);

    Picture1.setParent(this);
    placeTwips(&Picture1, 120, 360, 4815, 4815);
    Picture1.setBorderStyle(0);

    Label4.setParent(&Picture1);
    placeTwips(&Label4, 360, 240, 1455, 255);
    Label4.setCaption(QStringLiteral("Current Slideshow"));
    Label4.setBackStyle(0);
    {
        // The desktop's font runs wider than the one the layout was drawn
        // for: a step smaller keeps the caption clear of the box beside it.
        QFont smaller = Label4.font();
        smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
        Label4.setFont(smaller);
    }
    Label3.setParent(&Picture1);
    placeTwips(&Label3, 1800, 240, 2615, 255);
    Label3.setBackColor(RGB(255, 255, 255));
    Label3.setFrameStyle(QFrame::Box | QFrame::Plain);

    chameleonButton21.setParent(&Picture1);
    placeTwips(&chameleonButton21, 360, 720, 4095, 375);
    chameleonButton21.setCaption(QStringLiteral("Select Slideshow"));
    chameleonButton21.onClick = [this] { chameleonButton21_Click(); };

    Label1.setParent(&Picture1);
    placeTwips(&Label1, 360, 1320, 3975, 375);
    Label1.setCaption(QStringLiteral("Images contained in currently selected folder"));
    Label1.setBackStyle(0);

    File3.setParent(&Picture1);
    placeTwips(&File3, 360, 1680, 4095, 2820);
    File3.setPattern(QStringLiteral("*.jpg"));
    // Nothing is chosen until the load or the browser chooses a set.
    File3.Clear();

    chameleonButton2.setParent(this);
    placeTwips(&chameleonButton2, 2160, 5280, 1335, 375);
    chameleonButton2.setCaption(QStringLiteral("Cancel"));
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
    chameleonButton1.setParent(this);
    placeTwips(&chameleonButton1, 3600, 5280, 1335, 375);
    chameleonButton1.setCaption(QStringLiteral("Apply"));
    chameleonButton1.onClick = [this] { chameleonButton1_Click(); };

    for (ovalis::Label* l : {&Label2, &Label4, &Label3, &Label1})
        l->setWordWrap(false);
    // The title's bold type runs a little wider here than the design allowed for.
    Label2.resize(std::max(Label2.width(), Label2.sizeHint().width()), Label2.height());

    Dir1.setParent(this);
    Dir1.hide();
    Dir1.onChange = [this] { Dir1_Change(); };

    auto* drag = new WindowDrag(this);
    drag->attach(this);
    drag->attach(&Picture1);
    // The dialog may open over the slideshow, where the pointer is hidden.
    const MouseEvent arrow = [](const MouseArgs&) { showArrowPointer(); };
    Picture1.onMouseMove = arrow;
    setMouseTracking(true);
}

void Formfolderselect::Form_Load() {
    centreOnScreen(*this);
    // Painted before it is first seen; each activation paints it again.
    docolors();
    Label3.setCaption(forms(program()).frmmain().Label23.Caption());
    QString folder;
    resumeNext([&] { folder = program().path(QStringLiteral("visual/slideshow/") + Label3.Caption()); });
    setPathThen(Dir1, folder, [this](bool taken) {
        // The folder may be the one already there: the list follows it either way.
        if (taken) {
            Dir1_Change();
            return;
        }
        // The list stays empty, so Apply refuses rather than hand on a folder nobody chose.
        if (stillLoaded(*this))
            program().MsgBox(
                QStringLiteral("The previous slideshow folder cannot be located. Please choose another"),
                vbInformation, QString(), this);
    });
}

void Formfolderselect::Form_Activate() {
    docolors();
}

void Formfolderselect::mouseMoveEvent(QMouseEvent* event) {
    showArrowPointer();
    Form::mouseMoveEvent(event);
}

namespace {

// The name the folder browser's answer ends in, where it can be a set's; "" for a cancel or a name that
// cannot be one. From the text alone.
QString chosenName(const QString& chosen) {
    QString path = QString(chosen).replace(u'\\', u'/');
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString name = lastPathComponent(path);
    return isSafeFileName(name) ? name : QString();
}

} // namespace

QString Formfolderselect::setName(const QString& root, const QString& chosen) {
    const QString name = chosenName(chosen);
    if (name.isEmpty()) return {};
    return FolderExists(resolveIn(root, name)) ? name : QString();
}

void Formfolderselect::chameleonButton21_Click() {
    SlideshowRoot = program().folder() + QStringLiteral("/visual/slideshow/");
    const QString chosen =
        program().dialogs().browseForFolder(this, QStringLiteral("Select Folder"), SlideshowRoot);
    const auto refuse = [this] {
        program().MsgBox(QStringLiteral("Please choose one of the subfolders."), vbInformation, QString(),
                         this);
    };
    const QString name = chosenName(chosen);
    if (name.isEmpty()) return refuse();
    // Whether the set is there is asked off the window's thread, under the key of the disk it leads to: a
    // set may be a link into a share that has stopped answering. Only the newest browse's answer is taken.
    const int browse = ++m_browses;
    m_sets.askAt(
        PathWalk(SlideshowRoot + name, PathWalk::Names::AnyCase),
        [](const ReachedPath& reached) -> std::optional<QString> {
            // The set is the folder the walk reached, named as the folder above spells it.
            const struct stat* there = reached.looked();
            if (!there || !S_ISDIR(there->st_mode)) return std::nullopt;
            return reached.spelled();
        },
        [this, browse, name, refuse](const std::optional<QString>& folder) {
            if (browse != m_browses || !stillLoaded(*this)) return;
            if (!folder) return refuse();
            setPathThen(Dir1, *folder, [this, name, refuse](bool taken) {
                if (!stillLoaded(*this)) return;
                if (!taken) {
                    refuse();
                    return;
                }
                Dir1_Change();
                Label3.setCaption(name);
            });
        },
        answerPatience());
}

void Formfolderselect::Dir1_Change() {
    File3.setPath(Dir1.Path());
}

void Formfolderselect::chameleonButton1_Click() {
    // A folder still being read is judged once its pictures are listed.
    Dir1.whenRead([this](bool) {
        File3.whenRead([this](bool) {
            if (stillLoaded(*this)) apply();
        });
    });
}

void Formfolderselect::apply() {
    if (File3.ListCount() == 0) {
        program().MsgBox(QStringLiteral("The chosen directory contains no images."), vbInformation, QString(),
                         this);
        return;
    }
    Forms f(program());
    const QString folder = File3.Path();
    // The remote's pictures follow its folder list, and the first is shown once they are listed, whenever
    // the disk answers (the remote holds both lists).
    resumeNext([&] {
        frmremote2& remote = f.frmremote2();
        setPathThen(remote.Dir1, folder, [&remote](bool) {
            remote.File3.whenRead([&remote](bool) { resumeNext([&] { remote.File3.setListIndex(0); }); });
        });
    });
    resumeNext([&] { f.frmmain().Label23.setCaption(Label3.Caption()); });
    Hide();
}

void Formfolderselect::chameleonButton2_Click() {
    Hide();
}

void Formfolderselect::docolors() {
    const ProgramValues& v = values(program());
    Forms f(program());
    frmmain& m = f.frmmain();
    File3.setForeColor(v.schemeColour(13));
    File3.setBackColor(v.schemeColour(12));
    Picture1.setBackColor(fromQColor(m.Picture1.palette().color(QPalette::Window)));
    for (chameleonButton* b : {&chameleonButton21, &chameleonButton1, &chameleonButton2})
        setButtonColours(*b, m.chameleonbutton1);
    for (ovalis::Label* l : {&Label1, &Label4})
        l->setForeColor(m.Label1.ForeColor());
    Label3.setBackColor(v.schemeColour(12));
    Label3.setForeColor(m.Label1.ForeColor());
}

QString Formfolderselect::TrimAppPath(const QString& path) const {
    return QString(path).remove(program().folder());
}

} // namespace ovalis
