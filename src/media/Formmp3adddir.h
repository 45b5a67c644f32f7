#pragma once
// The MP3 playlist's add-folder dialog.
#include "platform/form.h"

namespace ovalis {

class Formmp3adddir : public Form {
    Q_OBJECT

public:
    explicit Formmp3adddir(Program& program);
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

} // namespace ovalis
