#pragma once
// The window of the updater (see src/app/forms.h).
#include "platform/formlist.h"
#include "platform/program.h"

namespace ovalis::updater {

class Form3;

inline QString programTitle() {
    return QStringLiteral("Sonmira Updater");
}
inline QString programExeName() {
    return QStringLiteral("updater");
}

class Forms {
public:
    explicit Forms(Program& program) : m_program(program) {}

    // The updater's only window; the program ends when it unloads.
    ovalis::updater::Form3& Form3();

    static const FormList& all();

private:
    Program& m_program;
};

inline Forms forms(Program& program) {
    return Forms(program);
}

} // namespace ovalis::updater
