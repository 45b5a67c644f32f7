/*
 * Builds the frame the sound pages share and ties its slider copies to the main window's sliders.
 * A copy that moves runs its _Change method, which writes the value to the main window, while
 * slotVolumeOf works out a slot's volume from maxvol and the main window's own master slider.
 * Sound names are judged by FileExists, often on the look-up pool, and m_lookUps tells late
 * answers for an older record from current ones. Pointer events of the page and of Picture1 meet
 * in Form_MouseDown and Form_MouseMove, with m_eventOnScreen set just while one event is handled.
 * The configuration dialogs end in the derived page's doload and dosave.
 */
#include "app/soundpage.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "appearance/FRMOPTIONS.h"
#include "platform/disk/pathwalk.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/textcodec.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>

namespace ovalis {

namespace {

// The names a pattern with the wildcards * and ? stands for, and nothing
// else: brackets and the like are plain characters in a file name.
QRegularExpression wildcardPattern(const QString& pattern) {
    // "rain*.wav" becomes "rain.*\.wav": the dot of the name is escaped, so it matches a dot and
    // not any character.
    QString expression;
    for (QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchored at both ends, so "*.wav" does not match "rain.wav.bak".
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption);
}

bool isVisibleName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'.');
}

} // namespace

int slotVolume(int slot, int group, int master) {
    // Slot 255, group 100 and master 100 give 18.214 x 0.16667 x 100 = 303.57, so 304, which is
    // past 255.
    const double a = double(slot) / 14;
    const double b = double(group) / 6 / 100;
    const double c = b * a;
    return toInt32(double(master) * c);
}

bool SoundPage::FileExists(const QString& name) {
    if (name.isEmpty()) return false;
    // Either separator may end the folder part. In "sounds/rain*.wav" the cut is 6, the folder
    // "sounds/" and the pattern "rain*.wav"; with no separator the cut is -1, the whole name is
    // the pattern and the folder is the current one.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString pattern = name.mid(cut + 1);
    // A name without wildcards needs no folder listing. Visibility is judged on the resolved path,
    // whose last part is the name the file really has.
    if (!pattern.isEmpty() && !pattern.contains(u'*') && !pattern.contains(u'?'))
        return ovalis::FileExists(name) && isVisibleName(lastPathComponent(resolvePath(name)));
    // Read by the disk's bytes: a folder or file named in Latin-1 is matched as it shows.
    const QString folder = cut < 0 ? QStringLiteral(".") : resolvePath(name.left(cut + 1));
    DIR* dir = ::opendir(fileNameBytes(folder).constData());
    if (!dir) return false;
    const QRegularExpression match = wildcardPattern(pattern.isEmpty() ? QStringLiteral("*") : pattern);
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QString entryName = fileNameText(entry->d_name);
        struct stat info {};
        // The cheap name tests come first, so the disk is asked just about entries that match. The
        // look-up uses the entry's raw bytes, not the converted text, so a name that does not
        // convert back unchanged is still found. Flag 0 follows links: a link to a plain file
        // counts, a folder or a dangling link does not.
        if (isVisibleName(entryName) && match.match(shownName(entryName)).hasMatch() &&
            ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            // One match settles the answer; leaving by break rather than return lets the folder be
            // closed below.
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool SoundPage::FileExists(const ReachedPath& reached) {
    const QByteArray name = reached.lastName();
    // A pattern names no one file: its folder's files are matched against it by name.
    if (name.isEmpty() || name.contains('*') || name.contains('?')) return FileExists(reached.spelled());
    // A null result means there is nothing to judge and counts as no file.
    const struct stat* there = reached.looked();
    return there && S_ISREG(there->st_mode) && !name.startsWith('.');
}

int SoundPage::loadSoundFile(const QString& file) {
    return program().sound().Sample_Load(FSOUND_FREE, fileNameBytes(file).toStdString(), FSOUND_NORMAL, 0, 0);
}

std::vector<SoundPage::StoredSound> SoundPage::lookUpStoredSounds(
    const std::vector<QString>& stored, std::function<void(int index, const StoredSound& sound)> late) {
    // Taking a new number makes the answers still due for earlier records stale, even if this
    // record has no paths to look up.
    const std::uint64_t lookUp = ++m_lookUps;
    const auto taken = [](const FoundFile& found) {
        return StoredSound{found.exists ? SoundState::Found : SoundState::Missing, found.path};
    };
    FileLookups& lookups = program().lookups();
    // `pending` runs parallel to `stored`, with null where a path is empty, so that an index still
    // names its slot. `asked` holds just the real look-ups, for the common wait.
    std::vector<std::shared_ptr<FileLookups::Pending>> pending(stored.size());
    std::vector<std::shared_ptr<FileLookups::Pending>> asked;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].isEmpty()) continue;
        const bool folder = stored[i].endsWith(u'/') || stored[i].endsWith(u'\\');
        pending[i] = program().lookUpStoredPath(stored[i], [folder](const ReachedPath& reached) {
            // A folder names no one file: its files are asked for.
            return folder ? SoundPage::FileExists(reached.spelled() + u'/') : SoundPage::FileExists(reached);
        });
        asked.push_back(pending[i]);
    }
    // One wait covers the whole list, so several silent paths do not each add their own delay.
    lookups.wait(asked);
    std::vector<StoredSound> sounds(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // An empty path keeps the default state Unset, which takeStoredSound tells apart from
        // Missing: its caption stays as it is.
        if (!pending[i]) continue;
        if (pending[i]->answered()) {
            sounds[i] = taken(pending[i]->found());
            continue;
        }
        sounds[i].state = SoundState::NotYetKnown;
        // The callback can outlive both the page and the record. The QPointer turns null once the
        // page is destroyed, and the number must still be the current one: if look-up 4 is waiting
        // when another record starts look-up 5, an answer for 4 is dropped instead of landing in a
        // slot of the new record.
        lookups.whenAnswered(pending[i], [page = QPointer<SoundPage>(this), lookUp, index = int(i), late, taken](
                                             const FoundFile& found) {
            if (page && page->m_lookUps == lookUp) late(index, taken(found));
        });
    }
    return sounds;
}

QString SoundPage::chooseSoundFile(CommonDialog& dialog, const QString& folder, const QString& cannotOpen) {
    dialog.InitDir = program().path(folder);
    dialog.Filter =
        QStringLiteral("All Supported Samples (*.wav, *.mp3, *.ogg, *.wma)|*.wav;*.ogg;*.mp3;*.wma");
    // A cancel leaves the name empty.
    dialog.ShowOpen();
    const QString file = dialog.FileName;
    if (file.isEmpty()) return {};
    // Looked at on the pool for a moment: a file on a share that stopped answering is taken as chosen, and
    // its sound, loaded off the window's thread too, plays once the share answers.
    FileLookups& lookups = program().lookups();
    const auto found = lookups.start(file, [file](const ReachedPath& reached) {
        return FoundFile{file, FileExists(reached)};
    });
    lookups.wait({found});
    // Just a definite "not there" turns the choice down, and does so without a message; no answer
    // yet lets the file through.
    if (found->answered() && !found->found().exists) return {};
    if (file.contains(u'\n') || file.contains(u'\r')) {
        program().MsgBox(cannotOpen, vbOKOnly);
        return {};
    }
    return file;
}

SoundPage::SoundPage(Program& program, Group group, const QString& title) : Form(program), m_group(group) {
    setCaption(title);
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(frmmain::kWidthTwips), twipsToPixels(frmmain::kHeightTwips));
    setForwardKeyDowns(true);
    setDesktopCloseHides(true);

    Picture1.setParent(this);
    Picture1.setGeometry(twipsRect(120, 80, 10770, 8175));
    for (PictureButton* unused : {&xpbs23, &xpb, &xpbs15}) {
        unused->setParent(&Picture1);
        unused->hide();
    }
    // The filter passes presses and moves on the picture box to the same Form_ handlers that serve
    // the bare page.
    Picture1.installEventFilter(this);
    // Every pointer move counts, with or without a button held.
    Picture1.setMouseTracking(true);
    setMouseTracking(true);

    pageTitle.setParent(&Picture1);
    pageTitle.setCaption(title);
    pageTitle.setAlignment(Qt::AlignCenter);
    QFont font = pageTitle.font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    pageTitle.setFont(font);
    pageTitle.setGeometry(0, 0, Picture1.width(), Picture1.height());
    // The title spans the whole picture box, so the pointer has to pass through it to what lies
    // beneath.
    pageTitle.setAttribute(Qt::WA_TransparentForMouseEvents);

    // The copies stay out of sight until the page places them.
    for (ucSlider* mirror : {&maxvol, &ucSlider20, &ucSlider41, &ucSlider19, &hscroll51, &ucSlider40}) {
        mirror->setParent(&Picture1);
        mirror->hide();
    }
    maxvol.setMin(1);
    ucSlider20.setMin(1);
    ucSlider41.setMin(1);
    ucSlider19.setMin(1);
    ucSlider40.setMax(5000);
    ucSlider40.setValue(2500);
    // The handlers are attached after the ranges and the starting value, so none of the settings
    // above is written back to the main window's sliders.
    maxvol.onChange = [this] { maxvol_Change(); };
    ucSlider20.onChange = [this] { ucSlider20_Change(); };
    ucSlider41.onChange = [this] { ucSlider41_Change(); };
    ucSlider19.onChange = [this] { ucSlider19_Change(); };
    hscroll51.onChange = [this] { hscroll51_Change(); };
    ucSlider40.onChange = [this] { ucSlider40_Change(); };

    // Until the page's own navigation bar is there, the way back to the main
    // window stands in the corner.
    chameleonButton17.setParent(&Picture1);
    chameleonButton17.setCaption(QStringLiteral("Main"));
    chameleonButton17.setGeometry(twipsRect(9600, 7680, 1035, 375));
    chameleonButton17.onClick = [this] { chameleonButton17_Click(); };
}

frmmain& SoundPage::main() {
    return forms(program()).frmmain();
}

// The master is read from the main window and not from the copy ucSlider20, so a change of the
// copy must be written there before volumes are worked out again.
int SoundPage::slotVolumeOf(const ucSlider& slot) {
    return slotVolume(slot.value(), maxvol.value(), main().ucSlider3.value());
}

void SoundPage::place(QWidget& control, double left, double top, double width, double height) {
    placeOn(control, Picture1, left, top, width, height);
}

void SoundPage::placeTabs(std::initializer_list<Tab> tabs, bool smallerFace) {
    int i = 0;
    for (const Tab& tab : tabs) {
        // Tabs are 615 wide at steps of 600, so neighbours overlap by 15 twips. Five of them end
        // at 240 + 2400 + 615 = 3255, short of the mirror row that starts at 3480.
        place(tab.button, 240 + 600 * i++, 240, 615, 495);
        tab.button.setCaption(QString::fromLatin1(tab.caption));
        if (!smallerFace) continue;
        QFont font = tab.button.font();
        // The size is scaled from the button's present font, so placing the same tabs twice would
        // shrink them twice.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        tab.button.setFont(font);
    }
}

void SoundPage::placeMirrors(const std::array<Label*, 6>& captions, Shape& band) {
    // The page's own group has maxvol; of the two other groups the first in
    // the main window's order (background, random, Bwaves) has ucSlider41,
    // the second ucSlider19.
    ucSlider* const others[2] = {&ucSlider41, &ucSlider19};
    // The index is the Group value, so this relies on Background, Random, Bwaves being 0, 1, 2. On
    // a Random page it gives ucSlider41, maxvol, ucSlider19; on the Bwaves page ucSlider41,
    // ucSlider19, maxvol. ucSlider41_Change and ucSlider19_Change make the same assignment and
    // must change together with it.
    ucSlider* groups[3];
    for (int g = 0, next = 0; g < 3; ++g)
        groups[g] = g == int(m_group) ? &maxvol : others[next++];
    // The order here must match `texts` and the callers' `captions`, since one index picks from
    // all three.
    const std::array<ucSlider*, 6> sliders = {&ucSlider40, &hscroll51, groups[0],
                                              groups[1],   groups[2],  &ucSlider20};
    const char* const texts[6] = {"MP3", "CD", "Background", "Random", "Bwaves", "Master"};
    for (std::size_t i = 0; i < 6; ++i) {
        const double left = 3480 + 1200 * double(i);
        place(*captions[i], left, 240, 1080, 225);
        captions[i]->setCaption(QString::fromLatin1(texts[i]));
        captions[i]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        place(*sliders[i], left, 480, 1080, 285);
    }
    place(band, 0, 900, 10770, 45);
    band.setBackStyle(1);
    band.setBorderWidth(0);
}

void SoundPage::colourSliders(const std::vector<ucSlider*>& sliders, const Role& role) {
    // If `role` throws, sliders already done keep their new colours and the rest keep the old
    // ones.
    for (ucSlider* s : sliders) {
        s->setBackcolor(role(8));
        s->setHighlightcolor(role(14));
        s->setHighlightcolorend(role(15));
    }
}

void SoundPage::colourButtons(const std::vector<chameleonButton*>& buttons, const Role& role) {
    for (chameleonButton* b : buttons) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
}

std::vector<ucSlider*> SoundPage::mirrorSliders() {
    return {&maxvol, &ucSlider19, &ucSlider20, &ucSlider40, &ucSlider41, &hscroll51};
}

bool SoundPage::saidOutOfFiles(const std::exception& failure, const QString& what) {
    const auto* error = dynamic_cast<const Error*>(&failure);
    // Any other failure returns false with nothing shown, leaving the caller to report it in its
    // own words.
    if (!error || error->code() != ErrorCode::TooManyFiles) return false;
    program().MsgBox(becauseOutOfFiles(what + QStringLiteral(" could not be loaded")) +
                         QStringLiteral(" They have not been moved or deleted, and nothing has been changed. "
                                        "Please load the scenario again later, or restart the program."),
                     vbInformation);
    return true;
}

void SoundPage::loadConfiguration(CommonDialog& dialog, const QString& folder, const QString& filter) {
    // The name is cleared first so that one left from an earlier use of the dialog is not offered
    // again; saveConfiguration keeps it on purpose when no `name` is given.
    dialog.FileName.clear();
    dialog.InitDir = program().path(folder);
    dialog.Filter = filter;
    dialog.ShowOpen();
    if (!dialog.FileName.isEmpty() && dialog.FileReachable()) doload(dialog.FileName);
}

void SoundPage::saveConfiguration(CommonDialog& dialog, const QString& folder, const QString& filter,
                                  const std::optional<QString>& name) {
    dialog.InitDir = program().path(folder);
    if (name) dialog.FileName = *name;
    dialog.Filter = filter;
    dialog.ShowSave();
    if (!dialog.FileName.isEmpty() && dialog.FileReachable()) dosave(dialog.FileName);
}

bool SoundPage::dragOptionOn() {
    return forms(program()).FRMOPTIONS().Check3.Value() == 1;
}

void SoundPage::maxvol_Change() {
    // groupVolumeChanged runs once, either here or at the end. slotVolumeOf reads maxvol itself,
    // so the group level it uses is the new one in both orders.
    if (m_groupAppliesFirst) groupVolumeChanged();
    frmmain& m = main();
    switch (m_group) {
    case Group::Background:
        m.ucSlider2.setValue(maxvol.value());
        break;
    case Group::Random:
        m.ucSlider1.setValue(maxvol.value());
        break;
    case Group::Bwaves:
        m.ucSlider5.setValue(maxvol.value());
        break;
    }
    if (!m_groupAppliesFirst) groupVolumeChanged();
}

void SoundPage::ucSlider20_Change() {
    // The main window's master has to be set first, because slotVolumeOf reads it there when
    // masterVolumeChanged re-applies the slots.
    main().ucSlider3.setValue(ucSlider20.value());
    masterVolumeChanged();
}

void SoundPage::ucSlider41_Change() {
    frmmain& m = main();
    // ucSlider41 is the first group that is not the page's own: Random on a Background page,
    // Background on the other two.
    if (m_group == Group::Background)
        m.ucSlider1.setValue(ucSlider41.value());
    else
        m.ucSlider2.setValue(ucSlider41.value());
}

void SoundPage::ucSlider19_Change() {
    frmmain& m = main();
    // ucSlider19 is the second group that is not the page's own: Random on the Bwaves page, Bwaves
    // on the other two.
    if (m_group == Group::Bwaves)
        m.ucSlider1.setValue(ucSlider19.value());
    else
        m.ucSlider5.setValue(ucSlider19.value());
}

void SoundPage::hscroll51_Change() {
    main().ucSlider4.setValue(hscroll51.value());
}

void SoundPage::ucSlider40_Change() {
    main().hscroll2.setValue(ucSlider40.value());
}

void SoundPage::chameleonButton17_Click() {
    // The main window is shown before the page hides, so there is no moment with neither of them
    // on the screen.
    returnTo(main());
    Hide();
}

void SoundPage::returnTo(Form& home) {
    // The move comes before Show, so the window appears where the page stands instead of jumping
    // there.
    if (m_returnCopiesPosition) home.Move(Left(), Top());
    home.Show();
}

// The page follows the pointer's travel on the screen since the press (see
// frmmain::Form_MouseDown for why not its position within the page).
void SoundPage::Form_MouseDown(const MouseArgs& args) {
    m_drag.press(pointerOnScreen(args));
}

void SoundPage::Form_MouseMove(const MouseArgs& args) {
    unsetCursor();
    // The option is read on each move, so a change of it takes effect without reopening the page.
    // Button must equal 1 exactly; other values do not drag.
    if (dragOptionOn() && args.Button == 1) m_drag.move(pointerOnScreen(args));
    // This runs after the drag step, so the main window takes the page's new position, and on
    // moves without a drag as well.
    main().Move(Left(), Top());
}

QPoint SoundPage::pointerOnScreen(const MouseArgs& args) const {
    if (m_eventOnScreen) return *m_eventOnScreen;
    // Used when a Form_ handler is called outside a real event: the twips of `args` are turned
    // into pixels and then from page to screen coordinates.
    return mapToGlobal(QPoint(qRound(args.X / kTwipsPerPixel), qRound(args.Y / kTwipsPerPixel)));
}

void SoundPage::Form_Activate() {}

void SoundPage::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)KeyCode;
    (void)Shift;
}

void SoundPage::mousePressEvent(QMouseEvent* event) {
    m_eventOnScreen = event->globalPosition().toPoint();
    Form_MouseDown(mouseArgs(event));
    // Cleared at once, so that a later direct call of the handler does not use this event's
    // position.
    m_eventOnScreen.reset();
}

void SoundPage::mouseMoveEvent(QMouseEvent* event) {
    m_eventOnScreen = event->globalPosition().toPoint();
    Form_MouseMove(mouseArgs(event));
    m_eventOnScreen.reset();
}

bool SoundPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Picture1 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position in `mouse` is relative to Picture1, not to the page; the screen position
        // kept here spares the handlers that difference.
        m_eventOnScreen = mouse->globalPosition().toPoint();
        if (event->type() == QEvent::MouseButtonPress)
            Form_MouseDown(mouseArgs(mouse));
        else
            Form_MouseMove(mouseArgs(mouse));
        m_eventOnScreen.reset();
    }
    // The event still goes to the base filter, whose answer decides whether Picture1 gets it too.
    return Form::eventFilter(watched, event);
}

} // namespace ovalis
