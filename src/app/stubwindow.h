#pragma once
// Helpers for the windows whose subsystem is still to be built. Such a window
// already offers what the rest of the program calls on it, but shows the user
// nothing it cannot stand behind: its title, and nothing else.
#include "controls/label.h"
#include "platform/form.h"

#include <QByteArray>
#include <QString>

namespace ovalis {

// Places the window in the middle of the primary screen (windows whose
// design gives no place of their own).
void centreOnScreen(QWidget& window);

// The look of the start-up dialogs, which are borderless: a pale face, a
// gradient title strip (`strip`, pixels) and a thin frame.
void paintDialogFace(QWidget& window, const QRect& strip);

// Gives the window its caption and size (twips) and shows the title alone.
void showTitleOnly(Form& form, const QString& title, int widthTwips, int heightTwips);

// A panel record that is not interpreted yet: a load checks that the file
// holds `fields` values and keeps its text; a save writes back the text last
// loaded, so scenarios and previous-run files pass through unchanged. A save
// before any load writes a record of `fields` empty values (the page as it
// stands: nothing on), so a scenario saved now holds every part and loads.
// The page's own file at exit is another matter: a page that never read a
// record leaves that file as it is (storeAtExit), rather than putting
// nothing in place of what an earlier run stored there.
class KeptRecord {
public:
    explicit KeptRecord(int fields) : m_fields(fields) {}
    // False when the file cannot be read or ends before its last field.
    bool load(const QString& path);
    bool holdsRecord() const { return !m_text.isEmpty(); }
    // Throws Error when the save failed; the old file is then kept.
    void save(const QString& path) const;
    // The page's dosave at exit: runs `dosave` only when a record was read.
    template <class Save> void storeAtExit(Save&& dosave) const {
        if (holdsRecord()) dosave();
    }

private:
    int m_fields;
    QByteArray m_text;
};

} // namespace ovalis
