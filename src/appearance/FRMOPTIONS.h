#pragma once
// The program options.
#include "controls/checkbox.h"
#include "controls/label.h"
#include "platform/form.h"

namespace ovalis {

class FRMOPTIONS : public Form {
    Q_OBJECT

public:
    explicit FRMOPTIONS(Program& program);

    CheckBox Check1;  // "Allow color scheme change with scenario change"
    CheckBox Check20; // "Change volumes on scenario load"
    // "Show window contents while dragging": on at every start, never stored.
    CheckBox Check3;
    Label Label5; // the current output driver's name

    void Form_Load() override;
    void docolors() {}
};

} // namespace ovalis
