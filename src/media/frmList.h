#pragma once
// The MP3 player's playlist: the names the user sees (list1) and, index for index, the paths the player
// plays (List2). It adds files and folders, removes entries, loads and saves playlist files and keeps the
// list across runs in mp3.tmp. It sits below the MP3 player, which steps through the same lists.
#include "controls/chameleonbutton.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "platform/dialogs.h"
#include "platform/form.h"

namespace ovalis {

class frmList : public Form {
    Q_OBJECT

public:
    explicit frmList(Program& program);

    PictureBox Picture1;
    ListBox list1; // display names
    ListBox List2; // full paths (hidden)
    // Three toggles, each revealing a pair of buttons above it.
    chameleonButton command2, command7, command8;    // "Pl": "Loa" load, "Sav" save
    chameleonButton command5, addfilesub, adddirsub; // "+": "File", "Dir"
    chameleonButton cmdrem, remone, remtwo;          // "-": "Sel", "All"
    CommonDialog CommonDialog2;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    void List2_dblClick();
    void docolors();
    void command2_Click();
    void command5_Click();
    void cmdrem_Click();
    void addfilesub_Click();
    void adddirsub_Click();
    void remone_Click();
    void remtwo_Click();
    void command7_Click();
    void command8_Click();

    // The name a stored path shows: the file name before its first dot, and ".mp3".
    static QString displayName(const QString& path);

protected:
    // Docked one under another, the players keep in view as one stack.
    std::vector<QWidget*> keptInViewWith() override;

private:
    void toggle(chameleonButton& first, chameleonButton& second);
    // Appends a playlist file's paths to both lists, as many as the list's
    // limit takes (roomInList); false when it cannot be read, with `refusal`
    // set to why when the file was refused as too long.
    bool appendList(const QString& file, QString* refusal = nullptr);
    QString tmpFile() const;
    // mp3.tmp was there at load but could not be read, nor moved aside: the
    // unload leaves it as it is.
    bool m_tmpRefused = false;
};

} // namespace ovalis
