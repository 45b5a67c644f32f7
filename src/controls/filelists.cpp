#include "controls/filelists.h"

#include "platform/disk/mounttable.h"
#include "platform/errors.h"
#include "platform/textcodec.h"

#include <sys/stat.h>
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

// A folder the program could open no descriptor for is refused as one not there is, the list kept as it
// was, but said as what it is: nothing is known of the folder.
ControlError tooManyFiles() {
    return ControlError("Too many files", 67);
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

} // namespace

// ---- FolderReads ------------------------------------------------------------------------------------------

FolderReads::FolderReads(QAbstractItemView& view, Look look, Take take)
    : m_view(view), m_note(new QLabel(view.viewport())), m_look(std::move(look)), m_take(std::move(take)) {
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->setEnabled(false); // drawn in the disabled text colour
    // Over the last row where the rows fill the list: on the list's own background.
    m_note->setBackgroundRole(QPalette::Base);
    m_note->setAutoFillBackground(true);
    m_note->hide();
}

void FolderReads::go(const QString& folder) {
    read(folder, true, true);
}

void FolderReads::refresh(const QString& own) {
    if (m_asks.empty()) {
        read(own, false, false);
        return;
    }
    const Ask newest = m_asks.back(); // asked again in its place
    m_asks.pop_back();
    read(newest.folder, newest.refuseMissing, false);
}

void FolderReads::read(const QString& folder, bool refuseMissing, bool throwRefusal) {
    auto pending = m_lookups.startAt(folder, m_look(folder));
    const bool answered = m_lookups.waitAMoment({pending});
    // The list is left as it was, folders still out included: as if it had not been asked.
    if (answered && throwRefusal) {
        m_newestOutOfFiles = isDescriptorShortage(pending->found().error);
        if (m_newestOutOfFiles) throw tooManyFiles();
        if (!pending->found().found && refuseMissing) throw pathNotFound();
    }
    m_whenRead.clear(); // they asked about what the list held before
    m_asks.push_back(
        {++m_lastAsk, folder, refuseMissing, answered ? std::optional(pending->found()) : std::nullopt});
    if (answered) {
        settle();
        return;
    }
    setNote(QObject::tr("Reading…"));
    m_lookups.whenAnswered(pending, [this, id = m_lastAsk](const FolderListing& listing) {
        const auto ask =
            std::find_if(m_asks.begin(), m_asks.end(), [id](const Ask& a) { return a.id == id; });
        if (ask == m_asks.end()) return; // dropped: a newer folder was taken
        ask->answer = listing;
        settle();
    });
}

void FolderReads::settle() {
    while (!m_asks.empty() && m_asks.back().answer) {
        Ask ask = std::move(m_asks.back());
        m_asks.pop_back();
        // Out of descriptors, even the list's own folder read again is kept as it was shown.
        const bool outOfFiles = isDescriptorShortage(ask.answer->error);
        const bool refused = (!ask.answer->found && ask.refuseMissing) || outOfFiles;
        if (ask.id == m_lastAsk) {
            m_newestFound = !refused && ask.answer->found;
            m_newestOutOfFiles = outOfFiles;
        }
        if (refused) {
            const QString name = QFileInfo(ask.folder).fileName();
            setNote((outOfFiles ? QObject::tr("Not read: %1 (the program could not open more files)")
                                : QObject::tr("Not found: %1"))
                        .arg(name.isEmpty() ? ask.folder : name));
            continue;
        }
        m_asks.clear(); // asked before it: dropped
        m_found = ask.answer->found;
        const std::uint64_t asked = m_lastAsk;
        m_take(ask.folder, *ask.answer); // may raise Change, whose handler may ask for another folder:
        if (asked != m_lastAsk) return;  // what waits then waits for that one
        setNote(m_found ? QString() : QObject::tr("Not found"));
    }
    if (!m_asks.empty()) return;
    for (auto& then : std::exchange(m_whenRead, {}))
        then(m_newestFound); // last: what runs may end the list
}

void FolderReads::whenRead(std::function<void(bool found)> then) {
    if (reading())
        m_whenRead.push_back(std::move(then));
    else
        then(m_found);
}

void FolderReads::setNote(const QString& text) {
    if (text.isEmpty()) {
        m_note->hide();
        return;
    }
    m_note->setText(text);
    const auto* list = qobject_cast<QListWidget*>(&m_view);
    const int rows = list ? list->count() : 0;
    const int height = m_note->sizeHint().height();
    int top = rows > 0 ? list->visualItemRect(list->item(rows - 1)).bottom() + 1 : 0;
    top = std::max(
        0, std::min(top, m_view.viewport()->height() - height)); // in sight, below the rows or on the last
    m_note->setGeometry(4, top, m_view.viewport()->width() - 4, height);
    m_note->show();
    m_note->raise();
}

// ---- DirListBox -------------------------------------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent)
    : QListWidget(parent),
      m_reads(
          *this,
          [](const QString& folder) {
              return [folder](const ReachedPath& reached) {
                  FolderListing listing = readReachedFolder(reached, {.folders = true, .files = false});
                  listing.folder = folder;
                  return listing;
              };
          },
          [this](const QString& folder, const FolderListing& listing) { take(folder, listing); }) {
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
    setPathThen(*this, QDir::currentPath(), [this](bool taken) {
        if (!taken) setPathThen(*this, QDir::rootPath(), [](bool) {});
    });
}

void DirListBox::setPath(const QString& path) {
    const QString folder = folderPath(path);
    if (folder.isEmpty()) throw pathNotFound();
    m_reads.go(folder); // the folder already there too: still refused once it has gone, without a change
}

void DirListBox::Refresh() {
    m_reads.refresh(m_path);
}

void DirListBox::take(const QString& folder, const FolderListing& listing) {
    const bool changed = folder != m_path;
    m_path = folder;
    m_chain.clear();
    for (QString up = m_path;;) {
        m_chain.prepend(up);
        const QString next = parentFolder(up);
        if (next == up) break;
        up = next;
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
        const QString name = shownName(i == 0 ? m_chain[i] : QFileInfo(m_chain[i]).fileName());
        auto* item = new QListWidgetItem(open, QString(i * 2, ' ') + name, this);
        item->setData(Qt::UserRole, m_chain[i]);
    }
    for (const QString& child : m_children) {
        auto* item = new QListWidgetItem(
            closed, QString(m_chain.size() * 2, ' ') + shownName(QFileInfo(child).fileName()), this);
        item->setData(Qt::UserRole, child);
    }
    setCurrentRow(m_chain.size() - 1, QItemSelectionModel::ClearAndSelect);
    m_quiet = was;
    if (changed) fire(onChange);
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

FileListBox::FileListBox(QWidget* parent)
    : ListBox(parent),
      m_reads(
          *this,
          [this](const QString& folder) {
              QStringList filters = m_pattern.split(';', Qt::SkipEmptyParts);
              for (QString& filter : filters) {
                  filter = filter.trimmed();
                  if (filter == "*.*") filter = "*"; // names without an extension match too
              }
              return [folder, filters](const ReachedPath& reached) {
                  FolderListing listing =
                      readReachedFolder(reached, {.folders = false, .nameFilters = filters});
                  listing.folder = folder;
                  return listing;
              };
          },
          [this](const QString& folder, const FolderListing& listing) { take(folder, listing); }) {
    setPathThen(*this, QDir::currentPath(), [this](bool taken) {
        if (!taken) setPathThen(*this, QDir::rootPath(), [](bool) {});
    });
}

void FileListBox::setPath(const QString& path) {
    const QString folder = folderPath(path);
    if (folder.isEmpty()) throw pathNotFound();
    m_reads.go(folder);
}

void FileListBox::setPattern(const QString& pattern) {
    m_pattern = pattern;
    Refresh();
}

void FileListBox::Refresh() {
    m_reads.refresh(m_path);
}

QString FileListBox::fullPath(int index) const {
    return joinedPath(m_path, List(index));
}

void FileListBox::take(const QString& folder, const FolderListing& listing) {
    m_path = folder;
    m_shown = listing;
    Clear();
    for (qsizetype i = 0; i < listing.size(); ++i)
        AddItem(listing.name(i));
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
        asked.push_back(m_lookups.startAt(point, [](const ReachedPath& reached) {
            struct statvfs volume {};
            return ::statvfs(reached.bytes().constData(), &volume) == 0;
        }));
    m_lookups.waitAMoment(asked);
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
        if (m_quiet) return;
        m_asked = nullptr; // the user's choice is newer than a place asked for late
        fire(onChange);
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
    const auto asked = m_lookups.startAt(place, [](const ReachedPath& reached) {
        const struct stat* there = reached.looked();
        return there && S_ISDIR(there->st_mode);
    });
    if (m_lookups.waitAMoment({asked})) {
        if (!asked->found()) throw pathNotFound();
        m_asked = nullptr; // an older place asked for late is not chosen now
        choose(place);
        return;
    }
    m_asked = asked;
    // By its address: the answer's own callback keeps no hold on it.
    m_lookups.whenAnswered(asked, [this, place, late = asked.get()](bool there) {
        if (late != m_asked.get()) return;
        m_asked = nullptr;
        if (there) choose(place);
    });
}

void DriveListBox::choose(const QString& place) {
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
