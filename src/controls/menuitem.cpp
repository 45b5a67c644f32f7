#include "controls/menuitem.h"

namespace ovalis {

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(caption, parent) {
    connect(this, &QAction::triggered, this, [this] {
        // Qt flips a ticked entry when it is chosen; ours keeps the tick the code gave it.
        QAction::setChecked(m_checked);
        fire(onClick);
    });
}

void MenuItem::setChecked(bool checked) {
    m_checked = checked;
    // Only a ticked entry is checkable, so the others show no empty tick box.
    setCheckable(checked);
    QAction::setChecked(checked);
}

} // namespace ovalis
