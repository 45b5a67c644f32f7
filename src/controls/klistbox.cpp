#include "controls/klistbox.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {

constexpr double kTwips = 15; // twips per pixel at 96 dpi

int px(double twips) {
    return int(std::lround(twips / kTwips));
}

std::int64_t rgbOf(std::int64_t value) {
    const QColor c = controlColor(value);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Every row is as high as the text "|", so the rows the list shows are the ones the bar counts.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.height());
    }
};

// One part of the bar: a step button or the thumb, drawn by the list box and passing its mouse on. Every
// mouse event stops here: a move passed on to the window under the list would drag the whole window.
class BarPart : public QWidget {
public:
    std::function<void(QPainter&)> paint;
    std::function<void(int button)> down;
    std::function<void(int button)> up;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (paint) paint(painter);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (down) down(mouseArgs(e).Button);
    }
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (up) up(e->button() == Qt::LeftButton ? 1 : 2);
    }
};

// The track: a click outside the parts jumps the list. It keeps the press and the moves, like the parts.
class Track : public QWidget {
public:
    std::function<void(double yTwips)> click;
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (click) click(e->position().y() * kTwips);
    }
};

void drawBevel(QPainter& painter, QWidget& part, std::int64_t face, bool pressed) {
    const int w = part.width();
    const int h = part.height();
    const std::int64_t light = KListBox::highlightOf(face);
    const std::int64_t dark = KListBox::shadowOf(face);
    painter.fillRect(0, 0, w, h, controlColor(face));
    // Lines end just before their end point.
    painter.setPen(controlColor(pressed ? dark : light));
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(0, 0, w - 1, 0);
    painter.setPen(controlColor(pressed ? light : dark));
    painter.drawLine(w - 1, 1, w - 1, h - 2);
    painter.drawLine(1, h - 1, w - 1, h - 1);
}

// The arrows are black or white, whichever stands out more from the face: the face is a colour of the scheme,
// dark in some, and the arrows must show on it as the text of the scheme shows on its background.
QColor arrowColour(const QColor& face) {
    const double l = luminance(face);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

void drawArrow(QPainter& painter, QWidget& part, bool up, std::int64_t face) {
    const double w = part.width();
    const double h = part.height();
    const double half = std::max(2.0, w / 4);
    const double cy = h / 2;
    QPolygonF arrow;
    if (up)
        arrow << QPointF(w / 2, cy - half / 2) << QPointF(w / 2 - half, cy + half / 2)
              << QPointF(w / 2 + half, cy + half / 2);
    else
        arrow << QPointF(w / 2, cy + half / 2) << QPointF(w / 2 - half, cy - half / 2)
              << QPointF(w / 2 + half, cy - half / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor faceColour = controlColor(face);
    QColor ink = arrowColour(faceColour);
    // A button that has nothing to step shows its arrow half way to the face.
    if (!part.isEnabled())
        ink = QColor((ink.red() + faceColour.red()) / 2, (ink.green() + faceColour.green()) / 2,
                     (ink.blue() + faceColour.blue()) / 2);
    painter.setBrush(ink);
    painter.drawPolygon(arrow);
}

} // namespace

std::int64_t KListBox::highlightOf(std::int64_t face) {
    return rgbOf(face) | 0xCCCCCC;
}

std::int64_t KListBox::shadowOf(std::int64_t face) {
    return rgbOf(face) & 0x999999;
}

KListBox::KListBox(QWidget* parent) : QWidget(parent), lstMain(this), picSide(this) {
    lstMain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstMain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstMain.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lstMain.setItemDelegate(new RowDelegate(&lstMain));
    // The strip the rows leave free beside the track is the list's own background.
    lstMain.setBackgroundRole(QPalette::Base);
    lstMain.setAutoFillBackground(true);
    pointerPosition = [] { return QCursor::pos(); };
    setFocusProxy(&lstMain);

    auto* track = new Track(&picSide);
    track->click = [this](double y) { trackClick(y); };
    track->setGeometry(0, 0, 0, 0);
    picSide.setAutoFillBackground(true);
    for (int b = 0; b < 2; ++b) {
        auto* button = new BarPart(&picSide);
        button->paint = [this, b, button](QPainter& p) {
            drawBevel(p, *button, m_barButton, m_pressed == b);
            drawArrow(p, *button, b == 0, m_barButton);
        };
        button->down = [this, b](int mouse) { buttonDown(b, mouse); };
        button->up = [this, b](int) { buttonUp(b); };
        picSBar[b] = button;
    }
    auto* thumb = new BarPart(&picSide);
    thumb->paint = [this, thumb](QPainter& p) { drawBevel(p, *thumb, m_barButton, false); };
    thumb->down = [this](int mouse) { thumbDown(mouse); };
    thumb->up = [this](int) { thumbUp(); };
    picMove = thumb;
    // The track widget lies under the parts, so a click on a part never reaches it.
    track->lower();

    tmrMove.setEnabled(false);
    tmrMove.setInterval(10);
    tmrMove.onTimer = [this] { tmrMove_Timer(); };
    tmrTool.setEnabled(false);
    tmrTool.onTimer = [this] { tmrTool_Timer(); };

    lstMain.onClick = [this] {
        if (lstMain.ListIndex() < 0) return;
        refreshBar();
        fire(onItemClick);
    };
    lstMain.onDblClick = [this] { fire(onDblClick); };
    // Every change of the first visible row, whoever made it, moves the thumb.
    connect(lstMain.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeThumbFromList(); });

    setThumbTop(upHeight());
    setBarBackColor(m_barBack);
    layOut();
    refreshBar();
}

std::int64_t KListBox::colourNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void KListBox::AddItem(const QString& item) {
    lstMain.AddItem(item);
    refreshBar();
}

void KListBox::Clear() {
    lstMain.Clear();
    setThumbTop(upHeight());
    refreshBar();
}

void KListBox::RemoveItem(int position) {
    lstMain.RemoveItem(position - 1);
}

void KListBox::setListIndex(int position) {
    if (ListCount() == 0) return;
    lstMain.setListIndex(position - 1);
}

QString KListBox::List(int position) const {
    if (position < 1 || position > ListCount()) throw ControlError();
    return lstMain.List(position - 1);
}

void KListBox::setList(int position, const QString& text) {
    lstMain.setList(position - 1, text);
}

int KListBox::ItemData(int position) const {
    return lstMain.ItemData(position - 1);
}

void KListBox::setItemData(int position, int value) {
    lstMain.setItemData(position - 1, value);
}

void KListBox::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    lstMain.setEnabled(enabled);
    refreshBar();
}

void KListBox::setBarBackColor(std::int64_t color) {
    m_barBack = color;
    QPalette palette = picSide.palette();
    palette.setColor(QPalette::Window, controlColor(color));
    picSide.setPalette(palette);
}

void KListBox::setBarButtonColor(std::int64_t color) {
    m_barButton = color;
    drawBar(-1);
}

int KListBox::firstRow() const {
    return lstMain.verticalScrollBar()->value();
}

void KListBox::setFirstRow(int row) {
    lstMain.verticalScrollBar()->setValue(row);
}

void KListBox::resizeEvent(QResizeEvent*) {
    layOut();
}

void KListBox::showEvent(QShowEvent*) {
    // A size given while hidden reaches no resize event until the control is shown.
    layOut();
}

void KListBox::layOut() {
    if (m_laying) return;
    m_laying = true;
    // The list shows whole rows only: a control between two row heights takes the lower one.
    const int rowHeight = std::max(1, lstMain.fontMetrics().height());
    const int frame = lstMain.frameWidth() * 2;
    const int inner = height();
    const int listHeight = std::max(0, (inner - frame) / rowHeight) * rowHeight + frame;
    if (listHeight < inner && listHeight > frame) {
        m_laying = false;
        resize(width(), listHeight);
        return;
    }
    lstMain.setGeometry(0, 0, width(), inner);
    const int trackWidth = px(kButtonTwips);
    picSide.setGeometry(width() - trackWidth - 2, 2, trackWidth, std::max(0, inner - 4));
    // The rows end where the track begins: a selected row would otherwise show past the track's right edge.
    lstMain.setRightMargin(std::max(0, width() - lstMain.frameWidth() - picSide.x()));
    for (QObject* child : picSide.children())
        if (auto* track = dynamic_cast<Track*>(child)) track->setGeometry(0, 0, trackWidth, picSide.height());
    m_downTop = std::max(picSide.height() * kTwips - kButtonTwips, upHeight() + kThumbTwips);
    picSBar[0]->setGeometry(0, 0, trackWidth, px(kButtonTwips));
    picSBar[1]->setGeometry(0, px(downTop()), trackWidth, px(kButtonTwips));
    picMove->setGeometry(0, px(m_thumbTop), trackWidth, px(kThumbTwips));
    m_trackLength = int(std::lround(downTop() - upHeight()));
    m_rows = wholeNumber(double(lstMain.height()) / rowHeight);
    m_laying = false;
    // A new height moves the down button, and the thumb's place along the track with it.
    placeThumbFromList();
}

void KListBox::refreshBar() {
    if (isEnabled()) {
        const bool more = ListCount() > m_rows;
        picSBar[0]->setEnabled(more);
        picSBar[1]->setEnabled(more);
    }
    picSide.setEnabled(isEnabled());
    drawBar(-1);
}

void KListBox::drawBar(int pressed) {
    m_pressed = pressed;
    picSBar[0]->update();
    picSBar[1]->update();
    picMove->update();
}

void KListBox::setThumbTop(double twips) {
    m_thumbTop = twips;
    picMove->move(0, px(twips));
}

void KListBox::placeThumbFromList() {
    if (m_dragging) return;
    const int span = ListCount() - m_rows;
    double top = upHeight();
    if (span > 0) {
        top = double(firstRow()) / span * m_trackLength - 50 + upHeight();
        top = std::clamp(top, upHeight(), downTop() - kThumbTwips);
    }
    setThumbTop(top);
}

bool KListBox::step(int button) {
    const int first = firstRow();
    if (button == 0) {
        if (first <= 0) return false;
        setFirstRow(first - 1);
        return true;
    }
    if (first >= ListCount() - m_rows) return false;
    setFirstRow(first + 1);
    return true;
}

void KListBox::buttonDown(int part, int button) {
    drawBar(part);
    if (button != 1) return;
    step(part);
    m_heldButton = part;
    tmrTool.setInterval(200);
    tmrTool.setEnabled(true);
}

void KListBox::tmrTool_Timer() {
    if (step(m_heldButton)) {
        // Holding a button speeds the steps up, down to one every 10 ms.
        if (tmrTool.Interval() > 10) tmrTool.setInterval(tmrTool.Interval() - 10);
    } else {
        tmrTool.setEnabled(false);
    }
}

void KListBox::buttonUp(int) {
    tmrTool.setEnabled(false);
    drawBar(-1);
    returnFocus();
}

void KListBox::returnFocus() {
    if (lstMain.isEnabled())
        lstMain.setFocus();
    else
        picSide.setFocus();
}

void KListBox::thumbDown(int button) {
    if (button != 1) return;
    m_dragY = pointerPosition().y();
    m_dragTop = int(std::lround(m_thumbTop));
    tmrMove.setEnabled(true);
}

void KListBox::tmrMove_Timer() {
    double top = std::lround((pointerPosition().y() - m_dragY) * kTwips + m_dragTop);
    if (top < upHeight()) top = upHeight();
    if (top > downTop() - kThumbTwips) top = std::lround(downTop() - kThumbTwips);
    setThumbTop(top);
    m_dragging = true;
    if (ListCount() > 0) jumpTo(top);
    m_dragging = false;
}

void KListBox::thumbUp() {
    tmrMove.setEnabled(false);
    returnFocus();
}

void KListBox::jumpTo(double y) {
    if (ListCount() == 0 || m_trackLength <= 0) return;
    const double r = std::clamp((y - upHeight() - kThumbTwips) / m_trackLength, 0.0, 1.0);
    setFirstRow(std::max(0, wholeNumber(ListCount() * r) - 1));
}

void KListBox::trackClick(double y) {
    jumpTo(y);
    returnFocus();
}

} // namespace ovalis
