// The custom random page's record (randc.ini, .crf files and scenario part 3).
#include "pagerecord.h"

#include "app/programvalues.h"
#include "panels/customrandom/frmcustom.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    auto& p = page(&Forms::frmcustom);
    addPageSeeds(seeds, p, QStringLiteral("page"), [&p] {
        // Two picked sounds, one of them gone, a name with a comma and a
        // quote, and sliders away from their defaults.
        ProgramValues& v = values(testProgram().program());
        v.PickedFiles =
            QStringList{testProgram().folder() + QStringLiteral("/soundbanks/random sounds/wren.wav"),
                        QStringLiteral("/nowhere/owl.night.ogg")};
        p.Command1_Click();
        p.slotLabel(3).setCaption(QStringLiteral("Rain, \"light\""));
        p.volumeSlider(2).setValue(40);
        p.frequencySlider(28).setValue(200);
    });
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(&Forms::frmcustom), data);
}

} // namespace ovalis::fuzz
