#pragma once
// A label whose caption change is an event: the main window's hidden
// carriers (Label23, Label24) and the preset captions (Label300) react to
// every new caption, whoever sets it. Setting the caption it already has
// raises nothing.
#include "controls/label.h"

namespace ovalis {

class CarrierLabel : public Label {
public:
    explicit CarrierLabel(QWidget* parent = nullptr) : Label(parent) {}

    void setCaption(const QString& caption) {
        if (caption == text()) return;
        setText(caption);
        fire(onChange);
    }

    Event onChange;
};

} // namespace ovalis
