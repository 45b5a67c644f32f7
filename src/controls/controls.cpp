/*
 * Translates between the program's conventions and Qt's: colour values to QColor, mouse events to
 * button masks and twips, twips to pixel geometry. System colours are looked up in controlColor,
 * which setPaletteColor also uses. Both forms of fire run the handler through guarded, so a
 * standard exception is logged and the code that raised the event carries on.
 */
#include "controls/controls.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

namespace ovalis {

double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The channels are made linear first; the weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, and equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor controlColor(std::int64_t value) {
    // Only the low 32 bits count, so a system colour held as a negative number, such as
    // -2147483633, is the same as 0x8000000F.
    const auto bits = static_cast<std::uint32_t>(value);
    if ((bits & 0x80000000u) == 0) return toQColor(bits);
    // System colours by their index in the low byte; the desktop palette gives each its colour.
    const QPalette pal = QApplication::palette();
    switch (bits & 0xFFu) {
    case 0:
        return pal.color(QPalette::Button).darker(105); // scroll bar
    case 1:
        return pal.color(QPalette::Dark); // desktop
    case 2:
    case 13:
        return pal.color(QPalette::Highlight); // active caption, highlight
    case 3:
    case 16:
        return pal.color(QPalette::Mid); // inactive caption, button shadow
    case 5:
        return pal.color(QPalette::Base); // window background
    case 6:
    case 21:
        return pal.color(QPalette::Shadow); // window frame, 3-D dark shadow
    case 9:
    case 14:
        return pal.color(QPalette::HighlightedText);
    case 4:
    case 15:
    case 12:
        return pal.color(QPalette::Button); // menu, button face, workspace
    case 17:
        return pal.color(QPalette::Disabled, QPalette::Text); // grey text
    case 20:
    case 22:
        return pal.color(QPalette::Light);
    case 23:
        return pal.color(QPalette::ToolTipText);
    case 24:
        return pal.color(QPalette::ToolTipBase);
    case 7:
    case 18:
        return pal.color(QPalette::ButtonText);
    default:
        return pal.color(QPalette::WindowText); // 8 window text and the rest
    }
}

MouseArgs mouseArgs(const QMouseEvent* event) {
    MouseArgs args;
    // For a move Qt names no single button, so the held ones are taken. For a press or release it
    // is the button that changed, which on release is no longer among the held ones.
    const Qt::MouseButtons buttons =
        event->type() == QEvent::MouseMove ? event->buttons() : Qt::MouseButtons(event->button());
    if (buttons & Qt::LeftButton) args.Button |= 1;
    if (buttons & Qt::RightButton) args.Button |= 2;
    if (buttons & Qt::MiddleButton) args.Button |= 4;
    const auto mods = event->modifiers();
    if (mods & Qt::ShiftModifier) args.Shift |= 1;
    if (mods & Qt::ControlModifier) args.Shift |= 2;
    if (mods & Qt::AltModifier) args.Shift |= 4;
    args.X = event->position().x() * kTwipsPerPixel;
    args.Y = event->position().y() * kTwipsPerPixel;
    return args;
}

namespace {
template <typename Call> void guarded(Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        qWarning("An event handler stopped on an error: %s", error.what());
    }
}
} // namespace

void fire(const Event& event) {
    // Calling an empty std::function would throw, so an unset event is passed over.
    if (event) guarded(event);
}

void fire(const MouseEvent& event, const MouseArgs& args) {
    if (event) guarded([&] { event(args); });
}

void placeTwips(QWidget* control, double left, double top, double width, double height) {
    control->setGeometry(twipsRect(left, top, width, height));
}

void placeOn(QWidget& control, QWidget& parent, double left, double top, double width, double height) {
    control.setParent(&parent);
    placeTwips(&control, left, top, width, height);
    // Needed because setParent hides the control.
    control.show();
}

QRect geometryTwips(const QWidget* control) {
    const QRect g = control->geometry();
    return QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()),
                 pixelsToTwips(g.height()));
}

void setPaletteColor(QWidget* control, int role, std::int64_t value) {
    // Works on a copy of the palette, so the other roles keep their colours.
    QPalette pal = control->palette();
    pal.setColor(QPalette::ColorRole(role), controlColor(value));
    control->setPalette(pal);
}

int wholeNumber(double value) {
    // NaN fails both comparisons below and has no valid conversion to int, so it is settled first.
    // The limits likewise come before the cast.
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    double whole = std::floor(value);
    const double rest = value - whole;
    // floor leaves a rest from 0 up to 1 for negative values too. A half moves up only from an odd
    // number: 2.5 stays 2, 3.5 becomes 4, and -2.5 goes from -3 to -2. fmod gives -1 for a
    // negative odd number, hence the test against 0 and not 1.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

} // namespace ovalis
