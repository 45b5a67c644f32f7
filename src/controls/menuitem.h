#pragma once
// A menu entry: Caption, Checked, Enabled, Visible and its Click. Choosing an entry does not tick it; the
// window's handler sets Checked where it wants a tick.
#include "controls/controls.h"

#include <QAction>

namespace ovalis {

class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(const QString& caption = QString(), QObject* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool Checked() const { return m_checked; }
    void setChecked(bool checked);
    bool Enabled() const { return isEnabled(); }
    bool Visible() const { return isVisible(); }

    Event onClick;

private:
    bool m_checked = false;
};

} // namespace ovalis
