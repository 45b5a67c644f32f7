#include "app/forms.h"

#include "app/frmmain.h"

namespace ovalis {

frmmain& Forms::frmmain() {
    return m_program.registry().touch<ovalis::frmmain>(QStringLiteral("frmmain"));
}

const FormList& Forms::all() {
    static const FormList list = {
        {QStringLiteral("frmmain"), [](Program& p) -> Form& { return forms(p).frmmain(); }},
    };
    return list;
}

} // namespace ovalis
