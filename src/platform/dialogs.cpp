#include "platform/dialogs.h"

#include "platform/paths.h"
#include "platform/program.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace ovalis {

namespace {

QWidget* ownerOr(QWidget* owner) {
    return owner ? owner : QApplication::activeWindow();
}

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

int QtDialogs::msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) {
    return timedMsgBox(owner, prompt, style, title, std::chrono::milliseconds::zero());
}

int QtDialogs::timedMsgBox(QWidget* owner, const QString& prompt, int style, const QString& title,
                           std::chrono::milliseconds timeout) {
    QMessageBox box(ownerOr(owner));
    box.setWindowTitle(title);
    box.setText(prompt);
    switch (style & 0x70) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct ButtonSpec {
        QMessageBox::StandardButton button;
        int result;
    };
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
    box.setStandardButtons(all);
    const std::size_t defaultIndex = std::min<std::size_t>((style >> 8) & 0x3, buttons.size() - 1);
    box.setDefaultButton(buttons[defaultIndex].button);
    const int onClose = msgBoxCloseResult(style);
    for (const auto& b : buttons) {
        if (b.result == onClose) box.setEscapeButton(b.button);
    }
    bool timedOut = false;
    if (timeout > std::chrono::milliseconds::zero())
        QTimer::singleShot(timeout, &box, [&] {
            timedOut = true;
            box.done(0);
        });
    box.exec();
    if (timedOut) return onClose;
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& b : buttons) {
        if (b.button == clicked) return b.result;
    }
    return onClose;
}

QString QtDialogs::inputBox(QWidget* owner, const QString& prompt, const QString& title,
                            const QString& defaultText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(ownerOr(owner), title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

QStringList QtDialogs::qtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == u"*.*" ? QStringLiteral("*") : caseInsensitivePattern(t));
        }
        // Qt takes the patterns from the last parentheses; the description's
        // own "(*.snl)" is only shown text.
        const qsizetype paren = description.lastIndexOf(u'(');
        if (paren > 0 && description.endsWith(u')')) description = description.left(paren).trimmed();
        result << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

FileDialogResult QtDialogs::fileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(ownerOr(owner));
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The original's dialogs asked nothing before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!request.dialogTitle.isEmpty()) dialog.setWindowTitle(request.dialogTitle);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    const QString initDir = resolvePath(request.initDir);
    if (!initDir.isEmpty() && FolderExists(initDir)) dialog.setDirectory(initDir);
    if (!request.fileName.isEmpty()) dialog.selectFile(resolvePath(request.fileName));
    if (dialog.exec() != QDialog::Accepted) return {QString(), request.filterIndex};
    const QStringList chosen = dialog.selectedFiles();
    const int filter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return {chosen.isEmpty() ? QString() : chosen.front(), filter > 0 ? filter : request.filterIndex};
}

QString QtDialogs::browseForFolder(QWidget* owner, const QString& title, const QString& rootFolder) {
    QFileDialog dialog(ownerOr(owner), title, resolvePath(rootFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString withFilterExtension(const QString& path, const QString& filter, int filterIndex) {
    const QStringList parts = filter.split(u'|');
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
    return path + (path.endsWith(u'.') ? QString() : QStringLiteral(".")) + extensions.front();
}

void CommonDialog::show(FileDialogRequest::Kind kind) {
    FileDialogRequest request{kind, FileName, DialogTitle, Filter, InitDir, FilterIndex};
    const FileDialogResult result = m_program.dialogs().fileDialog(m_owner, request);
    FilterIndex = result.filterIndex;
    FileName = kind == FileDialogRequest::Kind::Save ? withFilterExtension(result.path, Filter, FilterIndex)
                                                     : result.path;
}

} // namespace ovalis
