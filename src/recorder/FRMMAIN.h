#pragma once
// The recorder window.
#include "platform/form.h"

namespace ovalis::recorder {

class FRMMAIN : public Form {
    Q_OBJECT

public:
    explicit FRMMAIN(Program& program);
};

} // namespace ovalis::recorder
