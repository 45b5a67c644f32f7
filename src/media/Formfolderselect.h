#pragma once
// The slideshow configuration dialog.
#include "platform/form.h"

namespace ovalis {

class Formfolderselect : public Form {
    Q_OBJECT

public:
    explicit Formfolderselect(Program& program);
};

} // namespace ovalis
