// The main window's scenarios: loading a scenario by name (and every command
// that asks for one), the scenario list and the tray's scenario items, and
// Save As, Save and Delete of a scenario's files.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/scenariofiles.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "media/Form1.h"
#include "media/folderselect.h"
#include "media/form999.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fileset.h"
#include "platform/laterboxes.h"
#include "platform/paths.h"
#include "platform/records.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ovalis {

namespace {

const QString kAuto = QStringLiteral("Auto");

} // namespace

void frmmain::wireScenarioControls() {
    chameleonButton9.onClick = [this] { chameleonButton9_Click(); };
    chameleonButton4.onClick = [this] { chameleonButton4_Click(); };
    combobox1.onDblClick = [this] { doload(combobox1.Text()); };
    chameleonButton3.onClick = [this] { chameleonButton3_Click(); };
    chameleonButton15.onClick = [this] { chameleonButton15_Click(); };
    chameleonButton10.onClick = [this] { chameleonButton10_Click(); };
    xpbs24.onClick = [this] { xpbs24_Click(); };
    Timerflash.onTimer = [this] { Timerflash_Timer(); };
    chameleonButton14.onClick = [this] { chameleonButton14_Click(); };
    chameleonButton24.onClick = [this] { chameleonButton24_Click(); };
    chameleonButton7.onClick = [this] { chameleonButton7_Click(); };
}

ScenarioFiles frmmain::scenarioFiles() {
    return ScenarioFiles(program().path(QStringLiteral("config/scenarios")));
}

// A scenario whose files were being put in place is completed; the
// temporary files of every other save cut short are removed, in the folders
// the programs save in (a companion running now keeps the one it writes).
// Only those: a folder the user fills with files of their own (alarm sounds,
// sound banks, pictures) is never swept, whatever its files are called.
void frmmain::finishInterruptedSaves() {
    static const char* const kSavedFolders[] = {
        "config/scenarios",
        "config/presets",
        "config/main/background bank one",
        "config/main/background bank two",
        "config/main/random bank 1",
        "config/main/random bank 2",
        "config/main/random bank 3",
        "config/main/random bank 4",
        "config/main/custom background",
        "config/main/custom random",
        "config/fx/EQ Presets",
        "config/fx/reverb presets",
        "config/scheduler/savedschedules",
        "config/scheduler/scenarioplaylists",
        "config/colors",
        "config/mp3playlists",
    };
    Program& p = program();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QString notice;
    finishInterruptedSetSave(scenarioFiles().folder(), &notice);
    if (!notice.isEmpty()) p.MsgBox(notice, vbExclamation);
    removeSaveLeftovers(p.folder(), start);
    for (const char* folder : kSavedFolders)
        removeSaveLeftovers(p.path(QString::fromLatin1(folder)), start);
    if (const auto* settings = dynamic_cast<const IniSettingsStore*>(&p.settings()))
        removeSaveLeftovers(settings->folder(), start);
}

bool frmmain::FileExists(const QString& path) const {
    return ovalis::FileExists(path);
}

// ---- Loading ---------------------------------------------------------------

// A load asked for while one runs (the scheduler's timer fires while a
// panel's message box is open, or while the load waits for a share) waits for
// it and runs after it: two loads woven into each other would leave the
// panels half one scenario, half the other. Only the last asked for waits:
// changes that fell due one after another while a share held the load are
// not made one after another once it answers. Each load keeps whether the
// scheduler asked for it.
void frmmain::doload(const QString& name) {
    const bool autoChange = values(program()).AutoChangeMark == kAuto;
    if (m_loading) {
        m_queuedLoad = QueuedLoad{name, autoChange};
        return;
    }
    runLoads({name, autoChange});
}

// Runs `load` and those asked for while it runs. A load left waiting for its
// files keeps the others waiting; they run once it ends (startLoad's answers).
void frmmain::runLoads(QueuedLoad load) {
    m_loading = true;
    for (;;) {
        if (!startLoad(load.name, load.autoChange)) return;
        std::optional<QueuedLoad> next = takeQueuedLoad();
        if (!next) break;
        load = std::move(*next);
    }
    m_loading = false;
}

std::optional<frmmain::QueuedLoad> frmmain::takeQueuedLoad() {
    std::optional<QueuedLoad> next = std::exchange(m_queuedLoad, std::nullopt);
    if (next) values(program()).AutoChangeMark = next->autoChange ? kAuto : QString();
    return next;
}

void frmmain::enableScenarioControls(bool enabled) {
    chameleonButton9.setEnabled(enabled);
    chameleonButton4.setEnabled(enabled);
    chameleonButton2.setEnabled(enabled);
    combobox1.setEnabled(enabled);
    for (chameleonButton& button : cmdpreset)
        button.setEnabled(enabled);
}

void frmmain::failLoad(bool autoChange) {
    chameleonButton9.setEnabled(true);
    chameleonButton4.setEnabled(true);
    chameleonButton2.setEnabled(true);
    combobox1.setEnabled(true);
    LCD1.write(autoChange ? QStringLiteral("Autoload error") : QStringLiteral("Load error"), 4);
    values(program()).AutoChangeMark.clear();
    for (chameleonButton& button : cmdpreset)
        button.setEnabled(true);
}

// The scenario's files are read off the window's thread: from a disk that
// answers they are there within the call and the load ends in it; a share
// that does not answer leaves the load waiting (false), the windows, the
// slideshow and the scheduler going on, until its files come or the wait is
// given up.
bool frmmain::startLoad(const QString& name, bool autoChange) {
    LCD1.write(QString(), 3);
    enableScenarioControls(false);
    // Names reach here from preset lists and the scheduler's files too: a
    // name that would lead out of the scenarios folder names no scenario.
    if (!name.isEmpty() && !isSafeFileName(name)) {
        values(program()).CurrentScenario = name;
        failLoad(autoChange);
        return true;
    }
    // Part 7 is the colour scheme as saved, which a load does not take; part
    // 9 is taken only with its option.
    std::vector<int> numbers{1, 2, 3, 4, 5, 6, 8, 10, 11, 12};
    if (forms(program()).FRMOPTIONS().Check1.Value() == 1) numbers.push_back(9);
    const auto ended = [this] {
        Timer1001.setEnabled(true); // held while the load waited
        if (std::optional<QueuedLoad> next = takeQueuedLoad())
            runLoads(std::move(*next));
        else
            m_loading = false;
    };
    // A load that waited ends from the event loop, and what it says (a
    // page's box, the give-up's) waits for the event loop as a timer's box
    // does: the load has ended before any box is up, so a change the
    // scheduler makes while one is up is made on its minute, not queued
    // behind the box.
    std::optional<ScenarioReads::Parts> parts = m_scenarioReads.read(
        scenarioFiles(), name, numbers,
        [this, name, autoChange, ended](const ScenarioReads::Parts& late) {
            const TimerSlot slot;
            applyLoad(name, autoChange, late);
            ended();
        },
        [this, name, autoChange, ended] {
            const TimerSlot slot;
            // The scenario in use stays the one shown: nothing of this one
            // was read, and a Save now must not write over its files.
            LCD1.write(values(program()).CurrentScenario, 3);
            failLoad(autoChange);
            program().MsgBox(
                QStringLiteral("The scenario \"%1\" was not loaded: the disk that holds its files "
                               "does not answer.\r\nPlease try again once it is back.")
                    .arg(name),
                vbExclamation);
            ended();
        });
    if (!parts) {
        // Said until the load ends, which the display's clearing would not wait for.
        Timer1001.setEnabled(false);
        LCD1.write(name, 3);
        LCD1.write(QStringLiteral("Loading..."), 4);
        return false;
    }
    applyLoad(name, autoChange, *parts);
    return true;
}

void frmmain::applyLoad(const QString& name, bool autoChange, const ScenarioReads::Parts& parts) {
    ProgramValues& v = values(program());
    LCD1.write(QString(), 3);
    v.CurrentScenario = name;
    try {
        // The pages read their parts by path, as they read any record; here
        // they take what was read for them off the window's thread.
        RecordFilesReadAhead readAhead;
        std::map<int, const ScenarioReads::Part*> byNumber;
        for (const ScenarioReads::Part& part : parts) {
            readAhead.add(part.path, part.read);
            byNumber[part.number] = &part;
        }
        const auto part = [&](int number) {
            const auto it = byNumber.find(number);
            return it == byNumber.end() ? QString() : it->second->path;
        };
        // Without parts 1 to 5 there is no scenario to load. One whose look
        // the disk failed (EIO, a share gone) is no missing part: the load
        // stops all the same, and says which file could not be read and why.
        const ScenarioReads::Part* unread = nullptr;
        for (int number = 1; number <= 5; ++number) {
            const ScenarioReads::Part& read = *byNumber.at(number);
            if (read.look == ScenarioReads::Part::Look::Missing) {
                failLoad(autoChange);
                return;
            }
            if (read.look == ScenarioReads::Part::Look::Failed && !unread) unread = &read;
        }
        if (unread) {
            failLoad(autoChange);
            program().MsgBox(QStringLiteral("The scenario \"%1\" was not loaded: %2")
                                 .arg(name, unread->read.failed->message()),
                             vbExclamation);
            return;
        }
        QString progress = QStringLiteral("Loading.");
        LCD1.write(progress, 4);
        LCD1.write(name, 3);
        Timer1001.setEnabled(true);

        loadmainsettings(name, part(6));

        Forms f(program());
        const auto advance = [&] {
            progress += u'.';
            LCD1.write(progress, 4);
        };
        const auto load = [&](SoundPage& page, int number) {
            page.doload(part(number));
            advance();
        };
        // The custom pages' copies of the main window's group volumes follow
        // "Change volumes on scenario load" like part 6 does.
        const bool volumes = f.FRMOPTIONS().Check20.Value() == 1;
        load(f.frmback(), 1);
        load(f.frmback2(), 8);
        f.frmbackcustom().doload(part(2), volumes);
        advance();
        f.frmcustom().doload(part(3), volumes);
        advance();
        load(f.frmrandommain(), 4);
        load(f.frmbackbw(), 5);
        if (byNumber.count(9)) {
            f.frmDemo().doload(part(9));
            f.frmDemo().chameleonButton4_Click();
        }
        load(f.frmrandommain2(), 10);
        load(f.frmrandommain3(), 11);
        load(f.frmrandommain4(), 12);

        enableScenarioControls(true);
        LCD1.write(name, 3);
        f.frmremote2().Label15.setCaption(QStringLiteral("Scn: ") + name);
        if (autoChange) LCD1.write(QStringLiteral("Scenario Autochanged"), 4);
        v.AutoChangeMark.clear();
        Timer1001.setEnabled(true);
    } catch (...) {
        failLoad(autoChange);
    }
}

void frmmain::loadmainsettings(const QString& name, const QString& path) {
    Program& p = program();
    Forms f(p);
    ProgramValues& v = values(p);
    resumeNext([&] { f.Frmsoundindent().chameleonButton3_Click(); });

    // Every field is read and converted before anything is applied, so a
    // damaged part 6 changes nothing.
    QList<RecordField> fields;
    qint32 random = 0, background = 0, cd = 0;
    qint16 mp3 = 0;
    try {
        fields = RecordReader::open(path).read(12);
        random = fields[0].toInt32();
        background = fields[1].toInt32();
        cd = fields[2].toInt32();
        mp3 = fields[3].toInt16();
    } catch (const Error&) {
        return;
    }
    const auto text = [&fields](int field) { return fields[field - 1].toString(); };

    try {
        if (f.FRMOPTIONS().Check20.Value() == 1) {
            ucSlider1.setValue(random);
            ucSlider2.setValue(background);
            ucSlider4.setValue(cd);
            hscroll2.setValue(mp3);
        }
        Text1.setText(text(5));
        Text3.setText(text(7));
        Text4.setText(text(8));
        // The note's line breaks are CR LF in the scenario file.
        Text7.setText(text(12).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        Label23.setCaption(text(9));
        Label24.setCaption(text(11));
        // The remote carries the video and panoramic names to the next save
        // (left unset, a loaded scenario saved again lost both).
        f.frmremote2().File1Selected = text(10);
        f.frmremote2().File2Selected = text(11);
        v.LastScenarioName = name;
        if (v.PanoramicActive) f.form999().LoadThePicture();
        const QString slideshow = p.path(QStringLiteral("VISUAL/SLIDESHOW/") + text(9));
        f.frmremote2().Dir1.setPath(slideshow);
        folderselect& chooser = f.folderselect();
        chooser.Dir1.setPath(slideshow);
        f.Form1().dochange();
    } catch (...) {
        // Whatever of part 6 could not be shown stays as it was; the
        // scenario's panels still load.
    }
}

// ---- Commands that load ----------------------------------------------------

void frmmain::chameleonButton4_Click() {
    doload(combobox1.Text());
}

void frmmain::chameleonButton9_Click() {
    randomScenario(true);
}

void frmmain::fg_Click() {
    randomScenario(false);
}

// One draw among the entries that may be chosen: every entry but the one
// selected now, and none with an empty name. (Drawing over the whole list
// and retrying until the result differs reseeded the generator from the
// clock each time, so it spun until the clock moved on, and forever with a
// single entry already selected.)
void frmmain::randomScenario(bool tellWhenEmpty) {
    const int selected = combobox1.ListIndex();
    std::vector<int> eligible;
    for (int position = 1; position <= combobox1.ListCount(); ++position)
        if (position != selected && !combobox1.List(position).isEmpty()) eligible.push_back(position);
    if (eligible.empty()) {
        if (tellWhenEmpty) program().MsgBox(QStringLiteral("There are no files in the list"), vbInformation);
        return;
    }
    program().Randomize();
    const auto drawn = std::size_t(double(program().Rnd()) * double(eligible.size()));
    combobox1.setListIndex(eligible[std::min(drawn, eligible.size() - 1)]);
    doload(combobox1.Text());
}

void frmmain::mnufilelist_click(int Index) {
    if (Index < 1 || Index > int(MNUFILELIST.size())) return;
    doload(MNUFILELIST[std::size_t(Index - 1)]->data().toString());
}

// ---- The list and the menu -------------------------------------------------

void frmmain::fillscenariolist(const QString& folder) {
    int unread = 0;
    for (const QString& name : ScenarioFiles(folder).names(&unread))
        combobox1.AddItem(name);
    // An empty list would say there are no scenarios: the user is told why none shows instead.
    if (isDescriptorShortage(unread))
        program().MsgBox(notListedOutOfFiles(QStringLiteral("The list of scenarios")), vbInformation);
}

void frmmain::buildscenariomenu() {
    File1.clear();
    for (const QString& name : scenarioFiles().names()) {
        File1.append(name + QStringLiteral(".snl"));
        QString caption = name;
        QAction* item = scen->addAction(caption.replace(u'&', QStringLiteral("&&")));
        item->setData(name);
        MNUFILELIST.push_back(item);
        const int index = int(MNUFILELIST.size());
        connect(item, &QAction::triggered, this, [this, index] { mnufilelist_click(index); });
    }
}

// ---- Save As, Save, Delete -------------------------------------------------

void frmmain::chameleonButton3_Click() {
    Program& p = program();
    ProgramValues& v = values(p);
    const ScenarioFiles files = scenarioFiles();

    // A name becomes file names in the scenarios folder: it must stay there,
    // and its part files must not be another scenario's.
    const auto refused = [&](const QString& name) {
        QString problem = ScenarioFiles::nameProblem(name);
        if (problem.isEmpty()) {
            const QList<ScenarioFiles::Shared> shared = files.sharedFiles(name);
            if (!shared.isEmpty())
                problem =
                    QStringLiteral("The scenario \"%1\" cannot be saved under this name: its file \"%2\" is "
                                   "also a file of the scenario \"%3\", which it would overwrite.\n\n"
                                   "Please save it under another name.")
                        .arg(name, shared.front().file, shared.front().owner);
        }
        if (!problem.isEmpty()) p.MsgBox(problem, vbInformation);
        return !problem.isEmpty();
    };

    if (!OverwriteFlag) {
        const QString typed = p.InputBox(QStringLiteral("Please type a name to identify this scenario"));
        if (typed.isEmpty()) {
            v.CurrentScenario.clear();
            return;
        }
        if (refused(typed)) return;
        v.CurrentScenario = typed;
        v.LastScenarioName = typed;
        if (FileExists(files.nameFile(typed)) &&
            p.MsgBox(QStringLiteral("A preset already exists with this name. Overwrite?"), vbYesNo) !=
                vbYes) {
            p.MsgBox(QStringLiteral("Not saved"), vbInformation);
            return;
        }
    } else {
        OverwriteFlag = false;
        if (refused(v.CurrentScenario)) return;
    }
    const QString name = v.CurrentScenario;
    Forms f(p);

    // The set is saved whole: every file is written under a temporary name
    // and all go in place together once all are written (the name file
    // last), so a scenario is never half one save and half another, and a
    // new one is not listed before it is complete. A save that fails leaves
    // the files as they were.
    const auto fail = [&](const QString& why) {
        p.MsgBox(QStringLiteral("The scenario \"%1\" could not be saved; its files were left as they were."
                                "\n\n%2")
                     .arg(name, why),
                 vbExclamation);
    };
    // The order the parts are written in; the name file is written first and
    // put in place last.
    const int order[] = {1, 8, 2, 3, 4, 5, 10, 11, 12, 9, 6, 7};
    std::optional<FileSetSave> set;
    std::map<int, QString> staged;
    QString nameFile;
    try {
        set.emplace(files.folder());
        for (int number : order)
            staged[number] = set->stage(lastPathComponent(files.partFile(name, number)));
        nameFile = set->stage(lastPathComponent(files.nameFile(name)));
        RecordWriter().text(name).endRecord().save(nameFile);
    } catch (const Error& error) {
        const QString notice = set ? set->notice() : QString();
        set.reset();
        if (!notice.isEmpty()) p.MsgBox(notice, vbExclamation);
        fail(error.message());
        return;
    }
    v.LastScenarioName = name;

    // The panels' saves report nothing: a part counts as saved once its file
    // has been written.
    QStringList notWritten;
    const auto save = [&](int number, const std::function<void(const QString&)>& dosave) {
        const QString& path = staged[number];
        resumeNext([&] { dosave(path); });
        if (!QFileInfo(path).isFile()) notWritten.append(lastPathComponent(files.partFile(name, number)));
    };
    const auto page = [&](int number, SoundPage& owner) {
        save(number, [&owner](const QString& path) { owner.dosave(path); });
    };
    page(1, f.frmback());
    page(8, f.frmback2());
    page(2, f.frmbackcustom());
    page(3, f.frmcustom());
    page(4, f.frmrandommain());
    page(5, f.frmbackbw());
    page(10, f.frmrandommain2());
    page(11, f.frmrandommain3());
    page(12, f.frmrandommain4());
    save(9, [&](const QString& path) { f.frmDemo().dosave(path); });
    save(6, [&](const QString& path) {
        frmremote2& remote = f.frmremote2();
        RecordWriter w;
        w.number(ucSlider1.value())
            .number(ucSlider2.value())
            .number(ucSlider4.value())
            .number(hscroll2.value());
        w.text(Text1.Text()).text(Text3.Text()).text(Text3.Text()).text(Text4.Text()).text(Label23.Caption());
        QString notes = Text7.Text();
        notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
        w.text(remote.File1Selected).text(remote.File2Selected).text(notes).endRecord();
        w.save(path);
    });
    save(7, [&](const QString& path) { f.frmDemo().dosave(path); });

    QString failure;
    bool pending = false;
    if (!notWritten.isEmpty()) {
        failure = QStringLiteral("These files could not be written:\n\n") + notWritten.join(u'\n');
    } else {
        try {
            set->commit();
        } catch (const Error& error) {
            failure = error.message();
            // Every file is written and the journal says what is left to
            // rename: the next start puts the rest in place.
            pending = set->committed();
        }
    }
    const QString notice = set->notice();
    set.reset();
    // An earlier save's journal set aside as this one began: said once the
    // folder is free again, not while a message holds it locked.
    if (!notice.isEmpty()) p.MsgBox(notice, vbExclamation);

    combobox1.Clear();
    fillscenariolist(v.MainFolderPath + QStringLiteral("config/scenarios"));

    if (pending) {
        p.MsgBox(QStringLiteral("The scenario \"%1\" could not be saved completely. It will be completed the "
                                "next time the program starts.\n\n%2")
                     .arg(name, failure),
                 vbExclamation);
        return;
    }
    if (!failure.isEmpty()) {
        fail(failure);
        return;
    }
    LCD1.write(name, 3);
    f.frmremote2().Label15.setCaption(QStringLiteral("Scn: ") + name);
}

void frmmain::chameleonButton15_Click() {
    Program& p = program();
    const QString current = values(p).CurrentScenario;
    if (current.isEmpty()) {
        p.MsgBox(QStringLiteral("There is no scenario currently selected. Please use the 'save as' option."),
                 vbInformation);
        return;
    }
    if (p.MsgBox(QStringLiteral("This will overwrite the scenario - ") + current +
                     QStringLiteral(". Continue?"),
                 vbYesNo) == vbYes) {
        OverwriteFlag = true;
        chameleonButton3_Click();
    } else {
        OverwriteFlag = false;
    }
}

// Delete goes through the whole set: a file already missing is passed, a
// file that is also another scenario's is kept, and whatever could not be
// removed is named to the user.
void frmmain::chameleonButton10_Click() {
    Program& p = program();
    const QString name = combobox1.Text();
    if (name.isEmpty()) {
        p.MsgBox(QStringLiteral("Please select the scenario you wish to delete from the list to the left."),
                 vbInformation);
        return;
    }
    if (p.MsgBox(QStringLiteral("This will delete the scenario - ") + name +
                     QStringLiteral(" .Do you wish to continue?"),
                 vbYesNo) != vbYes)
        return;

    const ScenarioFiles files = scenarioFiles();
    const QList<ScenarioFiles::Shared> shared = files.sharedFiles(name);
    QStringList kept, failed;
    for (const QString& file : ScenarioFiles::setFileNames(name)) {
        const auto other = std::find_if(shared.begin(), shared.end(), [&](const ScenarioFiles::Shared& s) {
            return s.file.compare(file, Qt::CaseInsensitive) == 0;
        });
        if (other != shared.end()) {
            kept.append(QStringLiteral("%1 (also a file of the scenario \"%2\")").arg(file, other->owner));
            continue;
        }
        const QString path = resolveIn(files.folder(), file);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) continue;
        if (!info.isFile() || !QFile::remove(path)) failed.append(file);
    }

    combobox1.Clear();
    fillscenariolist(values(p).MainFolderPath + QStringLiteral("config/scenarios"));

    QStringList report;
    if (!failed.isEmpty())
        report.append(QStringLiteral("These files could not be removed:\n") + failed.join(u'\n'));
    if (!kept.isEmpty()) report.append(QStringLiteral("These files were kept:\n") + kept.join(u'\n'));
    if (!report.isEmpty())
        p.MsgBox(QStringLiteral("The scenario \"%1\" was not deleted completely.\n\n%2")
                     .arg(name, report.join(QStringLiteral("\n\n"))),
                 vbExclamation);
}

} // namespace ovalis
