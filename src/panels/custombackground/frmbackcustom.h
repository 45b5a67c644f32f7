#pragma once
// The custom background page: seventeen looping sounds the user chose.
#include "app/soundpage.h"
#include "app/stubwindow.h"
#include "controls/checkbox.h"

#include <array>

namespace ovalis {

class frmbackcustom : public SoundPage {
    Q_OBJECT

public:
    explicit frmbackcustom(Program& program);

    // The slots' on/off boxes, Check[1] to Check[17].
    std::array<CheckBox, 18> Check;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override {}

private:
    KeptRecord m_kept{162};
};

} // namespace ovalis
