#include "controls/filelists.h"

#include "platform/answerpatience.h"
#include "platform/mounttable.h"

#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <algorithm>

namespace ovalis {

QString joinedPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

namespace {

ControlError pathNotFound() {
    return ControlError("Path not found", 76);
}

// The folder a path names, as the lists report it, worked out from the text alone: whether it is there is
// the pool's question.
QString folderPath(const QString& path) {
    const QString clean = QDir::cleanPath(QString(path).replace('\\', '/'));
    return clean.isEmpty() ? clean : QFileInfo(clean).absoluteFilePath();
}

// The folder above, from the text alone ("/" is its own).
QString parentFolder(const QString& folder) {
    return QFileInfo(folder).path();
}

std::string folderKey(const QString& folder) {
    return ("folder:" + folder).toStdString();
}

} // namespace

// ---- FolderReads ------------------------------------------------------------------------------------------

FolderReads::FolderReads(QAbstractItemView& view) : m_view(view), m_note(new QLabel(view.viewport())) {
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->setEnabled(false); // drawn in the disabled text colour
    m_note->hide();
}

std::optional<FolderListing> FolderReads::read(const QString& folder, std::function<FolderListing()> look,
                                               std::function<void(const FolderListing&)> late) {
    auto pending = m_lookups.start(folderKey(folder), std::move(look));
    // While an earlier read has not come back, the share it is on is likely dead: each new folder there
    // must not cost the window the whole moment again (a tenth of it, as FileLookups does).
    const auto patience = m_lookups.anyLate() ? answerPatience() / 10 : answerPatience();
    if (m_lookups.wait({pending}, patience)) {
        const FolderListing& listing = pending->found();
        if (listing.found) m_current = nullptr; // an older late read is not taken now
        return listing;
    }
    m_current = pending;
    // By its address: the answer's own callback keeps no hold on it.
    m_lookups.whenAnswered(
        pending, [this, asked = pending.get(), late = std::move(late)](const FolderListing& listing) {
            if (asked != m_current.get()) return;
            m_current = nullptr;
            late(listing); // last: it may end the list
        });
    return std::nullopt;
}

void FolderReads::noteFor(const FolderListing& listing) {
    setNote(reading() ? QObject::tr("Reading…") : listing.found ? QString() : QObject::tr("Not found"));
}

void FolderReads::setNote(const QString& text) {
    if (text.isEmpty()) {
        m_note->hide();
        return;
    }
    m_note->setText(text);
    const auto* list = qobject_cast<QListWidget*>(&m_view);
    const int rows = list ? list->count() : 0;
    const int top = rows > 0 ? list->visualItemRect(list->item(rows - 1)).bottom() + 1 : 0;
    m_note->setGeometry(4, top, m_view.viewport()->width() - 4, m_note->sizeHint().height());
    m_note->show();
}

// ---- DirListBox -------------------------------------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet) fire(onClick);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        try {
            setPath(item->data(Qt::UserRole).toString());
        } catch (const ControlError&) {
            Refresh(); // the folder went away since the list was filled
        }
    });
    // The working folder, or the root when the working folder has been removed.
    try {
        setPath(QDir::currentPath());
    } catch (const ControlError&) {
        setPath(QDir::rootPath());
    }
}

void DirListBox::setPath(const QString& path) {
    const QString folder = folderPath(path);
    if (folder.isEmpty()) throw pathNotFound();
    if (folder == m_path) {
        read(true); // still refused once it has gone, without a change
        return;
    }
    const QString was = m_path;
    m_path = folder;
    try {
        read(true);
    } catch (const ControlError&) {
        m_path = was;
        throw;
    }
    fire(onChange);
}

void DirListBox::Refresh() {
    read(false);
}

void DirListBox::read(bool refuseMissing) {
    const QString folder = m_path;
    const auto listing = m_reads.read(
        folder, [folder] { return readFolderListing(folder, {.folders = true, .files = false}); },
        [this](const FolderListing& late) { showListing(late); });
    if (listing && !listing->found && refuseMissing) throw pathNotFound();
    showListing(listing.value_or(FolderListing{}));
}

void DirListBox::showListing(const FolderListing& listing) {
    m_chain.clear();
    for (QString folder = m_path;;) {
        m_chain.prepend(folder);
        const QString up = parentFolder(folder);
        if (up == folder) break;
        folder = up;
    }
    m_children.clear();
    for (qsizetype i = 0; i < listing.size(); ++i)
        m_children.append(joinedPath(m_path, listing.name(i)));

    const bool was = m_quiet;
    m_quiet = true;
    clear();
    // The folders above are drawn as open folders, each one step further in; the folders in Path below them.
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (int i = 0; i < m_chain.size(); ++i) {
        const QString name = i == 0 ? m_chain[i] : QFileInfo(m_chain[i]).fileName();
        auto* item = new QListWidgetItem(open, QString(i * 2, ' ') + name, this);
        item->setData(Qt::UserRole, m_chain[i]);
    }
    for (const QString& child : m_children) {
        auto* item =
            new QListWidgetItem(closed, QString(m_chain.size() * 2, ' ') + QFileInfo(child).fileName(), this);
        item->setData(Qt::UserRole, child);
    }
    setCurrentRow(m_chain.size() - 1, QItemSelectionModel::ClearAndSelect);
    m_quiet = was;
    m_reads.noteFor(listing); // under the rows just laid
}

QString DirListBox::List(int index) const {
    if (index >= 0) return index < m_children.size() ? m_children[index] : QString();
    const int chainIndex = m_chain.size() + index; // -1 is Path, the last of the chain
    return chainIndex >= 0 ? m_chain[chainIndex] : QString();
}

int DirListBox::ListIndex() const {
    return currentRow() - int(m_chain.size()); // Path's own row is -1
}

void DirListBox::setListIndex(int index) {
    const int row = index + int(m_chain.size());
    if (row < 0 || row >= count()) throw ControlError();
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void DirListBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Base, color);
}

void DirListBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::Text, color);
}

// ---- FileListBox ------------------------------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : ListBox(parent) {
    try {
        setPath(QDir::currentPath());
    } catch (const ControlError&) {
        setPath(QDir::rootPath());
    }
}

void FileListBox::setPath(const QString& path) {
    const QString folder = folderPath(path);
    if (folder.isEmpty()) throw pathNotFound();
    read(folder, true);
}

void FileListBox::setPattern(const QString& pattern) {
    m_pattern = pattern;
    Refresh();
}

void FileListBox::Refresh() {
    read(m_path, false);
}

QString FileListBox::fullPath(int index) const {
    return joinedPath(m_path, List(index));
}

void FileListBox::whenRead(std::function<void(bool found)> then) {
    if (reading())
        m_whenRead.push_back(std::move(then));
    else
        then(m_found);
}

void FileListBox::read(const QString& folder, bool refuseMissing) {
    QStringList filters = m_pattern.split(';', Qt::SkipEmptyParts);
    for (QString& filter : filters) {
        filter = filter.trimmed();
        if (filter == "*.*") filter = "*"; // names without an extension match too
    }
    const auto listing = m_reads.read(
        folder,
        [folder, filters] { return readFolderListing(folder, {.folders = false, .nameFilters = filters}); },
        [this](const FolderListing& late) { showListing(late); });
    if (listing && !listing->found && refuseMissing) throw pathNotFound(); // the list keeps its folder
    m_path = folder;
    m_whenRead.clear(); // they asked for what the list showed before
    showListing(listing.value_or(FolderListing{}));
}

void FileListBox::showListing(const FolderListing& listing) {
    m_found = listing.found;
    m_shown = listing;
    Clear();
    for (qsizetype i = 0; i < listing.size(); ++i)
        AddItem(listing.name(i));
    m_reads.noteFor(listing);
    // Last: what runs may end the list.
    for (auto& then : std::exchange(m_whenRead, {}))
        then(m_found);
}

// ---- DriveListBox -----------------------------------------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    m_quiet = true;
    addPlace(QDir::rootPath());
    addPlace(QDir::homePath());
    // The mount table names the volumes without asking any of them; a volume not ready (a share whose
    // server died, a drive with no medium) is not listed, and each is asked that on the pool.
    const QStringList points = volumeMountPoints(MountTable::current().entries());
    std::vector<std::shared_ptr<PoolLookups<bool>::Pending>> asked;
    for (const QString& point : points)
        asked.push_back(m_lookups.start(("volume:" + point).toStdString(), [point] {
            struct statvfs volume {};
            return ::statvfs(QFile::encodeName(point).constData(), &volume) == 0;
        }));
    m_lookups.wait(asked, answerPatience());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i]->answered()) {
            if (asked[i]->found()) addPlace(points[qsizetype(i)]);
        } else {
            m_lookups.whenAnswered(asked[i], [this, point = points[qsizetype(i)]](bool ready) {
                if (ready && findData(point) < 0) addPlace(point);
            });
        }
    }
    setCurrentIndex(0);
    m_quiet = false;
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet) fire(onChange);
    });
}

void DriveListBox::addPlace(const QString& place) {
    const bool was = m_quiet;
    m_quiet = true;
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), place, place);
    m_quiet = was;
}

void DriveListBox::setDrive(const QString& path) {
    const QString place = folderPath(path);
    if (place.isEmpty()) throw pathNotFound();
    const auto asked = m_lookups.start(folderKey(place), [place] { return QFileInfo(place).isDir(); });
    if (m_lookups.wait({asked}, answerPatience()) && !asked->found()) throw pathNotFound();
    int index = findData(place);
    if (index < 0) {
        addPlace(place);
        index = count() - 1;
    }
    setCurrentIndex(index); // reports the change, inside this call
}

void DriveListBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Base, color);
}

void DriveListBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::Text, color);
}

} // namespace ovalis
