#include "platform/form.h"

#include "platform/desktophints.h"
#include "platform/formregistry.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/screenarea.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

#include <cmath>
#include <optional>
#include <utility>

namespace ovalis {

Form::Form(Program& program, QWidget* parent) : QWidget(parent, Qt::Window), m_program(program) {}

Form::~Form() {
    if (m_keyPreview && qApp) qApp->removeEventFilter(this);
}

bool Form::Unload() {
    return m_program.registry().unload(*this);
}

void Form::setKeyPreview(bool on) {
    if (on == m_keyPreview) return;
    m_keyPreview = on;
    // Controls take their own keys (a slider its arrows), so a preview has to
    // see the key before the control does: watch the application's key events
    // and pick those aimed at this window's controls.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

int Form::Left() const {
    return pixelsToTwips(pos().x());
}
int Form::Top() const {
    return pixelsToTwips(pos().y());
}
int Form::Width() const {
    return pixelsToTwips(width());
}
int Form::Height() const {
    return pixelsToTwips(height());
}

void Form::Show() {
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Form::Move(double left, double top) {
    m_centreOver.clear();
    move(twipsToPixels(left), twipsToPixels(top));
}

void Form::Move(double left, double top, double width, double height) {
    Move(left, top);
    resize(twipsToPixels(width), twipsToPixels(height));
}

namespace {

QString placeKey(const QString& app, const QString& section, const QString& key) {
    return (app + u'\n' + section + u'\n' + key).toCaseFolded();
}

} // namespace

std::optional<double> Form::readPlace(const QString& app, const QString& section, const QString& key) {
    bool ok = false;
    const double v = m_program.GetSetting(app, section, key).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    m_placeRead[placeKey(app, section, key)] = v;
    return v;
}

void Form::storePlace(const QString& app, const QString& section, const QString& leftKey,
                      const QString& topKey) {
    if (!m_shown && m_placeAtLoad && pos() == *m_placeAtLoad) return;
    for (const auto& [key, value] : {std::pair{leftKey, Left()}, std::pair{topKey, Top()}}) {
        const auto read = m_placeRead.find(placeKey(app, section, key));
        if (read != m_placeRead.end() && read->second == value) continue;
        m_program.SaveSetting(app, section, key, QString::number(value));
    }
}

bool Form::restorePosition(const QString& section, int topOffset) {
    const std::optional<double> left = readPlace(m_program.title(), section, QStringLiteral("MainLeft"));
    const std::optional<double> top = readPlace(m_program.title(), section, QStringLiteral("Maintop"));
    if (!left || !top || (*left == 0 && *top == 0)) return false;
    Move(*left, *top + topOffset);
    keepInView();
    return true;
}

void Form::openCentredOver(const QString& formName) {
    m_centreOver = formName;
}

void Form::keepInView() {
    ovalis::keepInView(m_program, {this});
    m_fitAtShowing = true;
    m_fitOnceFramed = true;
}

bool Form::placedByDesktop() const {
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void Form::fitOnceFramed() {
    if (!m_fitOnceFramed || !isVisible() || placedByDesktop()) return;
    if (!windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Until the desktop has put its frame round the window, the frame's size is not known.
        const QWindow* native = windowHandle();
        if (!native || native->frameMargins().isNull()) return;
    }
    m_fitOnceFramed = false;
    ovalis::keepInView(m_program, keptInViewWith());
}

void Form::setVisible(bool visible) {
    if (visible && !isVisible()) {
        m_shown = true;
        // Minimised by the program before and restored by the desktop since, a window would be mapped
        // minimised again.
        if (!(windowState() & Qt::WindowMinimized)) startNormal(*this);
        if (!m_centreOver.isEmpty()) {
            const QString over = std::exchange(m_centreOver, QString());
            Form* anchor = m_program.registry().find(over);
            if (!anchor || anchor == this) anchor = m_program.registry().find(QStringLiteral("frmmain"));
            if (anchor && anchor != this) {
                QRect place(QPoint(0, 0), frameOf(*this).size());
                place.moveCenter(frameOf(*anchor).center());
                move(place.topLeft());
                m_fitAtShowing = m_fitOnceFramed = true;
            }
        }
        // A place of its own (the first, or one given while hidden) may be a fixed one made for a larger
        // screen, or one read back from another screen; a window shown again as it was seen is where the
        // program or the user left it (see keepInView in form.h).
        const bool newPlace = !m_placeSeen || geometry() != *m_placeSeen;
        if ((std::exchange(m_fitAtShowing, false) || newPlace) && !placedByDesktop()) {
            ovalis::keepInView(m_program, keptInViewWith());
            m_fitOnceFramed = true;
        }
    }
    const bool was = isVisible();
    if (!visible && was) m_placeSeen = geometry();
    QWidget::setVisible(visible);
    fitOnceFramed();
    if (was != isVisible()) m_program.registry().shownOrHidden(*this, visible);
}

void Form::storePosition(const QString& section) {
    storePlace(m_program.title(), section, QStringLiteral("Mainleft"), QStringLiteral("Maintop"));
}

bool Form::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // A window already put away again gets no activation: the desktop may
        // report one for the very press that hid it.
        if (isVisible()) Form_Activate();
        break;
    case QEvent::WindowStateChange:
        // Restored, however the restore came: shown normal from now on.
        if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
            !(windowState() & Qt::WindowMinimized))
            startNormal(*this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
        // Framing the window moves it, and the first paint follows its mapping.
        fitOnceFramed();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Form::dispatchKeyDown(QKeyEvent* event) {
    int keyCode = vbKeyCode(*event);
    int shift = vbShift(event->modifiers());
    if (keyCode == 0) return;
    Form_KeyDown(keyCode, shift);
    if (m_forwardKeyDowns && keyCode != 0) m_program.forwardKeyDown(keyCode, shift);
}

void Form::keyPressEvent(QKeyEvent* event) {
    // With key preview on, the filter has already handled the key.
    if (!m_keyPreview) dispatchKeyDown(event);
    QWidget::keyPressEvent(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    // A key the focused control ignores travels on to its parents, and the
    // filter sees it once per step: handle it only at its first receiver.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        const bool firstReceiver = focus ? widget == focus : widget == this;
        if (firstReceiver && widget->window() == this) dispatchKeyDown(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void Form::closeEvent(QCloseEvent* event) {
    FormRegistry& registry = m_program.registry();
    if (registry.find(m_formName) != this) {
        QWidget::closeEvent(event);
        return;
    }
    // Closing a window from the desktop unloads it, as the close box did; a window that its own buttons
    // only hide is hidden.
    if (m_desktopCloseHides) {
        hide();
    } else if (!registry.unload(*this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    registry.closedFromDesktop(*this);
}

bool stillLoaded(Form& form) {
    return form.program().registry().find(form.formName()) == &form;
}

} // namespace ovalis
