#pragma once
// The main window of ovalis6.
#include "platform/form.h"

namespace ovalis {

class frmmain : public Form {
    Q_OBJECT

public:
    explicit frmmain(Program& program);
};

} // namespace ovalis
