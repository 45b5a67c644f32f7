#pragma once
// A window that shows every kind of control in a few of its states, for the screenshot tool.
class QWidget;

namespace ovalis {

QWidget* createControlsGallery(QWidget* parent = nullptr);

} // namespace ovalis
