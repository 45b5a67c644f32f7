#pragma once
// The MP3 player's playlist.
#include "platform/form.h"

namespace ovalis {

class frmList : public Form {
    Q_OBJECT

public:
    explicit frmList(Program& program);
    void docolors() {}
};

} // namespace ovalis
