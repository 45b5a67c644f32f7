#include "platform/form.h"

#include "platform/formregistry.h"
#include "platform/keys.h"
#include "platform/program.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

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

void Form::Move(double left, double top) {
    move(twipsToPixels(left), twipsToPixels(top));
}

void Form::Move(double left, double top, double width, double height) {
    Move(left, top);
    resize(twipsToPixels(width), twipsToPixels(height));
}

void Form::restorePosition(const QString& section, int topOffset) {
    const auto number = [&](const QString& key) {
        bool ok = false;
        const double v =
            m_program.GetSetting(m_program.title(), section, key, QStringLiteral("0")).toDouble(&ok);
        return ok ? v : 0.0;
    };
    Move(number(QStringLiteral("MainLeft")), number(QStringLiteral("Maintop")) + topOffset);
}

void Form::storePosition(const QString& section) {
    m_program.SaveSetting(m_program.title(), section, QStringLiteral("Mainleft"), QString::number(Left()));
    m_program.SaveSetting(m_program.title(), section, QStringLiteral("Maintop"), QString::number(Top()));
}

bool Form::event(QEvent* event) {
    // A window already put away again gets no activation: the desktop may
    // report one for the very press that hid it.
    if (event->type() == QEvent::WindowActivate && isVisible()) Form_Activate();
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
    // Closing a window from the desktop unloads it, as the close box did.
    if (m_program.registry().find(m_formName) == this && !m_program.registry().unload(*this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace ovalis
