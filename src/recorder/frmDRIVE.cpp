/*
 * Shows the fixed drives in a borderless window and stores the clicked one as the drive to
 * monitor. Loading the window starts a look-up for each drive, waits briefly for them together,
 * and adds rows for those that answered. The rest add their rows later from the event loop, so
 * rows can arrive out of order: each carries its place in the list, and a build number tells late
 * answers whether their list is still the one shown.
 */
#include "recorder/frmDRIVE.h"

#include "platform/disk/mounttable.h"
#include "platform/program.h"
#include "recorder/FRMMAIN.h"
#include "recorder/drivesizetext.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>

#include <limits>

namespace ovalis::recorder {

namespace {
// The place of a drive added on its own: after the drives listed.
constexpr int kAfterTheList = std::numeric_limits<int>::max();
} // namespace

// The controls are members, yet have Qt parents. Picture1 is declared before the two controls it
// holds, so they are destroyed first and leave it; the other way round, it would delete members as
// if they were on the heap.
frmDRIVE::frmDRIVE(Program& program) : Form(program) {
    setCaption(QStringLiteral("Drive Browser"));
    // Borderless and kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(twipsToPixels(8640), twipsToPixels(3855));

    Picture1.setParent(this);
    placeTwips(&Picture1, 0, 0, 8640, 3855);
    Picture1.setBackColor(RGB(128, 128, 128));
    Picture1.setBorderStyle(1);

    lsvDrives.setParent(&Picture1);
    placeTwips(&lsvDrives, 225, 195, 8175, 2895);
    lsvDrives.setColumnCount(5);
    lsvDrives.setHeaderLabels({QStringLiteral("Volume"), QStringLiteral("Total Space"),
                               QStringLiteral("Free Space"), QStringLiteral("Used Space"),
                               QStringLiteral("Drive Type")});
    lsvDrives.setRootIsDecorated(false);
    lsvDrives.setSelectionMode(QAbstractItemView::SingleSelection);
    lsvDrives.header()->setStretchLastSection(false);
    // The Volume column takes what the four fixed ones leave: of 8175 twips, 4 × 1395 = 5580 are
    // used, so about 2595 remain.
    lsvDrives.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 5; ++column)
        lsvDrives.setColumnWidth(column, twipsToPixels(1395));
    connect(&lsvDrives, &QTreeWidget::itemClicked, this, [this] { lsvDrives_Click(); });

    CMDQUIT.setParent(&Picture1);
    placeTwips(&CMDQUIT, 7080, 3255, 1320, 405);
    CMDQUIT.setCaption(QStringLiteral("Close"));
    CMDQUIT.setBackColor(RGB(212, 208, 200));
    CMDQUIT.setBackOver(RGB(232, 228, 220));
    CMDQUIT.setForeColor(RGB(0, 0, 0));
    CMDQUIT.onClick = [this] { CMDQUIT_Click(); };
}

void frmDRIVE::Form_Load() {
    // In the middle of the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    PrepareDriveList();
}

void frmDRIVE::PrepareDriveList() {
    const QList<QString> drives = fixedDrives();
    lsvDrives.clear();
    // Late answers compare the number they captured with m_build, so raising it here makes those
    // of the cleared list drop out.
    const int build = ++m_build;
    std::vector<std::shared_ptr<DriveLookups::Pending>> pending;
    // Every look-up is started before the wait, so several slow drives share one wait.
    for (const QString& drive : drives)
        pending.push_back(m_lookups.start(drive, {}, DriveLookups::Holding::No));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lookups.wait(pending);
    QApplication::restoreOverrideCursor();
    for (int order = 0; order < int(drives.size()); ++order) {
        const QString& drive = drives[order];
        if (pending[order]->answered()) {
            // A drive that answered without a space could not be measured and gets no row.
            if (const auto& space = pending[order]->found().space) addRow(drive, *space, order);
            continue;
        }
        m_lookups.whenAnswered(pending[order], [this, build, drive, order](const DriveFound& found) {
            if (build == m_build && found.space) addRow(drive, *found.space, order);
        });
    }
}

void frmDRIVE::AddDriveItem(const QString& drive) {
    // Takes the current build without raising it: the row joins the list shown, and a later
    // rebuild discards it if it is still awaited.
    const int build = m_build;
    const std::shared_ptr<DriveLookups::Pending> pending =
        m_lookups.start(drive, {}, DriveLookups::Holding::No);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lookups.wait({pending});
    QApplication::restoreOverrideCursor();
    if (!pending->answered()) {
        m_lookups.whenAnswered(pending, [this, build, drive](const DriveFound& found) {
            if (build == m_build && found.space) addRow(drive, *found.space, kAfterTheList);
        });
        return;
    }
    if (const auto& space = pending->found().space) addRow(drive, *space, kAfterTheList);
}

void frmDRIVE::addRow(const QString& drive, const DriveSpace& space, int order) {
    int at = 0;
    // Passes the rows with an equal or smaller place. With places 0 and 2 shown, a late 1 goes in
    // at index 1; drives added on their own share the largest place and so keep the order they
    // came in.
    while (at < lsvDrives.topLevelItemCount() &&
           lsvDrives.topLevelItem(at)->data(0, Qt::UserRole).toInt() <= order)
        ++at;
    auto* row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, order);
    row->setText(0, drive);
    row->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    row->setText(1, DriveSizeText(space.total));
    row->setText(2, DriveSizeText(space.freeToUser));
    // Used space counts from freeAll, so used and free need not add up to the total: of 100 with
    // 30 free, 25 of it to the user, the row shows 25 free and 70 used. The min keeps the unsigned
    // subtraction from wrapping.
    row->setText(3, DriveSizeText(space.total - std::min(space.total, space.freeAll)));
    row->setText(4, QStringLiteral("Fixed"));
    for (int column = 1; column < 5; ++column)
        row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // The tree owns the row from here on, and clear() deletes it.
    lsvDrives.insertTopLevelItem(at, row);
}

void frmDRIVE::CMDQUIT_Click() {
    Unload();
}

void frmDRIVE::lsvDrives_Click() {
    // A click beside the rows, or on an empty list, chooses nothing.
    const QTreeWidgetItem* row = lsvDrives.currentItem();
    if (!row) return;
    program().shared<RecorderValues>().MonitoredDrive = row->text(0);
}

} // namespace ovalis::recorder
