/*
 * Reaches the recorder's two windows through the program's registry by name, and lists both in a
 * table whose entries use the same accessors.
 */
#include "recorder/forms.h"

#include "recorder/FRMMAIN.h"
#include "recorder/frmDRIVE.h"

namespace ovalis::recorder {

FRMMAIN& Forms::FRMMAIN() {
    // Inside Forms the bare name means this method, so the type needs its full name.
    return m_program.registry().touch<ovalis::recorder::FRMMAIN>(QStringLiteral("FRMMAIN"));
}

frmDRIVE& Forms::frmDRIVE() {
    return m_program.registry().touch<ovalis::recorder::frmDRIVE>(QStringLiteral("frmDRIVE"));
}

const FormList& Forms::all() {
    static const FormList list = {
        {QStringLiteral("FRMMAIN"), [](Program& p) -> Form& { return forms(p).FRMMAIN(); }},
        {QStringLiteral("frmDRIVE"), [](Program& p) -> Form& { return forms(p).frmDRIVE(); }},
    };
    return list;
}

} // namespace ovalis::recorder
