/*
 * Reaches the updater's window through the program's registry by its name.
 */
#include "updater/forms.h"

#include "updater/Form3.h"

namespace ovalis::updater {

Form3& Forms::Form3() {
    return m_program.registry().touch<ovalis::updater::Form3>(QStringLiteral("Form3"));
}

const FormList& Forms::all() {
    // Built once; the entry captures no Program, so it works for whichever is passed.
    static const FormList list = {
        {QStringLiteral("Form3"), [](Program& p) -> Form& { return forms(p).Form3(); }},
    };
    return list;
}

} // namespace ovalis::updater
