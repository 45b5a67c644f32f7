#include "platform/filebox.h"

#include "platform/paths.h"
#include "platform/screenarea.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace ovalis {

namespace {

constexpr int kFolderRole = Qt::UserRole;

// What a folder holds, read on the pool: it may hang for as long as its share is dead.
FolderContents readListing(const QString& folder) {
    FolderContents listing;
    listing.folder = folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return listing;
    listing.found = true;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        listing.entries.push_back({info.fileName(), info.isDir()});
    }
    return listing;
}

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
    m_up->setToolTip(QStringLiteral("Up One Level"));
    bar->addWidget(lookIn);
    bar->addWidget(m_folderBar, 1);
    bar->addWidget(m_up);
    grid->addLayout(bar, 0, 0, 1, 3);

    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("entries"));
    m_entries->setUniformItemSizes(true);
    grid->addWidget(m_entries, 1, 0, 1, 3);

    auto* nameLabel =
        new QLabel(m_mode == Mode::Folder ? QStringLiteral("Folder:") : QStringLiteral("File name:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    nameLabel->setBuddy(m_name);
    m_accept = new QPushButton(m_mode == Mode::Open   ? QStringLiteral("&Open")
                               : m_mode == Mode::Save ? QStringLiteral("&Save")
                                                      : QStringLiteral("&Choose"),
                               this);
    m_accept->setObjectName(QStringLiteral("accept"));
    m_accept->setDefault(true);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(m_name, 2, 1);
    grid->addWidget(m_accept, 2, 2);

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
    grid->addWidget(typesLabel, 3, 0);
    grid->addWidget(m_types, 3, 1);
    grid->addWidget(cancel, 3, 2);
    // A folder box, or one without filters, has no types to choose from.
    const bool typed = m_mode != Mode::Folder && !m_nameFilters.isEmpty();
    typesLabel->setVisible(typed);
    m_types->setVisible(typed);
    grid->setColumnStretch(1, 1);

    connect(m_up, &QToolButton::clicked, this, [this] {
        if (m_folder != u"/") enterFolder(joined(m_folder, QStringLiteral("..")));
    });
    connect(m_entries, &QListWidget::itemDoubleClicked, this, &FileBox::entryChosen);
    connect(m_entries, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
        // As the user picks from the list, the name to open follows; a folder only where folders are chosen.
        if (item->data(kFolderRole).toBool() == (m_mode == Mode::Folder)) m_name->setText(item->text());
    });
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    connect(m_accept, &QPushButton::clicked, this, &FileBox::takeTyped);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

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
    m_name->setText(name);
    m_name->setFocus();
    const QString working = QDir::currentPath();
    m_folder = folder.isEmpty() ? working : QDir::cleanPath(folder);
    readFolder(m_folder, working);

    // A plain size that fits a small screen too.
    const QRect area = desktopAreaAt(parent ? parent->geometry().center() : QCursor::pos());
    resize(std::min(560, area.width() - 40), std::min(380, area.height() - 60));
}

FileBox::~FileBox() = default;

int FileBox::filterIndex() const {
    return m_types->currentIndex() + 1;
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

void FileBox::enterFolder(const QString& folder) {
    readFolder(QDir::cleanPath(folder), QString());
}

void FileBox::readFolder(const QString& folder, const QString& fallback) {
    m_folder = folder;
    m_folderBar->setText(QDir::toNativeSeparators(folder));
    m_up->setEnabled(folder != u"/");
    m_reading = true;
    m_listing = {};
    fillList();
    const int shown = ++m_listingShown;
    m_listings.ask(("folder:" + folder).toStdString(),
                   [folder, fallback] {
                       FolderContents listing = readListing(resolvePath(folder));
                       if (!listing.found && !fallback.isEmpty()) listing = readListing(fallback);
                       return listing;
                   },
                   [this, shown](const FolderContents& listing) {
                       if (shown == m_listingShown) listed(listing);
                   });
}

void FileBox::listed(const FolderContents& listing) {
    m_reading = false;
    m_listing = listing;
    if (listing.found) {
        m_folder = listing.folder;
        m_folderBar->setText(QDir::toNativeSeparators(m_folder));
        m_up->setEnabled(m_folder != u"/");
    }
    // Folders first, then files, each without regard to case, as the folder lists sort.
    std::sort(m_listing.entries.begin(), m_listing.entries.end(), [](const auto& a, const auto& b) {
        if (a.folder != b.folder) return a.folder;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    fillList();
}

bool FileBox::matchesFilter(const QString& name) const {
    const int index = m_types->currentIndex();
    if (index < 0 || index >= m_nameFilters.size()) return true;
    const std::vector<QRegularExpression> patterns = filterPatterns(m_nameFilters[index]);
    return patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const auto& pattern) {
               return pattern.match(name).hasMatch();
           });
}

void FileBox::fillList() {
    m_entries->clear();
    if (m_reading) {
        auto* reading = new QListWidgetItem(QStringLiteral("Reading…"), m_entries);
        reading->setFlags(Qt::NoItemFlags);
        return;
    }
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const FolderContents::Entry& entry : m_listing.entries) {
        if (!entry.folder && (m_mode == Mode::Folder || !matchesFilter(entry.name))) continue;
        auto* item = new QListWidgetItem(entry.folder ? folderIcon : fileIcon, entry.name, m_entries);
        item->setData(kFolderRole, entry.folder);
    }
}

void FileBox::entryChosen(QListWidgetItem* item) {
    if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
    const QString path = joined(m_folder, item->text());
    if (item->data(kFolderRole).toBool()) {
        enterFolder(path);
        if (m_mode != Mode::Folder) return;
        m_name->clear();
    } else {
        choose(path);
    }
}

QString FileBox::absolute(const QString& typed) const {
    QString path = typed;
    path.replace(u'\\', u'/');
    if (path == u"~" || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    return path.startsWith(u'/') ? QDir::cleanPath(path) : joined(m_folder, path);
}

void FileBox::takeTyped() {
    // Return on a folder picked in the list enters it, as a double click does.
    if (m_mode != Mode::Folder && m_entries->hasFocus())
        if (QListWidgetItem* item = m_entries->currentItem();
            item && item->isSelected() && item->data(kFolderRole).toBool())
            return entryChosen(item);
    const QString typed = m_name->text();
    if (typed.trimmed().isEmpty()) {
        if (m_mode == Mode::Folder) choose(m_folder);
        return;
    }
    // A name the listing already shows needs no look-up.
    if (!m_reading && !typed.contains(u'/')) {
        const auto& entries = m_listing.entries;
        auto found =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == typed; });
        if (found == entries.end())
            found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return QString::compare(e.name, typed, Qt::CaseInsensitive) == 0;
            });
        if (found != entries.end() && (found->folder || m_mode != Mode::Folder)) {
            const QString path = joined(m_folder, found->name);
            if (found->folder && m_mode != Mode::Folder) {
                m_name->clear();
                return enterFolder(path);
            }
            return choose(path);
        }
    }
    lookUp(absolute(typed));
}

void FileBox::lookUp(const QString& path) {
    const auto pending = m_looks.start(("path:" + path).toStdString(), [path] {
        FoundPath found;
        found.path = resolvePath(path);
        const QFileInfo info(found.path);
        found.kind = info.isDir()    ? FoundPath::Kind::Folder
                     : info.exists() ? FoundPath::Kind::File
                                     : FoundPath::Kind::Missing;
        return found;
    });
    if (m_looks.wait({pending}, kLookPatience)) return looked(pending->found(), path);
    // No answer: a share gone quiet. The path stands as typed, and whatever the program does with it next
    // it does off its window's thread, as it does when the share dies after the box.
    choose(path);
}

void FileBox::looked(const FoundPath& found, const QString& typed) {
    switch (found.kind) {
    case FoundPath::Kind::Folder:
        if (m_mode == Mode::Folder) return choose(found.path);
        m_name->clear();
        return enterFolder(found.path);
    case FoundPath::Kind::File:
        if (m_mode == Mode::Folder) return sayNotFound(typed);
        return choose(found.path);
    case FoundPath::Kind::Missing:
        // A new file is saved under its name as typed, in the folder the disk has.
        if (m_mode == Mode::Save) return choose(found.path);
        return sayNotFound(typed);
    }
}

void FileBox::sayNotFound(const QString& path) {
    const QString text = m_mode == Mode::Folder
                             ? QStringLiteral("%1\nFolder not found.\nCheck the folder name and try again.")
                             : QStringLiteral("%1\nFile not found.\nCheck the file name and try again.");
    const QPointer<FileBox> self(this);
    const QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, windowTitle(), text.arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, this);
    m_saying = box;
    box->exec();
    delete box.data();
    if (self) m_name->setFocus();
}

void FileBox::choose(const QString& path) {
    m_chosen = path;
    accept();
}

void FileBox::done(int result) {
    // A box closed from outside (the session ending) takes its own message box with it.
    if (m_saying) m_saying->reject();
    QDialog::done(result);
}

} // namespace ovalis
