#pragma once
// The Bwaves page: sixteen brainwave tones, one playing at a time.
#include "app/soundpage.h"
#include "app/stubwindow.h"
#include "controls/checkbox.h"

#include <array>

namespace ovalis {

class frmbackbw : public SoundPage {
    Q_OBJECT

public:
    explicit frmbackbw(Program& program);

    // The tones' on/off boxes, Check[1] to Check[16].
    std::array<CheckBox, 17> Check;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override {}

private:
    KeptRecord m_kept{52};
};

} // namespace ovalis
