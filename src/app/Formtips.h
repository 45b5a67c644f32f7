#pragma once
// The first-run tips, shown above every other window.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "platform/form.h"

namespace ovalis {

class Formtips : public Form {
    Q_OBJECT

public:
    explicit Formtips(Program& program);

    QWidget Frame1, Frame2;
    Label Label1, Label2, Label3, Label4, Label5;
    chameleonButton chameleonButton2; // "Close"

    void Form_Load() override;
    void chameleonButton2_Click();
};

} // namespace ovalis
