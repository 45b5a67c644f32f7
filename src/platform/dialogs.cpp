/*
 * Shows modal message, input and file boxes and turns what the user did into result codes, text or
 * paths. A box is owned by a HeldBox and shown through QtDialogs::run, which keeps it in m_up
 * while its nested event loop turns; callers test the holder again before reading the box, since
 * the owner may have destroyed it meanwhile. closeEveryBox rejects the boxes in m_up and sets
 * m_closing, after which new requests get their cancel answer unshown until showBoxesAgain.
 * CommonDialog copies its fields into a request and takes the path and filter index back.
 */
#include "platform/dialogs.h"

#include "platform/disk/filelookups.h"
#include "platform/filebox.h"
#include "platform/program.h"
#include "platform/settings.h"
#include "platform/startupprobe.h"
#include "platform/textcodec.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace ovalis {

namespace {

// A box made on the heap, as Qt's own static dialogs are, and deleted on
// leaving: a box belongs to its owner window, and one that went with it
// while up is not freed a second time.
template <class Box> class HeldBox {
public:
    template <class... Args> explicit HeldBox(Args&&... args) : m_box(new Box(std::forward<Args>(args)...)) {}
    ~HeldBox() { delete m_box.data(); }
    HeldBox(const HeldBox&) = delete;
    HeldBox& operator=(const HeldBox&) = delete;
    Box* get() const { return m_box.data(); }
    Box* operator->() const { return m_box.data(); }
    // False once the box has gone with its owner.
    explicit operator bool() const { return !m_box.isNull(); }

private:
    QPointer<Box> m_box;
};

// A message box that keeps within its screen's free area: a text too tall
// for it (a long list of files on a small screen) scrolls inside the box,
// whose buttons stay on the screen.
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event); // the box takes its size here
        fitOnScreen();
    }

private:
    void fitOnScreen();
};

// Moves the text label into a scroll area when box and frame are taller than the free area. With
// 700 pixels free, a box of 900 and a frame of 30, over is 230: a label of 800 is shown 570 high,
// the box shrinks to 670, and with its frame it fills the 700 exactly.
void FittingMessageBox::fitOnScreen() {
    const QRect free = screen()->availableGeometry();
    // Until the window manager has framed the box its frame is not known:
    // room for a title bar and borders is kept all the same.
    const int frame =
        std::max(frameGeometry().height() - height(),
                 style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) +
                     2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this));
    const int over = height() + frame - free.height();
    if (over <= 0) return;
    // QMessageBox offers no access to its text label, so it is recognised by its text; without a
    // match the box stays as it is.
    QLabel* label = nullptr;
    for (QLabel* candidate : findChildren<QLabel*>())
        if (candidate->text() == text()) label = candidate;
    if (!label || !layout()) return;
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Measured before the move, because the scroll area resizes the label once it holds it.
    const QSize text = label->size();
    // The layout hands back the place the label had, which is ours to free.
    QLayoutItem* place = layout()->replaceWidget(label, scroll);
    // A null place means the layout does not hold the label; the unused scroll area would
    // otherwise stay behind as a child of the box.
    if (!place) {
        delete scroll;
        return;
    }
    // The layout item does not own its widget, so the label survives this and can go into the
    // scroll area.
    delete place;
    scroll->setWidget(label);
    // A few lines are shown however small the screen.
    const int shown = std::max(text.height() - over, 3 * fontMetrics().lineSpacing());
    // The box is widened by the scroll bar's width, so the text keeps its own width and its line
    // breaks; that is why no horizontal bar is needed.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    scroll->setFixedSize(text.width() + bar, shown);
    // Taken while height() is still the old one, so that the shorter box can be put around the
    // same centre.
    const int centre = y() + (height() + frame) / 2;
    setFixedSize(width() + bar, height() - (text.height() - shown));
    // std::clamp needs its upper bound to be no less than its lower one. The inner max ensures
    // that for a box larger than the screen, which then sits at the top edge. The + 1 is there
    // because QRect's bottom() and right() name the last pixel inside.
    const int top = std::clamp(centre - (height() + frame) / 2, free.top(),
                               std::max(free.top(), free.bottom() + 1 - height() - frame));
    move(std::clamp(x(), free.left(), std::max(free.left(), free.right() + 1 - frameGeometry().width())),
         top);
}

// May still return null when no window of the program is active; the box then has no owner.
QWidget* ownerOr(QWidget* owner) {
    return owner ? owner : QApplication::activeWindow();
}

// Turns "*.snl" into "*.[sS][nN][lL]", so that a case-sensitive match also finds TUNE.SNL. Digits,
// dots and wildcards have no case and pass unchanged.
QString caseInsensitivePattern(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + QString(c.toLower()) + QString(c.toUpper()) + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

// The low three bits of style choose the set of buttons. The result stands for a box that ended
// without a choice: Cancel where there is one, No for Yes/No, Abort for Abort/Retry/Ignore,
// otherwise OK.
int msgBoxCloseResult(int style) {
    switch (style & 0x7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

// Zero asks for no time limit, though timedMsgBox still passes it through probedBoxLimit.
int QtDialogs::msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) {
    return timedMsgBox(owner, prompt, style, title, std::chrono::milliseconds::zero());
}

// Unpacks style into buttons (bits 0 to 2), icon (bits 4 to 6) and default button (bits 8 and 9).
// A timeout, closeEveryBox or the loss of the owner gives the same result as closing the box by
// hand.
int QtDialogs::timedMsgBox(QWidget* owner, const QString& prompt, int style, const QString& title,
                           std::chrono::milliseconds timeout) {
    const int onClose = msgBoxCloseResult(style);
    if (m_closing) return onClose;
    const HeldBox<FittingMessageBox> box(ownerOr(owner));
    box->setWindowTitle(title);
    box->setText(prompt);
    switch (style & 0x70) {
    case vbCritical:
        box->setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box->setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    struct ButtonSpec {
        QMessageBox::StandardButton button;
        int result;
    };
    // The order of each list matters: the default button is picked by its position here.
    std::vector<ButtonSpec> buttons;
    switch (style & 0x7) {
    case vbOKCancel:
        buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbAbortRetryIgnore:
        buttons = {
            {QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        break;
    case vbRetryCancel:
        buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
        break;
    default:
        buttons = {{QMessageBox::Ok, vbOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons)
        all |= b.button;
    box->setStandardButtons(all);
    // Limited to the last button: style 0x200 asks for the third, index 2, which in a Yes/No box
    // becomes index 1, No.
    const std::size_t defaultIndex = std::min<std::size_t>((style >> 8) & 0x3, buttons.size() - 1);
    box->setDefaultButton(buttons[defaultIndex].button);
    // Esc and the title bar's close then act as the button whose result is onClose.
    for (const auto& b : buttons) {
        if (b.result == onClose) box->setEscapeButton(b.button);
    }
    bool timedOut = false;
    timeout = probedBoxLimit(timeout);
    // The box is the timer's context object, so the timer dies with it and cannot write to
    // timedOut after this call has returned.
    if (timeout > std::chrono::milliseconds::zero())
        QTimer::singleShot(timeout, box.get(), [&timedOut, shown = box.get()] {
            timedOut = true;
            shown->done(0);
        });
    run(box.get());
    // Must come before any use of the box, which may have been destroyed with its owner while
    // run() was waiting.
    if (!box) return onClose;
    const auto clicked = box->standardButton(box->clickedButton());
    if (timedOut || m_closing) return onClose;
    for (const auto& b : buttons) {
        if (b.button == clicked) return b.result;
    }
    return onClose;
}

// Runs the dialog's own event loop, in which anything can happen, including the dialog's
// destruction or the opening of further boxes. The guard tells whether it survived; a dialog that
// is gone, or that ended during closeEveryBox, counts as rejected even if it was accepted.
int QtDialogs::run(QDialog* dialog) {
    const QPointer<QDialog> guard(dialog);
    m_up.push_back(guard);
    const int result = dialog->exec();
    std::erase_if(m_up, [&](const QPointer<QDialog>& up) { return up.isNull() || up == guard; });
    return guard && !m_closing ? result : int(QDialog::Rejected);
}

void QtDialogs::closeEveryBox() {
    // Set before any box is rejected, so that code resuming after its box cannot put up another
    // one.
    m_closing = true;
    // The innermost first: each closed box's loop ends as control comes back to it.
    const std::vector<QPointer<QDialog>> up = m_up;
    // This walks a copy, since handlers run by reject() may change m_up. An entry is null if its
    // box was destroyed along with an earlier one.
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        if (*it) (*it)->reject();
}

void QtDialogs::showBoxesAgain() {
    m_closing = false;
}

// Cancelling, closing and losing the owner all return an empty string, which isEmpty() cannot tell
// from an empty text that was accepted.
QString QtDialogs::inputBox(QWidget* owner, const QString& prompt, const QString& title,
                            const QString& defaultText) {
    if (m_closing) return {};
    const HeldBox<QInputDialog> dialog(ownerOr(owner));
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(defaultText);
    if (run(dialog.get()) != QDialog::Accepted || !dialog) return {};
    return dialog->textValue();
}

// Turns "description|patterns" pairs into Qt's form: "Songs (*.snl)|*.snl" becomes "Songs
// (*.[sS][nN][lL])". A last description without patterns is dropped.
QStringList QtDialogs::qtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // "*.*" is widened to "*" because Qt would take it literally and hide names without a
            // dot.
            patterns << (t == u"*.*" ? QStringLiteral("*") : caseInsensitivePattern(t));
        }
        // Qt takes the patterns from the last parentheses; the description's
        // own "(*.snl)" is only shown text.
        const qsizetype paren = description.lastIndexOf(u'(');
        // A description that consists of nothing but its parentheses is kept, as cutting it would
        // leave no text.
        if (paren > 0 && description.endsWith(u')')) description = description.left(paren).trimmed();
        result << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

// Only the address of settings is kept, so the store must outlive its use by the file boxes.
void QtDialogs::serveProgram(const QString& programFolder, SettingsStore& settings, const QString& appName) {
    m_programFolder = programFolder;
    m_settings = &settings;
    m_appName = appName;
}

namespace {
const QString kBoxSection = QStringLiteral("File Box");
} // namespace

QSize QtDialogs::keptBoxSize() const {
    if (!m_settings) return {};
    // toInt() gives 0 for text that is no number, so a missing or spoilt entry ends as an invalid
    // size, meaning none is kept.
    const QSize size(m_settings->GetSetting(m_appName, kBoxSection, QStringLiteral("Width")).toInt(),
                     m_settings->GetSetting(m_appName, kBoxSection, QStringLiteral("Height")).toInt());
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

void QtDialogs::keepBoxSize(QSize size) {
    if (!m_settings) return;
    m_settings->SaveSetting(m_appName, kBoxSection, QStringLiteral("Width"), QString::number(size.width()));
    m_settings->SaveSetting(m_appName, kBoxSection, QStringLiteral("Height"), QString::number(size.height()));
}

// Without a choice the path is empty and the filter index is the one the request came with.
FileDialogResult QtDialogs::fileDialog(QWidget* owner, const FileDialogRequest& request) {
    if (m_closing) return {QString(), request.filterIndex};
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    // The remembered folder and name are shown as given: the box looks them up on the pool, never here.
    const HeldBox<FileBox> box(FileBox::Request{save ? FileBox::Mode::Save : FileBox::Mode::Open,
                                                request.dialogTitle, qtNameFilters(request.filter),
                                                request.filterIndex, request.initDir, request.fileName,
                                                m_programFolder, keptBoxSize()},
                               ownerOr(owner));
    const QSize opened = box->size();
    const int result = run(box.get());
    if (!box) return {QString(), request.filterIndex};
    // A size changed while the box was up is kept even when the box was cancelled; an unchanged
    // one is not written.
    if (box->size() != opened) keepBoxSize(box->size());
    if (result != QDialog::Accepted) return {QString(), request.filterIndex};
    return {box->chosen(), box->filterIndex() > 0 ? box->filterIndex() : request.filterIndex};
}

// Shares the kept size with fileDialog, and hands rootFolder to the box where fileDialog hands
// over initDir. An empty result means no folder was chosen.
QString QtDialogs::browseForFolder(QWidget* owner, const QString& title, const QString& rootFolder) {
    if (m_closing) return {};
    const HeldBox<FileBox> box(
        FileBox::Request{FileBox::Mode::Folder, title, {}, 1, rootFolder, {}, m_programFolder, keptBoxSize()},
        ownerOr(owner));
    const QSize opened = box->size();
    const int result = run(box.get());
    if (!box) return {};
    if (box->size() != opened) keepBoxSize(box->size());
    return result == QDialog::Accepted ? box->chosen() : QString();
}

// Adds the chosen filter's first extension to a name that has none of that filter's extensions.
// With "Songs|*.snl|All|*.*", "/a/tune" becomes "/a/tune.snl" under filter 1 and stays as it is
// under filter 2.
QString withFilterExtension(const QString& path, const QString& filter, int filterIndex) {
    const QStringList parts = filter.split(u'|');
    // Filters count from 1 and each takes two parts, so the patterns of filter 2 are at index 3.
    const qsizetype at = 2 * qsizetype(filterIndex) - 1;
    if (path.isEmpty() || filterIndex < 1 || at >= parts.size()) return path;
    QStringList extensions;
    for (const QString& part : parts[at].split(u';', Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        const QString extension = pattern.mid(2);
        // "*.*", "*" or a pattern that is no plain extension: any name stands as it is.
        if (!pattern.startsWith(QLatin1String("*.")) || extension.isEmpty() ||
            extension.contains(QRegularExpression(QStringLiteral("[*?\\[]"))))
            return path;
        extensions << extension;
    }
    if (extensions.isEmpty()) return path;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (const QString& extension : extensions)
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive)) return path;
    // A name that already ends in a dot gets no second one: "tune." becomes "tune.snl".
    return path + (path.endsWith(u'.') ? QString() : QStringLiteral(".")) + extensions.front();
}

// Asks whether the disk answers, not whether the file exists: a missing file still gives true.
// Only silence brings up the message and returns false.
bool CommonDialog::FileReachable() {
    FileLookups& lookups = m_program.lookups();
    // The lookup may outlast this call when the wait gives up, so it holds a copy of the name and
    // nothing of this object.
    const QString path = FileName;
    const auto found = lookups.start(path, [path](const QString& reached) {
        struct stat info {};
        return FoundFile{path, ::stat(fileNameBytes(reached).constData(), &info) == 0};
    });
    lookups.wait({found});
    if (found->answered()) return true;
    m_program.MsgBox(
        QStringLiteral("The disk that holds %1 does not answer.\r\nPlease try again once it is back.")
            .arg(QDir::toNativeSeparators(path)),
        vbExclamation, QString(), m_owner);
    return false;
}

void CommonDialog::show(FileDialogRequest::Kind kind) {
    FileDialogRequest request{kind, FileName, DialogTitle, Filter, InitDir, FilterIndex};
    const FileDialogResult result = m_program.dialogs().fileDialog(m_owner, request);
    // Updated before FileName, because the extension must come from the filter chosen in the box.
    // After a cancel the path is empty, withFilterExtension leaves it so, and FileName is cleared.
    FilterIndex = result.filterIndex;
    FileName = kind == FileDialogRequest::Kind::Save ? withFilterExtension(result.path, Filter, FilterIndex)
                                                     : result.path;
}

} // namespace ovalis
