#pragma once
// What every sound page shares (both background banks, the four random
// banks, custom backgrounds, custom random sounds, Bwaves): the page is as
// large as the main window and stands where it stands; it shows copies of the
// main window's six volume sliders, its own group slider `maxvol` among them,
// and every copy writes its value back to the main window's slider; dragging
// the page carries the hidden main window along; `chameleonButton17` returns
// to the main window. A page lives from the start to the exit (its triggers
// and drifts run while it is hidden), so the desktop's close only hides it.
//
// A page class derives from SoundPage, places the mirrors where its design
// has them and overrides groupVolumeChanged / masterVolumeChanged to
// re-apply its slots' volumes. The pages of looping slots derive through
// SlotPage (panels/background/slotpage.h), the pages of one-shot slots
// through RandomPage (panels/random/randompage.h). What several pages build
// alike (the tabs, the mirror row, the scheme's colours, the configuration
// and sound file dialogs) is here for them to call.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/picturebutton.h"
#include "controls/ucslider.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace ovalis {

class ReachedPath;

class frmmain;

// The number a slot's volume becomes in the sound library, on every sound
// page: the slot slider (0 to 255) / 14 x the group slider / 6 / 100 x the
// master slider, in double precision and in that order (the order decides
// the halves), to the nearest whole number with halves to the even one. Not
// limited to 0..255: the library clamps it.
int slotVolume(int slot, int group, int master);

class SoundPage : public Form {
    Q_OBJECT

public:
    // Which of the main window's group sliders the page's `maxvol` copies
    // (in the main window's order).
    enum class Group { Background, Random, Bwaves };

    SoundPage(Program& program, Group group, const QString& title);

    Group group() const { return m_group; }

    // The page's background picture box, on which its controls sit.
    QWidget Picture1;
    // The page's group volume and the copies of the main window's sliders:
    // ucSlider20 the master; on background pages ucSlider41 is the random
    // group and ucSlider19 the Bwaves group; on random pages ucSlider41 the
    // background group and ucSlider19 the Bwaves group; on the Bwaves page
    // ucSlider41 the background group and ucSlider19 the random group.
    ucSlider maxvol;
    ucSlider ucSlider20;
    ucSlider ucSlider41;
    ucSlider ucSlider19;
    ucSlider hscroll51;
    ucSlider ucSlider40;
    // Back to the main window.
    chameleonButton chameleonButton17;
    // The page's title, shown while the page has nothing else to show.
    Label pageTitle;
    // Three picture buttons every sound page's design carries without pictures; nothing uses them, so
    // they stay hidden.
    PictureButton xpbs23;
    PictureButton xpb;
    PictureButton xpbs15;

    // Scenario parts and previous-run files: the record of the page.
    virtual void doload(const QString& path) { (void)path; }
    virtual void dosave(const QString& path) { (void)path; }
    virtual void docolors() {}

    // The mirrors' reactions: each writes its value back to the main window.
    void maxvol_Change();
    void ucSlider20_Change();
    void ucSlider41_Change();
    void ucSlider19_Change();
    void hscroll51_Change();
    void ucSlider40_Change();
    void chameleonButton17_Click();
    // The main window back where the page stands, as chameleonButton17 does; a close from the desktop
    // that leaves no window showing takes this way too.
    void returnTo(Form& home) override;

    // True when `name` matches at least one plain, visible file. The last
    // component may hold the wildcards * and ?; a name ending in a separator
    // asks whether its folder holds any such file. Names are matched without
    // regard to case.
    static bool FileExists(const QString& name);
    // The same for the path a walk reached (its names matched on the way), as the disk names it.
    static bool FileExists(const ReachedPath& reached);

    // Pointer handlers of the bare background and of Picture1.
    void Form_MouseDown(const MouseArgs& args);
    void Form_MouseMove(const MouseArgs& args);

    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;

protected:
    // `maxvol` moved: re-apply the volume of every slot of the page.
    virtual void groupVolumeChanged() {}
    // The master copy moved: pages whose slots follow the master at once
    // re-apply their volumes here (the random pages leave it to the main
    // window, which runs their maxvol_Change).
    virtual void masterVolumeChanged() {}
    // The Bwaves page's return button does not copy its position: its
    // pointer handlers have done so already.
    bool m_returnCopiesPosition = true;
    // The custom background page re-applies its slots' volumes before its
    // group level goes to the main window; the other pages copy it first.
    bool m_groupAppliesFirst = false;

    frmmain& main();
    // slotVolume of a slot slider under the page's group slider and the
    // main window's master.
    int slotVolumeOf(const ucSlider& slot);

    // Places `control` on the page's picture box (twips) and shows it.
    void place(QWidget& control, double left, double top, double width, double height);
    // The navigation tabs, left to right from the top left corner;
    // `smallerFace` where five narrow tabs must keep "Cust B" whole.
    struct Tab {
        chameleonButton& button;
        const char* caption;
    };
    void placeTabs(std::initializer_list<Tab> tabs, bool smallerFace);
    // The six copies of the main window's sliders in the row along the top,
    // each under its caption: MP3, CD, Background, Random, Bwaves, Master
    // (`captions` in that order), and the band under the row.
    void placeMirrors(const std::array<Label*, 6>& captions, Shape& band);

    // The scheme's colours: sliders back role 8 with the highlight running
    // from role 14 to role 15; buttons role 6 on role 5, role 7 under the
    // pointer. `role` may throw, which ends the painting there.
    using Role = std::function<std::int64_t(int)>;
    static void colourSliders(const std::vector<ucSlider*>& sliders, const Role& role);
    // The six copies: maxvol, ucSlider19, ucSlider20, ucSlider40, ucSlider41
    // and hscroll51.
    std::vector<ucSlider*> mirrorSliders();
    static void colourButtons(const std::vector<chameleonButton*>& buttons, const Role& role);

    // The custom pages' sound files. A file the user chose is loaded from the
    // path as chosen. Gives the sample handle, 0 when the file is no sound.
    int loadSoundFile(const QString& file);
    // A record's stored sound paths (Program::storedSoundPath) as far as the
    // disk has told: the file each names and whether it is there. The disk
    // is asked off the window's thread (a share gone quiet answers no
    // look-up), waited for a moment for all of them together, and what has
    // not answered by then is not yet known: not missing. `late(index,
    // sound)` runs for each of those once its answer is there, from the
    // event loop, unless the page has looked up a record again since.
    enum class SoundState { Unset, Found, Missing, NotYetKnown };
    struct StoredSound {
        SoundState state = SoundState::Unset;
        QString file;
    };
    std::vector<StoredSound> lookUpStoredSounds(const std::vector<QString>& stored,
                                                std::function<void(int index, const StoredSound& sound)> late);
    // What a slot takes of a stored sound once it is known: its sample (0
    // unless found). A sound that is gone marks the slot's `caption` "Not
    // Found" and names its file, `stored`, in the tip; a slot that never had
    // a file keeps its caption.
    template <class Caption>
    int takeStoredSound(const StoredSound& sound, Caption& caption, const QString& stored) {
        if (sound.state == SoundState::Missing) {
            caption.setCaption(QStringLiteral("Not Found"));
            caption.setToolTip(stored);
        }
        return sound.state == SoundState::Found ? loadSoundFile(sound.file) : 0;
    }
    // The open dialog for a slot's sound, in `folder` (under the program
    // folder), offering every sound file kind the pages take. Gives the file
    // chosen, or nothing when the dialog was cancelled or the name is no
    // usable file; a name the page's record cannot keep on one line is
    // refused with `cannotOpen`.
    QString chooseSoundFile(CommonDialog& dialog, const QString& folder, const QString& cannotOpen);
    // The page's configuration files, through `dialog` in `folder` (under
    // the program folder) with `filter`: the file chosen is loaded, or the
    // page saved to it; a cancelled dialog hands back no name and nothing
    // happens. The save dialog offers `name` where the page gives one, else
    // the name the dialog last had.
    void loadConfiguration(CommonDialog& dialog, const QString& folder, const QString& filter);
    void saveConfiguration(CommonDialog& dialog, const QString& folder, const QString& filter,
                           const std::optional<QString>& name = std::nullopt);
    // True while the option "Show window contents while dragging" is on.
    bool dragOptionOn();
    // Where a load failed for want of descriptors, says so (`what`: "The custom backgrounds") rather than
    // the page's own word for a missing or damaged file, which it is not: nothing of the page has been
    // moved, deleted or changed. True when it was that, and said.
    bool saidOutOfFiles(const std::exception& failure, const QString& what);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the pointer is on the screen: the real event's position while
    // one is handled, else `args` taken from the page.
    QPoint pointerOnScreen(const MouseArgs& args) const;

    Group m_group;
    // Counts the records looked up: a late answer for an older one is dropped.
    std::uint64_t m_lookUps = 0;
    WindowDrag m_drag{this};
    std::optional<QPoint> m_eventOnScreen;
};

} // namespace ovalis
