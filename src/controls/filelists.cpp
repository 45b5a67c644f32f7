#include "controls/filelists.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace ovalis {

QString existingFolder(const QString& path) {
    QString clean = QDir::cleanPath(QString(path).replace('\\', '/'));
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) throw ControlError("Path not found", 76);
    return QFileInfo(clean).absoluteFilePath();
}

QString joinedPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

namespace {
// Plain alphabetical order without regard to case, as the system lists sort ("10.jpg" before "9.jpg").
QStringList sortedByName(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// The working folder, or the root when the working folder has been removed.
QString startFolder() {
    const QString current = QDir::currentPath();
    return QFileInfo(current).isDir() ? current : QDir::rootPath();
}
} // namespace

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
    setPath(startFolder());
}

void DirListBox::setPath(const QString& path) {
    const QString folder = existingFolder(path);
    if (folder == m_path) return;
    m_path = folder;
    fill();
    fire(onChange);
}

void DirListBox::Refresh() {
    fill();
}

void DirListBox::fill() {
    m_chain.clear();
    for (QDir dir(m_path);;) {
        m_chain.prepend(dir.absolutePath());
        if (!dir.cdUp()) break;
    }
    m_children.clear();
    const QDir here(m_path);
    for (const QString& name : sortedByName(here.entryList(QDir::Dirs | QDir::NoDotAndDotDot)))
        m_children.append(here.absoluteFilePath(name));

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

FileListBox::FileListBox(QWidget* parent) : ListBox(parent) {
    setPath(startFolder());
}

void FileListBox::setPath(const QString& path) {
    m_path = existingFolder(path);
    Refresh();
}

void FileListBox::setPattern(const QString& pattern) {
    m_pattern = pattern;
    Refresh();
}

QString FileListBox::fullPath(int index) const {
    return joinedPath(m_path, List(index));
}

void FileListBox::Refresh() {
    QStringList filters = m_pattern.split(';', Qt::SkipEmptyParts);
    for (QString& filter : filters) {
        filter = filter.trimmed();
        if (filter == "*.*") filter = "*"; // names without an extension match too
    }
    QDir dir(m_path);
    dir.setNameFilters(filters);
    dir.setFilter(QDir::Files); // name filters match without regard to case unless asked otherwise
    const QStringList names = sortedByName(dir.entryList());
    Clear();
    for (const QString& name : names)
        AddItem(name);
}

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    QStringList places{QDir::rootPath(), QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() &&
            (root.startsWith("/media/") || root.startsWith("/run/media/") || root.startsWith("/mnt/")))
            places.append(root);
    }
    m_quiet = true;
    for (const QString& place : places)
        addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), place, place);
    setCurrentIndex(0);
    m_quiet = false;
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet) fire(onChange);
    });
}

void DriveListBox::setDrive(const QString& path) {
    const QString place = existingFolder(path);
    int index = findData(place);
    if (index < 0) {
        m_quiet = true;
        addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), place, place);
        m_quiet = false;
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
