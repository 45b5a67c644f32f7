#pragma once
// The open, save and folder boxes of the whole suite. A box of our own rather than Qt's file dialog, which
// looks a typed path up on the window's thread as it is typed, for its OK button and at Return: a path into
// a share whose server died then holds the window, the program's close with it, for as long as the share
// stays dead. This box asks the disk nothing on the window's thread. The folder's listing comes from the
// watched pool (the list says it is reading until then, and a folder that never answers just goes on
// saying so); typing asks nothing; Return looks the typed path up on the pool for a short moment, and when
// that look-up does not answer in time the box closes with the path as typed: the program then goes on as
// it does when a share dies after the box, its own reads being off its window's thread too.
#include "platform/poollookups.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace ovalis {

// What a folder held when the pool read it.
struct FolderContents {
    struct Entry {
        QString name;
        bool folder = false;
    };
    QString folder;     // the folder read, as the disk spells it
    bool found = false; // it was there to be read
    std::vector<Entry> entries;
};

// What stands at a typed path.
struct FoundPath {
    enum class Kind { Missing, File, Folder };
    QString path; // as the disk spells it
    Kind kind = Kind::Missing;
};

class FileBox : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Save, Folder };

    // How long Return waits for the look-up of a typed path: far longer than a disk that answers takes,
    // short enough that a box on a dead share closes well within a second.
    static constexpr auto kLookPatience = std::chrono::milliseconds(300);

    struct Request {
        Mode mode = Mode::Open;
        QString title;           // empty: "Open", "Save As" or "Select Folder"
        QStringList nameFilters; // Qt's form: "Description (*.[wW][aA][vV] *.x)"
        int filterIndex = 1;     // the filter in force as the box opens, from 1
        QString folder;          // the folder shown first; empty: the working folder
        QString name;            // the proposed name: a bare name, or a path that names the folder too
    };

    explicit FileBox(const Request& request, QWidget* parent = nullptr);
    ~FileBox() override;

    // After the box was accepted: the path chosen (absolute), and the filter in force, from 1.
    QString chosen() const { return m_chosen; }
    int filterIndex() const;

    // The folder shown, and whether its listing is still awaited.
    QString folder() const { return m_folder; }
    bool reading() const { return m_reading; }

    // Shows `folder` and starts reading it.
    void enterFolder(const QString& folder);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readFolder(const QString& folder, const QString& fallback);
    void listed(const FolderContents& listing);
    void fillList();
    void takeTyped();
    void entryChosen(QListWidgetItem* item);
    void lookUp(const QString& path);
    void looked(const FoundPath& found, const QString& typed);
    void choose(const QString& path);
    void sayNotFound(const QString& path);
    bool matchesFilter(const QString& name) const;
    QString absolute(const QString& typed) const;

    Mode m_mode;
    QStringList m_nameFilters;
    QString m_folder;
    bool m_reading = false;
    FolderContents m_listing;
    int m_listingShown = 0; // counts the folders entered: an answer for one left meanwhile is dropped
    QString m_chosen;

    QLineEdit* m_folderBar;
    QToolButton* m_up;
    QListWidget* m_entries;
    QLineEdit* m_name;
    QComboBox* m_types;
    QPushButton* m_accept;
    QPointer<QMessageBox> m_saying; // a box this one has up, closed with it

    // Declared last: destroyed first, so no late answer reaches a member already gone.
    PoolLookups<FolderContents> m_listings;
    PoolLookups<FoundPath> m_looks;
};

} // namespace ovalis
