// Custom background load benchmark: the page's doload of a scenario part 2
// that names seventeen 30 s Ogg Vorbis files outside the program folder, all
// seventeen slots on. Timed on the UI thread from the call until it returns
// (the library decodes in the background). Between runs a part with every
// slot off is loaded, so each timed load starts all seventeen slots again.
// The first load meets files not decoded yet, as after a start; the later
// ones find them decoded. Headless, through the silent driver.
// Target: under 100 ms.
//
//   custom_background_load_bench [runs]        (default 20)
#include "common/loadbench.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "panels/custombackground/frmbackcustom.h"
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
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f(t.program());
    f.frmmain();
    frmbackcustom& page = f.frmbackcustom();

    // The two parts, written by the page itself.
    for (int k = 1; k <= 17; ++k) {
        const QString file = home.path() + QStringLiteral("/sound %1.ogg").arg(k);
        if (!bench::writeOgg(file, 110.0 * std::pow(2.0, k / 12.0))) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        page.SlotPath[std::size_t(k)] = t.program().storedSoundPath(file);
        page.Check[std::size_t(k)].setCaption(QStringLiteral("sound %1").arg(k));
    }
    const QString silent = t.folder() + QStringLiteral("/config/scenarios/Silent2.scs");
    const QString seventeen = t.folder() + QStringLiteral("/config/scenarios/Seventeen2.scs");
    page.dosave(silent);
    for (int k = 1; k <= 17; ++k)
        page.Check[std::size_t(k)].setValue(1);
    page.dosave(seventeen);
    // Nothing has loaded a sample yet.
    page.chameleonButton9_Click();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        page.doload(seventeen);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (t.sound().GetChannelsPlaying() != 17) {
            std::fprintf(stderr, "run %d: the load did not start every slot\n", run + 1);
            return 1;
        }
        if (run == 0) t.sound().waitForDecoding();
        page.doload(silent);
        // Without a device nothing mixes by itself: a short render lets the
        // mixer take the stops and free the voices for the next run.
        std::vector<float> mix(2 * 512);
        t.sound().renderOffline(mix.data(), 512);
        app.processEvents();
    }
    bench::reportLoads("custom background load, 17 Ogg files of 30 s", times);
    return 0;
}
