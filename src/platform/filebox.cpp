#include "platform/filebox.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/mounttable.h"
#include "platform/disk/pathwalk.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/screenarea.h"
#include "platform/textcodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ovalis {

// The rows of the box's list: the entries of the listing the filter in force lets through, folders first,
// in the order of the column the user sorts by. The rows point into the listing, which keeps the names: a
// folder of 50,000 files costs one number per row here.
class FolderEntries : public QAbstractTableModel {
public:
    enum Column { Name, Size, Modified, Columns };

    FolderEntries(QObject* parent, QIcon folderIcon, QIcon fileIcon)
        : QAbstractTableModel(parent), m_folderIcon(std::move(folderIcon)), m_fileIcon(std::move(fileIcon)) {}

    // Shows the entries of `listing` that `shown` lets through.
    void show(const FolderListing& listing, const std::function<bool(qsizetype)>& shown) {
        beginResetModel();
        m_listing = listing;
        m_rows.clear();
        for (qsizetype i = 0; i < listing.size(); ++i)
            if (shown(i)) m_rows.push_back(int(i));
        order(m_rows);
        endResetModel();
    }

    int entryAt(int row) const { return m_rows[std::size_t(row)]; }
    bool isFolder(int row) const { return m_listing.isFolder(entryAt(row)); }
    // The entry's name, its bytes kept (fileNameText): what is opened. What the user reads is shownName's.
    QString name(int row) const { return m_listing.name(entryAt(row)); }

    // The row whose name is `name`, the same or else as shown or without regard to case (a name typed as
    // the list shows it); -1 when none.
    int rowOf(const QString& name) const {
        int loose = -1;
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            const QStringView entry = m_listing.nameView(m_rows[row]);
            if (entry == name) return int(row);
            if (loose < 0 && shownName(entry).compare(name, Qt::CaseInsensitive) == 0) loose = int(row);
        }
        return loose;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const int entry = entryAt(index.row());
        const bool folder = m_listing.isFolder(entry);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Made as a row is drawn: the listing holds no text but the names.
            switch (index.column()) {
            case Name:
                return shownName(m_listing.nameView(entry));
            case Size:
                return folder ? QString()
                              : QLocale().formattedDataSize(m_listing.bytes(entry), 1,
                                                            QLocale::DataSizeTraditionalFormat);
            case Modified:
                if (m_listing.modifiedMs(entry) == 0) return QString();
                return QLocale().toString(QDateTime::fromMSecsSinceEpoch(m_listing.modifiedMs(entry)),
                                          QLocale::ShortFormat);
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == Name) return folder ? m_folderIcon : m_fileIcon;
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == Size) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case Name:
            return QStringLiteral("Name");
        case Size:
            return QStringLiteral("Size");
        case Modified:
            return QStringLiteral("Date Modified");
        }
        return {};
    }

    // Folders stay first whichever way the rows are sorted; rows alike in the column go by name.
    void sort(int column, Qt::SortOrder order) override {
        m_column = column;
        m_order = order;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // The selection and the current row follow their entries.
        const QModelIndexList before = persistentIndexList();
        std::vector<int> entries;
        for (const QModelIndex& index : before)
            entries.push_back(entryAt(index.row()));
        this->order(m_rows);
        std::vector<int> rowOfEntry(std::size_t(m_listing.size()), -1);
        for (std::size_t row = 0; row < m_rows.size(); ++row)
            rowOfEntry[std::size_t(m_rows[row])] = int(row);
        QModelIndexList after;
        for (std::size_t i = 0; i < entries.size(); ++i)
            after << index(rowOfEntry[std::size_t(entries[i])], before[qsizetype(i)].column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    void order(std::vector<int>& rows) const {
        const auto less = [this](int a, int b) {
            const bool folderA = m_listing.isFolder(a), folderB = m_listing.isFolder(b);
            if (folderA != folderB) return folderA;
            qint64 by = 0;
            if (m_column == Size) by = m_listing.bytes(a) - m_listing.bytes(b);
            if (m_column == Modified) by = m_listing.modifiedMs(a) - m_listing.modifiedMs(b);
            // The listing is in name order already.
            if (by == 0) by = a - b;
            return m_order == Qt::AscendingOrder ? by < 0 : by > 0;
        };
        std::sort(rows.begin(), rows.end(), less);
    }

    FolderListing m_listing;
    std::vector<int> m_rows;
    int m_column = Name;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

namespace {

// "Wave Files (*.[wW][aA][vV] *)" -> the shown text, and a pattern for each name it takes.
QString filterDescription(const QString& filter) {
    const qsizetype paren = filter.lastIndexOf(QLatin1String(" ("));
    return paren > 0 ? filter.left(paren) : filter;
}

std::vector<QRegularExpression> filterPatterns(const QString& filter) {
    std::vector<QRegularExpression> patterns;
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    if (open < 0 || close < open) return patterns;
    for (const QString& pattern : filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts))
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
    return patterns;
}

QString joined(const QString& folder, const QString& name) {
    return QDir::cleanPath(folder + u'/' + name);
}

// A path as the box shows it: a name's bytes that are not UTF-8 read as the stored files read them.
QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(shownName(path));
}

bool endsWithSeparator(const QString& path) {
    return path.endsWith(u'/') || path.endsWith(u'\\');
}

// Run on the pool: each may hang for as long as the disk is dead.
// Only the disk saying that nothing is there (no such name, or a file on the way where a folder was named)
// makes a path missing. A look it failed (a share that errs while it serves a folder of thousands of links
// elsewhere, a name that may not be looked at) says nothing of what is there: taken as missing, it would
// make a save box take a folder it could not see for the name of a new file.
FoundPath findPath(const ReachedPath& reached) {
    FoundPath found;
    found.path = reached.spelled();
    struct stat info {};
    const struct stat* there = reached.looked();
    const int error = there ? 0 : reached.look(&info);
    if (!there && error == 0) there = &info;
    if (there) {
        found.kind = S_ISDIR(there->st_mode) ? FoundPath::Kind::Folder : FoundPath::Kind::File;
        return found;
    }
    if (error == ENOENT || error == ENOTDIR) return found;
    found.kind = FoundPath::Kind::Unknown;
    found.failure = QString::fromLocal8Bit(std::strerror(error));
    found.error = error;
    return found;
}

MadeFolder makeFolderAt(const ReachedPath& path) {
    // In the folder the walk reached, opened following no link, by the new folder's own name.
    const int folder = path.parent().open(O_PATH | O_DIRECTORY);
    const bool made = folder >= 0 && ::mkdirat(folder, path.lastName().constData(), 0777) == 0;
    const int failure = errno;
    if (folder >= 0) ::close(folder);
    if (made) return {};
    return {QString::fromLocal8Bit(std::strerror(failure))};
}

// The walk of a path the user gave the box: its names matched without regard to case where they are not
// there as written ("~/NAS/" for "~/nas"), in the walk, on the disk each lies on.
PathWalk typedWalk(const QString& path) {
    return PathWalk(path, PathWalk::Names::AnyCase);
}

// A name the user gives a new folder that cannot be one name in the folder shown: empty, a separator, "."
// or "..", a control character. Empty when it can.
QString refusedFolderName(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("A folder needs a name.");
    if (name == u"." || name == u".." || name.contains(u'/') ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("%1\nA folder's name cannot be \".\" or \"..\", nor hold a \"/\" or a control "
                              "character.")
            .arg(name);
    return {};
}

} // namespace

FileBox::FileBox(const Request& request, QWidget* parent)
    : QDialog(parent), m_mode(request.mode), m_nameFilters(request.nameFilters) {
    setObjectName(QStringLiteral("filebox"));
    setSizeGripEnabled(true);
    QString title = request.title;
    if (title.isEmpty())
        title = m_mode == Mode::Open   ? QStringLiteral("Open")
                : m_mode == Mode::Save ? QStringLiteral("Save As")
                                       : QStringLiteral("Select Folder");
    setWindowTitle(title);

    auto* grid = new QGridLayout(this);
    auto* bar = new QHBoxLayout;
    auto* lookIn = new QLabel(QStringLiteral("Look in:"), this);
    m_folderBar = new QLineEdit(this);
    m_folderBar->setObjectName(QStringLiteral("folder"));
    m_folderBar->setReadOnly(true);
    m_folderBar->setFocusPolicy(Qt::ClickFocus);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(QStringLiteral("Up One Level (Alt+Up)"));
    m_newFolder = new QToolButton(this);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));
    m_newFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_newFolder->setToolTip(QStringLiteral("Create New Folder"));
    // A new folder is for a file to be saved, or a folder to be chosen.
    m_newFolder->setVisible(m_mode != Mode::Open);
    bar->addWidget(lookIn);
    bar->addWidget(m_folderBar, 1);
    bar->addWidget(m_up);
    bar->addWidget(m_newFolder);
    grid->addLayout(bar, 0, 0, 1, 3);

    auto* split = new QSplitter(this);
    split->setChildrenCollapsible(false);
    m_places = new QListWidget(split);
    m_places->setObjectName(QStringLiteral("places"));
    m_entries = new QTreeView(split);
    m_entries->setObjectName(QStringLiteral("entries"));
    m_model = new FolderEntries(this, style()->standardIcon(QStyle::SP_DirIcon),
                                style()->standardIcon(QStyle::SP_FileIcon));
    m_entries->setModel(m_model);
    m_entries->setRootIsDecorated(false);
    m_entries->setItemsExpandable(false);
    m_entries->setUniformRowHeights(true);
    m_entries->setAllColumnsShowFocus(true);
    m_entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_entries->setSelectionMode(QAbstractItemView::SingleSelection);
    m_entries->setSortingEnabled(true);
    m_entries->sortByColumn(FolderEntries::Name, Qt::AscendingOrder);
    QHeaderView* header = m_entries->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FolderEntries::Name, QHeaderView::Stretch);
    const QFontMetrics metrics = m_entries->fontMetrics();
    header->resizeSection(FolderEntries::Size, metrics.horizontalAdvance(QStringLiteral("9,999.9 MB")) + 24);
    header->resizeSection(FolderEntries::Modified,
                          metrics.horizontalAdvance(QLocale().toString(
                              QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat)) +
                              24);
    split->addWidget(m_places);
    split->addWidget(m_entries);
    split->setStretchFactor(1, 1);
    split->setSizes({metrics.horizontalAdvance(QStringLiteral("Program folder")) + 48, 400});
    grid->addWidget(split, 1, 0, 1, 3);

    // What the box waits for, if anything, under the list.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setMinimumHeight(metrics.height());
    m_status->setTextFormat(Qt::PlainText);
    grid->addWidget(m_status, 2, 0, 1, 3);

    auto* nameLabel =
        new QLabel(m_mode == Mode::Folder ? QStringLiteral("Folder:") : QStringLiteral("File name:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    nameLabel->setBuddy(m_name);
    // Completed from the listing already read: typing asks the disk nothing.
    auto* completer = new QCompleter(m_model, this);
    completer->setCompletionColumn(FolderEntries::Name);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    m_name->setCompleter(completer);
    m_accept = new QPushButton(m_mode == Mode::Open   ? QStringLiteral("&Open")
                               : m_mode == Mode::Save ? QStringLiteral("&Save")
                                                      : QStringLiteral("&Choose"),
                               this);
    m_accept->setObjectName(QStringLiteral("accept"));
    m_accept->setDefault(true);
    grid->addWidget(nameLabel, 3, 0);
    grid->addWidget(m_name, 3, 1);
    grid->addWidget(m_accept, 3, 2);

    auto* typesLabel = new QLabel(QStringLiteral("Files of type:"), this);
    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("types"));
    typesLabel->setBuddy(m_types);
    for (const QString& filter : m_nameFilters)
        m_types->addItem(filterDescription(filter));
    if (request.filterIndex >= 1 && request.filterIndex <= m_types->count())
        m_types->setCurrentIndex(request.filterIndex - 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    grid->addWidget(typesLabel, 4, 0);
    grid->addWidget(m_types, 4, 1);
    grid->addWidget(cancel, 4, 2);
    // A folder box, or one without filters, has no types to choose from.
    const bool typed = m_mode != Mode::Folder && !m_nameFilters.isEmpty();
    typesLabel->setVisible(typed);
    m_types->setVisible(typed);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1); // the lists take what room the box has

    connect(m_up, &QToolButton::clicked, this, &FileBox::goUp);
    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(up, &QShortcut::activated, this, &FileBox::goUp);
    m_entries->installEventFilter(this);
    m_places->installEventFilter(this);
    connect(m_newFolder, &QToolButton::clicked, this, &FileBox::makeFolder);
    connect(m_entries, &QTreeView::doubleClicked, this, &FileBox::entryChosen);
    connect(m_entries->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                // As the user picks from the list, the name to open follows; a folder only where folders are
                // chosen.
                if (m_model->isFolder(current.row()) != (m_mode == Mode::Folder)) return;
                // The box's own pick as the listing comes leaves a name the user typed meanwhile alone; the
                // name it sets stays proposed, so typing replaces it.
                if (m_picking && m_name->isModified()) return;
                m_name->setText(shownName(m_model->name(current.row())));
                if (m_picking) m_name->selectAll();
            });
    // A place picked, by a click or the keys, leads to its folder. (Not the list's current row: the list
    // makes its first row current as it takes the focus, and tabbing through the box goes nowhere.)
    connect(m_places, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> picked = m_places->selectedItems();
        if (!picked.isEmpty() && picked.front()->data(Qt::UserRole).toString() != m_folder)
            enterFolder(picked.front()->data(Qt::UserRole).toString());
    });
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    // A name typed on is another question: the answer for the last one is not waited for.
    connect(m_name, &QLineEdit::textEdited, this, [this] { stopWaiting(); });
    connect(m_accept, &QPushButton::clicked, this, &FileBox::takeTyped);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    addPlaces(request.programFolder);

    // A proposed name that is a path names the folder to show as well.
    QString name = request.name;
    QString folder = request.folder;
    name.replace(u'\\', u'/');
    folder.replace(u'\\', u'/');
    if (name.startsWith(u'/')) {
        const qsizetype slash = name.lastIndexOf(u'/');
        folder = name.left(std::max<qsizetype>(slash, 1));
        name = name.mid(slash + 1);
    }
    // Proposed, so what the user types replaces it; a click in it or Backspace edits it.
    m_name->setText(name);
    m_name->selectAll();
    m_name->setFocus();
    const QString working = QDir::currentPath();
    readFolder(folder.isEmpty() ? working : QDir::cleanPath(folder), working, name);

    // The size the user left the last box at, else a plain size that fits a small screen too.
    const QRect area = desktopAreaAt(parent ? parent->geometry().center() : QCursor::pos());
    const QSize size = request.size.isValid() ? request.size : QSize(640, 420);
    resize(std::min(size.width(), area.width() - 40), std::min(size.height(), area.height() - 60));
}

FileBox::~FileBox() = default;

int FileBox::filterIndex() const {
    return m_types->currentIndex() + 1;
}

void FileBox::addPlaces(const QString& programFolder) {
    const auto add = [this](QStyle::StandardPixmap icon, const QString& label, const QString& path) {
        auto* place = new QListWidgetItem(style()->standardIcon(icon), label, m_places);
        place->setData(Qt::UserRole, path);
        place->setToolTip(QDir::toNativeSeparators(path));
    };
    add(QStyle::SP_DirHomeIcon, QStringLiteral("Home"), QDir::homePath());
    if (!programFolder.isEmpty()) add(QStyle::SP_DirIcon, QStringLiteral("Program folder"), programFolder);
    add(QStyle::SP_ComputerIcon, QStringLiteral("File system"), QDir::rootPath());
    // The disks and shares mounted for the user, from the kernel's table: nothing here asks any of them
    // anything, so one that is dead holds nothing up until the user goes there.
    for (const QString& point : volumeMountPoints(MountTable::current().entries()))
        add(QStyle::SP_DriveHDIcon, point.mid(point.lastIndexOf(u'/') + 1), point);
}

void FileBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over its owner, and wholly within the free area of the screen, room kept for a title bar.
    const QRect area = desktopAreaAt(parentWidget() ? parentWidget()->geometry().center() : QCursor::pos());
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(std::min(width(), area.width()), std::min(height(), area.height() - titleBar));
    QRect place(QPoint(), size());
    place.moveCenter(parentWidget() ? parentWidget()->geometry().center() : area.center());
    move(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - width())),
         std::clamp(place.y(), area.top() + titleBar,
                    std::max(area.top() + titleBar, area.bottom() + 1 - height())));
}

bool FileBox::eventFilter(QObject* watched, QEvent* event) {
    // Backspace in the lists goes to the folder above; in the name it is the name's.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        goUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FileBox::goUp() {
    if (m_folder != u"/") enterFolder(joined(m_folder, QStringLiteral("..")));
}

void FileBox::enterFolder(const QString& folder) {
    readFolder(QDir::cleanPath(folder), QString(), QString());
}

void FileBox::readFolder(const QString& folder, const QString& fallback, const QString& select) {
    stopWaiting();
    m_folder = folder;
    m_folderBar->setText(shownPath(folder));
    m_up->setEnabled(folder != u"/");
    m_reading = true;
    m_select = select;
    m_listing = {};
    fillList();
    showStatus();
    // The place that is this folder, if any, is marked; going there again is no new question.
    {
        const QSignalBlocker quiet(m_places);
        m_places->clearSelection();
        m_places->setCurrentItem(nullptr);
        for (int i = 0; i < m_places->count(); ++i)
            if (m_places->item(i)->data(Qt::UserRole).toString() == folder) m_places->setCurrentRow(i);
    }
    const int shown = ++m_listingShown;
    const bool folderBox = m_mode == Mode::Folder;
    m_listings.askAt(
        typedWalk(folder),
        [folder, fallback, folderBox](const ReachedPath& reached) {
            const FolderReading reading{.folders = true, .files = !folderBox, .details = true};
            // The folder the walk reached is the one read; the box names it as the user reached it.
            FolderListing listing = readReachedFolder(reached, reading);
            listing.folder = reached.spelled();
            if (!listing.found && !isDescriptorShortage(listing.error) && !fallback.isEmpty())
                listing = readFolderListing(fallback, reading);
            return listing;
        },
        [this, shown](const FolderListing& listing) {
            if (shown == m_listingShown) listed(listing);
        });
}

void FileBox::listed(const FolderListing& listing) {
    m_reading = false;
    m_listing = listing;
    if (listing.found) {
        m_folder = listing.folder;
        m_folderBar->setText(shownPath(m_folder));
        m_up->setEnabled(m_folder != u"/");
    }
    fillList();
    showStatus();
    if (!m_select.isEmpty()) {
        // The proposed file, or the folder just made, is picked out as the box shows it.
        if (const int row = m_model->rowOf(std::exchange(m_select, QString())); row >= 0) {
            const QModelIndex index = m_model->index(row, FolderEntries::Name);
            m_picking = true;
            m_entries->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
            m_picking = false;
            m_entries->scrollTo(index, QAbstractItemView::PositionAtCenter);
        }
    }
}

void FileBox::fillList() {
    const int index = m_types->currentIndex();
    const std::vector<QRegularExpression> patterns = index >= 0 && index < m_nameFilters.size()
                                                         ? filterPatterns(m_nameFilters[index])
                                                         : std::vector<QRegularExpression>{};
    m_model->show(m_listing, [&](qsizetype i) {
        if (m_listing.isFolder(i)) return true;
        if (m_mode == Mode::Folder) return false;
        const QString name = shownName(m_listing.nameView(i));
        return patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const auto& pattern) {
                   return pattern.match(name).hasMatch();
               });
    });
    m_newFolder->setEnabled(!m_reading && m_listing.found);
}

void FileBox::showStatus() {
    if (!m_waitingFor.isEmpty())
        m_status->setText(
            QStringLiteral("Waiting for the disk that holds %1 to answer…").arg(shownPath(m_waitingFor)));
    else if (m_reading)
        m_status->setText(QStringLiteral("Reading…"));
    else if (isDescriptorShortage(m_listing.error))
        m_status->setText(becauseOutOfFiles(QStringLiteral("This folder could not be read")));
    else if (!m_listing.found)
        m_status->setText(QStringLiteral("This folder is not there."));
    else
        m_status->clear();
}

void FileBox::stopWaiting() {
    ++m_asked;
    if (m_waitingFor.isEmpty()) return;
    m_waitingFor.clear();
    showStatus();
}

void FileBox::entryChosen(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString path = joined(m_folder, m_model->name(index.row()));
    if (m_model->isFolder(index.row())) {
        enterFolder(path);
        if (m_mode == Mode::Folder) m_name->clear();
        return;
    }
    choose(path);
}

QString FileBox::absolute(const QString& typed) const {
    QString path = typed;
    path.replace(u'\\', u'/');
    if (path == u"~" || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    return path.startsWith(u'/') ? QDir::cleanPath(path) : joined(m_folder, path);
}

void FileBox::takeTyped() {
    // Return on a folder picked in the list enters it, as a double click does.
    if (m_mode != Mode::Folder && m_entries->hasFocus()) {
        const QModelIndex current = m_entries->currentIndex();
        if (current.isValid() && m_entries->selectionModel()->isSelected(current) &&
            m_model->isFolder(current.row()))
            return entryChosen(current);
    }
    const QString typed = m_name->text();
    if (typed.trimmed().isEmpty()) {
        if (m_mode != Mode::Folder) return;
        // The folder shown, once its disk has said it is there.
        if (!m_reading && m_listing.found) return choose(m_folder);
        return lookUp(m_folder, true, m_folder);
    }
    // A name the listing already shows needs no look-up.
    const bool folderOnly = endsWithSeparator(typed);
    const QString bare = folderOnly ? typed.chopped(1) : typed;
    if (!m_reading && !bare.contains(u'/') && !bare.contains(u'\\') && bare != u"." && bare != u"..") {
        // The entry picked in the list where the name is still the one it shows: of two names that show
        // alike (one in UTF-8, one in Latin-1), the one picked.
        const QModelIndex current = m_entries->currentIndex();
        const bool picked = current.isValid() && m_entries->selectionModel()->isSelected(current) &&
                            shownName(m_model->name(current.row())) == bare;
        if (const int row = picked ? current.row() : m_model->rowOf(bare); row >= 0) {
            const bool folder = m_model->isFolder(row);
            const QString path = joined(m_folder, m_model->name(row));
            if (folder && m_mode != Mode::Folder) {
                m_name->clear();
                return enterFolder(path);
            }
            if (folder || (!folderOnly && m_mode != Mode::Folder)) return choose(path);
        }
    }
    lookUp(absolute(typed), folderOnly, typed);
}

void FileBox::lookUp(const QString& path, bool folderOnly, const QString& typed) {
    stopWaiting();
    const int asked = m_asked;
    m_waitingFor = path; // until the answer comes, inside ask() for a disk that answers at once
    m_looks.askAt(
        typedWalk(path), [](const ReachedPath& reached) { return findPath(reached); },
        [this, asked, folderOnly, typed](const FoundPath& found) {
            if (asked != m_asked) return; // given up, or the box has closed
            stopWaiting();
            looked(found, folderOnly, typed);
        },
        answerPatience());
    if (asked == m_asked) showStatus(); // still waiting: the box says for what
}

void FileBox::looked(const FoundPath& found, bool folderOnly, const QString& typed) {
    switch (found.kind) {
    case FoundPath::Kind::Folder:
        if (m_mode == Mode::Folder) return choose(found.path);
        m_name->clear();
        return enterFolder(found.path);
    case FoundPath::Kind::File:
        if (m_mode == Mode::Folder || folderOnly) return sayNotFound(typed, true);
        return choose(found.path);
    case FoundPath::Kind::Missing:
        // A new file is saved under its name as typed, in the folder the disk has.
        if (m_mode == Mode::Save && !folderOnly) return choose(found.path);
        return sayNotFound(typed, m_mode == Mode::Folder || folderOnly);
    case FoundPath::Kind::Unknown:
        // Nothing is taken that the disk has not answered for: the user may try again once it answers.
        if (isDescriptorShortage(found.error))
            return say(QDir::toNativeSeparators(typed) + u'\n' +
                       becauseOutOfFiles(QStringLiteral("It could not be looked at")) +
                       QStringLiteral("\nTry again in a moment."));
        return say(QStringLiteral("%1\nThe disk could not say what is there: %2.\nTry again in a moment.")
                       .arg(shownPath(typed), found.failure));
    }
}

void FileBox::makeFolder() {
    if (m_reading || !m_listing.found) return;
    // A name not yet in the folder, which the user may take or change.
    const auto taken = [this](const QString& name) {
        for (qsizetype i = 0; i < m_listing.size(); ++i)
            if (shownName(m_listing.nameView(i)).compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString proposed = QStringLiteral("New Folder");
    for (int n = 2; taken(proposed); ++n)
        proposed = QStringLiteral("New Folder %1").arg(n);

    const QPointer<FileBox> self(this);
    const QPointer<QInputDialog> ask = new QInputDialog(this);
    ask->setWindowTitle(QStringLiteral("New Folder"));
    ask->setLabelText(QStringLiteral("Name of the new folder in %1:").arg(shownPath(m_folder)));
    ask->setTextValue(proposed);
    m_saying = ask.data();
    const bool given = ask->exec() == QDialog::Accepted;
    const QString name = ask ? ask->textValue().trimmed() : QString();
    delete ask.data();
    if (!self || m_closed || !given) return;
    if (const QString refused = refusedFolderName(name); !refused.isEmpty()) return say(refused);

    // Made whatever the user does meanwhile: once asked for, the folder is the disk's to make, and its answer
    // is shown (or said) as long as the box is up.
    stopWaiting();
    const int asked = m_asked;
    const QString folder = m_folder;
    const QString path = joined(folder, name);
    m_waitingFor = path;
    m_makes.askAt(
        PathWalk(path), [](const ReachedPath& reached) { return makeFolderAt(reached); },
        [this, folder, name, path](const MadeFolder& result) {
            if (m_closed) return;
            if (m_waitingFor == path) stopWaiting();
            made(result, folder, name);
        },
        answerPatience());
    if (asked == m_asked) showStatus();
}

void FileBox::made(const MadeFolder& result, const QString& folder, const QString& name) {
    if (!result.failure.isEmpty())
        return say(QStringLiteral("%1\nThe folder could not be made: %2.")
                       .arg(shownPath(joined(folder, name)), result.failure));
    // Read again, the new folder picked out as it shows; in a folder box its name is the one to choose. Not
    // where the box has gone elsewhere meanwhile, nor when it waits for a path the user asked for since.
    if (folder != m_folder || waiting()) return;
    readFolder(folder, QString(), name);
    if (m_mode == Mode::Folder) m_name->setText(name);
}

void FileBox::sayNotFound(const QString& path, bool folder) {
    const QString text = folder
                             ? QStringLiteral("%1\nFolder not found.\nCheck the folder name and try again.")
                             : QStringLiteral("%1\nFile not found.\nCheck the file name and try again.");
    say(text.arg(shownPath(path)));
}

void FileBox::say(const QString& text) {
    const QPointer<FileBox> self(this);
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    m_saying = box.data();
    box->exec();
    delete box.data();
    if (self) m_name->setFocus();
}

void FileBox::choose(const QString& path) {
    m_chosen = path;
    accept();
}

void FileBox::done(int result) {
    // Nothing that comes late acts on a box that has closed.
    m_closed = true;
    ++m_listingShown;
    stopWaiting();
    // A box closed from outside (the session ending) takes its own message box with it.
    if (m_saying) m_saying->reject();
    QDialog::done(result);
}

} // namespace ovalis
