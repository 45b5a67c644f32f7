#pragma once
// The panoramic viewer.
#include "platform/form.h"

namespace ovalis {

class form999 : public Form {
    Q_OBJECT

public:
    explicit form999(Program& program);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // Loads the picture named by the main window's Label24.
    void LoadThePicture() {}
};

} // namespace ovalis
