#pragma once
// The first-run tips.
#include "platform/form.h"

namespace ovalis {

class Formtips : public Form {
    Q_OBJECT

public:
    explicit Formtips(Program& program);
};

} // namespace ovalis
