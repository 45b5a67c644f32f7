#pragma once
// The folder and file lists. Paths take either separator and are reported with '/'. A folder that is not
// there throws ControlError "Path not found" and the list keeps its folder.
//
// DirListBox shows the folder Path, the folders above it and the folders in it. List(i) gives full paths:
// i = 0..ListCount-1 the folders in Path, -1 Path itself, -2 the folder above it, and so on; ListIndex is the
// selected row on the same scale. Change is raised inside every change of Path, by code or by the user's
// double-click on a row, and not for the folder already there.
//
// FileListBox lists the files of Path whose names match Pattern ("*.jpg;*.bmp", without regard to case),
// sorted by name; its selection and Click are those of ListBox and FileName is the selected name.
#include "controls/listbox.h"

namespace ovalis {

class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    void setPath(const QString& path);
    int ListCount() const { return int(m_children.size()); }
    QString List(int index) const; // "" outside the list
    int ListIndex() const;
    void setListIndex(int index);
    void Refresh();

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onChange;
    Event onClick;

private:
    void fill();

    QString m_path;
    QStringList m_chain;    // the root first, Path last
    QStringList m_children; // full paths of the folders in Path
    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
};

class FileListBox : public ListBox {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    void setPath(const QString& path);
    QString Pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);
    QString FileName() const { return Text(); }
    // The path of entry `index`: Path and the name joined by one "/" (a root
    // folder already ends in one).
    QString fullPath(int index) const;
    void Refresh();

private:
    QString m_path;
    QString m_pattern = "*.*";
};

// The drive list: on this system the places a folder tree starts from, the root folder, the home folder and
// the mounted volumes under /media, /run/media and /mnt. Drive is the chosen place's path; Change is raised
// inside every change of it, by the user or by setDrive, and not for the place already chosen. A path that is
// not in the list is added to it.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString Drive() const { return currentData().toString(); }
    void setDrive(const QString& path);
    int ListCount() const { return count(); }
    QString List(int index) const { return itemData(index).toString(); }

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onChange;

private:
    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
};

// Either separator in, '/' out, without a trailing separator; "Path not found" when the folder is not there.
QString existingFolder(const QString& path);

// A folder and a name joined by one "/"; a folder that ends in one (a root) gets no second.
QString joinedPath(const QString& folder, const QString& name);

} // namespace ovalis
