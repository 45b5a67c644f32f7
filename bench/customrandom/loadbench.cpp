// Custom random load benchmark: the page's doload of a scenario part 3 that
// names twenty-eight 10 s Ogg Vorbis files outside the program folder. Timed
// on the UI thread from the call until it returns (the library decodes in
// the background). The first load meets files not decoded yet, as after a
// start; the later ones find them decoded. Headless, through the silent
// driver. Target: under 100 ms.
//
//   custom_random_load_bench [runs]        (default 20)
#include "common/loadbench.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/testing/testprogram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ovalis;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;

    QTemporaryDir home;
    // The part, written by the page of a program of its own after a pick of
    // the 28 files, so nothing is decoded before the first timed load.
    QStringList picked;
    for (int k = 1; k <= frmcustom::kSlots; ++k) {
        const QString file = home.path() + QStringLiteral("/sound %1.ogg").arg(k);
        if (!bench::writeOgg(file, 110.0 * std::pow(2.0, k / 12.0), 10)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        picked << file;
    }
    const QString part = home.path() + QStringLiteral("/Birds3.scs");
    {
        test::TestProgram writer{mainProgramTitle(), mainProgramExeName()};
        Forms w(writer.program());
        w.frmmain();
        values(writer.program()).PickedFiles = picked;
        w.frmcustom().Command1_Click();
        w.frmcustom().dosave(part);
    }

    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f(t.program());
    f.frmmain();
    frmcustom& page = f.frmcustom();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        page.doload(part);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        for (int k = 1; k <= frmcustom::kSlots; ++k) {
            if (page.slotSample(k) == 0 || page.slotLabel(k).Caption() == QStringLiteral("Not Found")) {
                std::fprintf(stderr, "run %d: slot %d did not load\n", run + 1, k);
                return 1;
            }
        }
        if (run == 0) t.sound().waitForDecoding();
        app.processEvents();
    }
    bench::reportLoads("custom random load, 28 Ogg files of 10 s", times);
    return 0;
}
