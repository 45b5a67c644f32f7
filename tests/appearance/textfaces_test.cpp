// Which colour roles the windows draw text with, found in the windows themselves: every window is loaded and
// given a scheme whose roles all differ, then each control that shows text is read back for the colour of its
// text and of the face beneath it. The pairs found are the table the shipped schemes are held to.
#include "appearance/schemefixture.h"
#include "appearance/textfaces.h"
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/listbox.h"
#include "controls/optionbutton.h"
#include "controls/picture.h"
#include "controls/textbox.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace ovalis::test {
namespace {

// A colour the role tables never hold, one per role: a face that is none of them is a colour of the design.
std::int64_t probe(int role) {
    return RGB(0x03 + 7 * role, 0xB1 - 5 * role, 0x29 + 11 * role);
}

// A face too busy to have one colour (a picture).
constexpr std::int64_t kPicture = -1;

// The colour a control fills its face with, when it fills one; colours as the controls hold them, so a
// system colour stays one.
std::optional<std::int64_t> faceOf(const QWidget& w) {
    if (auto* b = dynamic_cast<const chameleonButton*>(&w)) return b->BackColor();
    if (auto* p = dynamic_cast<const PictureBox*>(&w))
        return p->Picture().isNull() ? p->BackColor() : kPicture;
    if (auto* i = dynamic_cast<const Image*>(&w))
        return i->Picture().isNull() ? std::nullopt : std::optional(kPicture);
    if (auto* s = dynamic_cast<const Shape*>(&w)) {
        if (s->FillStyle() == 0) return s->FillColor();
        if (s->BackStyle() == 1) return s->BackColor();
        return std::nullopt;
    }
    if (auto* l = dynamic_cast<const LCD*>(&w)) return l->colorbacklight();
    if (auto* l = dynamic_cast<const Label*>(&w))
        return l->BackStyle() == 1 ? std::optional(l->BackColor()) : std::nullopt;
    if (auto* c = dynamic_cast<const CheckBox*>(&w)) return c->BackColor();
    if (auto* o = dynamic_cast<const OptionButton*>(&w)) return o->BackColor();
    if (auto* f = dynamic_cast<const Frame*>(&w)) return f->BackColor();
    if (auto* t = dynamic_cast<const TextBox*>(&w)) return t->BackColor();
    if (auto* l = dynamic_cast<const ListBox*>(&w)) return l->BackColor();
    if (auto* c = dynamic_cast<const ComboBox*>(&w)) return c->BackColor();
    if (auto* d = dynamic_cast<const DirListBox*>(&w)) return d->BackColor();
    if (auto* d = dynamic_cast<const DriveListBox*>(&w)) return d->BackColor();
    if (w.isWindow() && !w.testAttribute(Qt::WA_SetPalette)) return kSystemButtonFace;
    if (w.autoFillBackground() || w.isWindow()) return fromQColor(w.palette().color(w.backgroundRole()));
    return std::nullopt;
}

// What shows at `point` (in w's coordinates) of w and the controls on it.
std::optional<std::int64_t> faceAt(const QWidget& w, QPoint point) {
    const QObjectList& children = w.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<const QWidget*>(*it);
        if (!child || child->isWindow() || child->isHidden() || !child->geometry().contains(point)) continue;
        if (auto c = faceAt(*child, point - child->pos())) return c;
    }
    return faceOf(w);
}

// What shows through a control that draws no face of its own: the controls under it, then its container.
std::int64_t beneath(const QWidget& control) {
    QPoint point = control.geometry().center();
    const QWidget* child = &control;
    for (const QWidget* parent = control.parentWidget(); parent;
         child = parent, parent = parent->parentWidget()) {
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(child) - 1; i >= 0; --i) {
            auto* s = qobject_cast<const QWidget*>(siblings[i]);
            if (!s || s->isWindow() || s->isHidden() || !s->geometry().contains(point)) continue;
            if (auto c = faceAt(*s, point - s->pos())) return *c;
        }
        if (auto c = faceOf(*parent)) return *c;
        point = parent->mapToParent(point);
    }
    return kPicture;
}

// The caption a control shows, for the controls that show one.
std::optional<QString> captionOf(const QWidget& w) {
    if (auto* b = dynamic_cast<const chameleonButton*>(&w)) return b->Caption();
    if (auto* l = dynamic_cast<const QLabel*>(&w)) return l->text();
    if (auto* b = dynamic_cast<const QAbstractButton*>(&w)) return b->text();
    if (auto* f = dynamic_cast<const QGroupBox*>(&w)) return f->title();
    return std::nullopt;
}

// A control as a reader finds it: its kind and what it says.
QString describe(const QWidget& w) {
    QString kind = QString::fromLatin1(w.metaObject()->className());
    kind = kind.mid(kind.lastIndexOf(u':') + 1);
    const QString caption = captionOf(w).value_or(QString()).simplified().left(30);
    return caption.isEmpty() ? kind : kind + QStringLiteral(" \"") + caption + u'"';
}

// A text's colour and the colour of the face it is drawn on.
using Drawn = std::pair<std::int64_t, std::int64_t>;

// Each text colour of a control with the face it is drawn on (a button has two: as it is, and under the
// pointer); nothing for a control that shows no text (hidden, or a button or label without a caption).
std::vector<Drawn> textOf(const QWidget& w) {
    if (w.isHidden() || captionOf(w).value_or(QStringLiteral("entries")).isEmpty()) return {};
    if (auto* b = dynamic_cast<const chameleonButton*>(&w))
        return {{b->ForeColor(), b->BackColor()}, {b->ForeOver(), b->BackOver()}};
    if (auto* l = dynamic_cast<const LCD*>(&w)) return {{l->colorlcdon(), l->colorbacklight()}};
    if (auto* l = dynamic_cast<const Label*>(&w))
        return {{l->ForeColor(), l->BackStyle() == 1 ? l->BackColor() : beneath(*l)}};
    if (auto* c = dynamic_cast<const CheckBox*>(&w)) return {{c->ForeColor(), c->BackColor()}};
    if (auto* o = dynamic_cast<const OptionButton*>(&w)) return {{o->ForeColor(), o->BackColor()}};
    if (auto* f = dynamic_cast<const Frame*>(&w)) return {{f->ForeColor(), f->BackColor()}};
    if (auto* t = dynamic_cast<const TextBox*>(&w)) return {{t->ForeColor(), t->BackColor()}};
    if (auto* l = dynamic_cast<const ListBox*>(&w)) return {{l->ForeColor(), l->BackColor()}};
    if (auto* c = dynamic_cast<const ComboBox*>(&w)) return {{c->ForeColor(), c->BackColor()}};
    if (auto* d = dynamic_cast<const DirListBox*>(&w)) return {{d->ForeColor(), d->BackColor()}};
    if (auto* d = dynamic_cast<const DriveListBox*>(&w)) return {{d->ForeColor(), d->BackColor()}};
    return {};
}

QString nameOf(Paint p) {
    return p.role != 0 ? QStringLiteral("role %1").arg(p.role)
                       : QStringLiteral("colour %1").arg(quint64(p.design), 0, 16);
}

struct TextFaces : ::testing::Test, SchemeWindows {};

TEST_F(TextFaces, EveryTextTheWindowsDrawIsAPairOfTheTable) {
    main();
    frmDemo& editor = demo();
    for (int r = 1; r <= 4; ++r)
        editor.swatch(r).setBackColor(probe(r));
    for (int r = 5; r <= 15; ++r)
        v().SchemeColours[std::size_t(r)] = QString::number(probe(r));
    editor.scombobox1.setListIndex(SchemeRecord::kCustomPreset);
    // One preset carries a scenario, so the presets show both their faces.
    main().Label300[0].setCaption(QStringLiteral("Rain"));
    editor.chameleonButton4_Click();
    // Windows the apply does not reach take the scheme as they load.
    for (const FormListEntry& entry : Forms::all())
        entry.touch(t.program());
    editor.chameleonButton4_Click();

    const auto paint = [](std::int64_t colour) {
        for (int r = 1; r <= 15; ++r)
            if (colour == probe(r)) return role(r);
        return design(colour);
    };
    std::set<std::pair<Paint, Paint>> table;
    for (const TextOnFace& pair : kTextOnFace)
        table.insert({pair.text, pair.face});
    std::map<std::pair<Paint, Paint>, QStringList> found;
    for (const FormListEntry& entry : Forms::all()) {
        Form& form = entry.touch(t.program());
        for (const QWidget* w : form.findChildren<const QWidget*>()) {
            for (const auto& [drawnText, drawnFace] : textOf(*w)) {
                const Paint text = paint(drawnText), on = paint(drawnFace);
                // Neither from the scheme: the same under every scheme, unless the table holds it (a text
                // that stands on the desktop's colours in a window the scheme paints).
                if (text.role == 0 && on.role == 0 && !table.count({text, on})) continue;
                found[{text, on}] << entry.name + u' ' + describe(*w);
            }
        }
    }

    for (const auto& [pair, where] : found)
        EXPECT_TRUE(table.count(pair))
            << nameOf(pair.first).toStdString() << " on " << nameOf(pair.second).toStdString()
            << " is not in the table: " << where.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    for (const auto& pair : table)
        EXPECT_TRUE(found.count(pair)) << nameOf(pair.first).toStdString() << " on "
                                       << nameOf(pair.second).toStdString() << ": no window draws it";
}

} // namespace
} // namespace ovalis::test
