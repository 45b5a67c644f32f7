#pragma once
// The output-driver window.
#include "platform/form.h"

namespace ovalis {

class frmselectcard : public Form {
    Q_OBJECT

public:
    explicit frmselectcard(Program& program);
};

} // namespace ovalis
