// The main window's fourteen presets: assigning a saved scenario to one (the
// buttons flash until a preset is clicked), loading a preset's scenario, the
// preset display, and saving, loading and clearing preset lists.
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "platform/disk/pathwalk.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/records.h"

#include <optional>

namespace ovalis {

namespace {

// This text is both what an empty preset shows and how the code recognises one. It is compared by
// value and written into saved preset lists, so with a changed wording the empty presets of
// existing lists would count as assigned.
const QString kUnassigned = QStringLiteral("Currently Unassigned");
constexpr std::int64_t kWhite = 0xFFFFFF;
constexpr std::int64_t kRed = 0x0000FF; // red in the low byte
const QString kPresetFilter = QStringLiteral("Sonmira Ovalis Preset Files (*.pst)| *.pst");

} // namespace

// First half of an assignment: it only remembers the file and starts the flashing. cmdpreset_Click
// completes it with whichever preset is clicked next.
void frmmain::xpbs24_Click() {
    // Cleared so that an empty name after the dialog means nothing was chosen, rather than finding
    // the previous choice still there.
    CommonDialog1.FileName.clear();
    CommonDialog1.DialogTitle = QStringLiteral("Select the scenario file to be assigned to the preset");
    CommonDialog1.Filter = QStringLiteral("Sonmira Ovalis 6.0 Scenario Files (*.snl)| *.snl");
    CommonDialog1.InitDir = program().path(QStringLiteral("config/scenarios")) + u'/';
    CommonDialog1.ShowOpen();
    if (CommonDialog1.FileName.isEmpty()) return;
    PresetFileToAssign = CommonDialog1.FileName;
    // The timer only drives the colours; PresetFlashState is what cmdpreset_Click tests. The two
    // are set and ended together.
    Timerflash.setEnabled(true);
    PresetFlashState = QStringLiteral("flashing");
}

void frmmain::Timerflash_Timer() {
    const std::int64_t colour = PresetFlashPhase ? kRed : kWhite;
    for (chameleonButton& button : cmdpreset) {
        // Both colours are set, as in refreshpresets, so that the hover colour does not differ
        // from the rest of the flash.
        button.setBackColor(colour);
        button.setBackOver(colour);
    }
    PresetFlashPhase = !PresetFlashPhase;
}

// A click has two meanings: while an assignment is pending it stores the chosen scenario in this
// preset, otherwise it loads the scenario the preset names.
void frmmain::cmdpreset_Click(int Index) {
    if (Index < 0 || Index >= int(cmdpreset.size())) return;
    CarrierLabel& caption = Label300[std::size_t(Index)];
    if (PresetFlashState == QLatin1String("flashing")) {
        PresetFlashState = QStringLiteral("notflashing");
        // Stopped before refreshpresets below, which puts back the scheme's colours; a later tick
        // would paint over them.
        Timerflash.setEnabled(false);
        // The caption is the preset's only storage, and doload takes a scenario name, not a path.
        caption.setCaption(GetBaseName(PresetFileToAssign));
        refreshpresets();
        return;
    }
    if (caption.Caption() != kUnassigned) doload(caption.Caption());
}

// Button colours are derived from the captions and do not follow them by themselves, so this has
// to run after captions change: scheme colour 11 for an assigned preset, 5 for an unassigned one.
void frmmain::refreshpresets() {
    const ProgramValues& v = values(program());
    for (std::size_t i = 0; i < cmdpreset.size(); ++i) {
        const std::int64_t colour = v.schemeColour(Label300[i].Caption() != kUnassigned ? 11 : 5);
        cmdpreset[i].setBackOver(colour);
        cmdpreset[i].setBackColor(colour);
    }
}

void frmmain::cmdpreset_MouseMove(int Index) {
    const QString caption = Label300[std::size_t(Index)].Caption();
    LCD5.write(caption.isEmpty() ? QStringLiteral("Unassigned") : caption, 3);
}

void frmmain::cmdpreset_MouseOut() {
    LCD5.write(QStringLiteral("No preset selected"), 3);
}

// A list that cannot be written is reported: a silent failure would leave
// the user believing the presets were kept.
void frmmain::chameleonButton14_Click() {
    CommonDialog2.DialogTitle = QStringLiteral("Save Preset List");
    CommonDialog2.Filter = kPresetFilter;
    CommonDialog2.InitDir = program().path(QStringLiteral("config/presets"));
    CommonDialog2.ShowSave();
    const QString path = CommonDialog2.FileName;
    if (path.isEmpty() || !CommonDialog2.FileReachable()) return;
    // One record holds the captions in button order, the unassigned ones included; readPresetList
    // relies on that order and count.
    RecordWriter w;
    for (const CarrierLabel& caption : Label300)
        w.text(caption.Caption());
    w.endRecord();
    try {
        // Thrown inside the try so that a refused name reaches the user through the same report as
        // a failed write.
        if (!isSafeFileName(lastPathComponent(path)))
            throw Error(ErrorCode::PathAccess,
                        QStringLiteral("Could not write %1: a file name cannot be \".\" or \"..\" nor hold a "
                                       "control character")
                            .arg(path));
        w.save(path);
    } catch (const Error& error) {
        // Why, as the system gave it: a read-only folder, a full disk.
        reportSaveFailure(program(), path, error, QStringLiteral("The preset file could not be saved."));
    }
}

void frmmain::chameleonButton24_Click() {
    CommonDialog2.DialogTitle = QStringLiteral("Load Preset List");
    CommonDialog2.Filter = kPresetFilter;
    CommonDialog2.InitDir = program().path(QStringLiteral("config/presets"));
    CommonDialog2.ShowOpen();
    const QString path = CommonDialog2.FileName;
    if (path.isEmpty() || !CommonDialog2.FileReachable()) return;
    QStringList captions;
    // The captions are read in full first, so a list that cannot be read leaves the present
    // presets untouched.
    if (!readPresetList(path, captions)) {
        program().MsgBox(QStringLiteral("The preset file could not be opened."), vbInformation);
        return;
    }
    for (std::size_t i = 0; i < Label300.size(); ++i)
        Label300[i].setCaption(captions[qsizetype(i)]);
    refreshpresets();
}

// Fills `captions` only on success. It is also called from the lookup in takeShippedPresets, which
// has no window object, so it must not use members of the window.
bool frmmain::readPresetList(const QString& path, QStringList& captions) {
    QStringList read;
    try {
        // The field count comes from the type of Label300, so it follows the array's size; callers
        // index the result by preset.
        for (const RecordField& field :
             RecordReader::open(path).read(int(std::tuple_size_v<decltype(Label300)>)))
            read.append(field.toString());
    } catch (const Error&) {
        return false;
    }
    captions = read;
    return true;
}

void frmmain::takeShippedPresets() {
    const QString path = program().folder() + u'/' + QLatin1String(kShippedPresetList);
    // The lookup captures the path by value and hands back captions; labels are touched only in
    // `take`, outside it.
    const auto pending = m_shippedPresets.startAt(PathWalk(path, PathWalk::Names::AnyCase),
                                                  [path](const ReachedPath&) -> std::optional<QStringList> {
                                                      QStringList captions;
                                                      if (!readPresetList(resolvePath(path), captions))
                                                          return {};
                                                      return captions;
                                                  });
    const auto take = [this](const std::optional<QStringList>& captions) {
        // No value means the list could not be read, and the captions stay as they are.
        if (!captions) return;
        for (std::size_t i = 0; i < Label300.size(); ++i)
            Label300[i].setCaption((*captions)[qsizetype(i)]);
    };
    // An answer within the short wait is applied at once. Only captions change on this path; the
    // buttons keep their colours until refreshpresets runs.
    if (m_shippedPresets.waitAMoment({pending})) {
        take(pending->found());
        return;
    }
    m_shippedPresets.whenAnswered(pending, [this, take](const std::optional<QStringList>& captions) {
        // A single assigned preset is enough to drop the whole late list: with preset 3 set and
        // the others empty, nothing is filled in.
        for (const CarrierLabel& caption : Label300)
            if (caption.Caption() != kUnassigned) return; // the user's own choice meanwhile
        take(captions);
        refreshpresets();
    });
}

void frmmain::chameleonButton7_Click() {
    // Any answer but Yes leaves the presets alone. Clearing changes the captions only, not a
    // preset list saved on disk.
    if (program().MsgBox(QStringLiteral("This will clear all presets. Continue?"), vbYesNo) != vbYes) return;
    for (CarrierLabel& caption : Label300)
        caption.setCaption(kUnassigned);
    refreshpresets();
}

} // namespace ovalis
