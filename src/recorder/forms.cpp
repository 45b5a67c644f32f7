#include "recorder/forms.h"

#include "recorder/FRMMAIN.h"

namespace ovalis::recorder {

FRMMAIN& Forms::FRMMAIN() {
    return m_program.registry().touch<ovalis::recorder::FRMMAIN>(QStringLiteral("FRMMAIN"));
}

const FormList& Forms::all() {
    static const FormList list = {
        {QStringLiteral("FRMMAIN"), [](Program& p) -> Form& { return forms(p).FRMMAIN(); }},
    };
    return list;
}

} // namespace ovalis::recorder
