#pragma once
// The splash window.
#include "platform/form.h"

namespace ovalis {

class STARTUP : public Form {
    Q_OBJECT

public:
    explicit STARTUP(Program& program);
};

} // namespace ovalis
