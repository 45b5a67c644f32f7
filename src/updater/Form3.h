#pragma once
// The updater window.
#include "platform/form.h"

namespace ovalis::updater {

class Form3 : public Form {
    Q_OBJECT

public:
    explicit Form3(Program& program);
};

} // namespace ovalis::updater
