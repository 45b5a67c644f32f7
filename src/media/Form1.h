#pragma once
// The slideshow window.
#include "platform/form.h"

namespace ovalis {

class Form1 : public Form {
    Q_OBJECT

public:
    explicit Form1(Program& program);

    // The next picture.
    void dochange() {}
    // Hides the slideshow, which stays loaded.
    void Command1_Click() { Hide(); }
};

} // namespace ovalis
