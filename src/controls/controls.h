#pragma once
// What every control of the program shares.
//
// The controls: ucSlider (ucslider.h), LCD (lcd.h), chameleonButton (chameleonbutton.h), CheckBox
// (checkbox.h), OptionButton and Frame (optionbutton.h), VScrollBar and HScrollBar (scrollbar.h), TextBox
// (textbox.h), Label (label.h), ListBox and ComboBox (listbox.h), DirListBox, FileListBox and DriveListBox
// (filelists.h), PictureBox, Image, Shape and Line (picture.h), MenuItem (menuitem.h), Timer (timer.h).
//
// Naming. A property keeps the member name the windows use: the getter is spelled exactly like the member
// (ucSlider::value(), CheckBox::Value(), chameleonButton::BackColor(), ucSlider::highlightcolor()), the
// setter is "set" followed by the same name with its first letter raised (setValue, setBackColor,
// setHighlightcolor). Enabled, visible, tool tip and font are QWidget's own (setEnabled, setVisible, ...).
//
// Events. An event is a public std::function member named "on" + the event's name (onChange, onClick,
// onScroll, onMouseMove, onMouseOut, onTimer, ...); a window wires its handler once:
//     Check7.onClick = [this] { Check7_Click(); };
// An unset event is simply not raised. Events run synchronously on the UI thread: a value set from code
// raises its change event inside the setter, exactly once, and nothing when the value is already there. A
// handler may set the same control again; the nested change runs inside that setting before the outer handler
// goes on.
//
// Errors. A control that refuses a value ("Invalid property value", "Path not found") throws ControlError
// and keeps its old value, so the calling handler can catch it and go on with its next statement.
//
// Colours are colour values as the windows and the stored files give them: 0x00BBGGRR (red in the low
// byte), or the high bit set plus a system colour index.
//
// Geometry. Controls are placed in twips with placeTwips (15 twips per pixel).
#include "platform/colorvalue.h"
#include "platform/twips.h"

#include <QColor>
#include <QRect>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QMouseEvent;
class QWidget;

namespace ovalis {

// A control's run-time error, with its number: 380 "Invalid property value" for a refused value, 76
// "Path not found" for a file or folder list given a folder that is not there.
class ControlError : public std::runtime_error {
public:
    ControlError() : ControlError("Invalid property value", 380) {}
    ControlError(const char* message, int number) : std::runtime_error(message), m_number(number) {}
    int number() const { return m_number; }

private:
    int m_number;
};

// The colour a control draws for a colour value: system colours (high bit set) become the current palette's.
QColor controlColor(std::int64_t value);
// The desktop's button text, as a system colour.
constexpr std::int64_t vbButtonText = 0x80000012;

// Relative luminance of a colour, 0 for black to 1 for white, and the contrast ratio of two colours (1 to
// 21), as the accessibility guidelines measure them: what the controls draw on a scheme's colours is held to
// it.
double luminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

// Mouse event arguments as the windows receive them: Button 1 left, 2 right, 4 middle (the buttons held
// during a move), Shift 1 shift, 2 control, 4 alt; X and Y in twips from the control's top-left corner.
struct MouseArgs {
    int Button = 0;
    int Shift = 0;
    double X = 0;
    double Y = 0;
};
MouseArgs mouseArgs(const QMouseEvent* event);

using Event = std::function<void()>;
using MouseEvent = std::function<void(const MouseArgs&)>;

// Raises an event when the window wired one (named apart from QWidget::raise). An error that a handler lets
// escape stops that handler only: it is logged and goes no further, neither into Qt's event loop (which
// cannot carry it) nor to the code whose setting raised the event.
void fire(const Event& event);
void fire(const MouseEvent& event, const MouseArgs& args);

// Places a control by the twips the window designs give.
void placeTwips(QWidget* control, double left, double top, double width, double height);
// Puts `control` on `parent` at the given place (twips) and shows it.
void placeOn(QWidget& control, QWidget& parent, double left, double top, double width, double height);
// A control's geometry in twips (left, top, width, height), as the windows read it back.
QRect geometryTwips(const QWidget* control);

// Gives one colour role of a control's palette a colour value (for the controls drawn by Qt).
void setPaletteColor(QWidget* control, int role, std::int64_t value);

// Nearest whole number, halves to the even one; values beyond the int range end at its limits.
int wholeNumber(double value);

} // namespace ovalis
