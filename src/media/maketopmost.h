#pragma once
#include <QWidget>

namespace ovalis {

// Keeps the window above all others, in its place and size.
void MakeTopmost(QWidget& window);

} // namespace ovalis
