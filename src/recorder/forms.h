#pragma once
// The windows of the recorder, one accessor each (see src/app/forms.h).
#include "platform/formlist.h"
#include "platform/program.h"

namespace ovalis::recorder {

class FRMMAIN;
class frmDRIVE;

inline QString programTitle() {
    return QStringLiteral("Recorder");
}
inline QString programExeName() {
    return QStringLiteral("recorder");
}

class Forms {
public:
    explicit Forms(Program& program) : m_program(program) {}

    // The recorder window; the program ends when it unloads.
    ovalis::recorder::FRMMAIN& FRMMAIN();
    // The drive browser "Drive Space" opens.
    ovalis::recorder::frmDRIVE& frmDRIVE();

    static const FormList& all();

private:
    Program& m_program;
};

inline Forms forms(Program& program) {
    return Forms(program);
}

} // namespace ovalis::recorder
