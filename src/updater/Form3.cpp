#include "updater/Form3.h"

#include "platform/twips.h"

namespace ovalis::updater {

Form3::Form3(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sonmira Ovalis Updater"));
    resize(twipsToPixels(5730), twipsToPixels(5040));
}

} // namespace ovalis::updater
