// Scenario load benchmark: the main window loads a scenario with twenty
// looping slots on (all seventeen of background bank one and three of bank
// two), timed from the call of doload until it returns with the scenario
// controls enabled again. Between runs a scenario with every slot off is
// loaded, so each timed load starts all twenty slots. The sounds are the
// shipped 45 s loops of the built program folder; the first run also decodes
// them (samples are kept for the process afterwards). Headless, on a
// temporary program folder, through the silent driver.
// Target: under 150 ms.
//
//   scenario_load_bench [runs]        (default 20)
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "panels/background/frmback.h"
#include "platform/testing/testprogram.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ovalis;

namespace {

// The built-in loops of the twenty slots, as the installation ships them.
bool copyLoops(test::TestProgram& t) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 51, 52, 53}) {
        const QString name = QStringLiteral("/bin/%1.isz").arg(n);
        QFile::remove(t.folder() + name);
        if (!QFile::copy(QStringLiteral(OVALIS_PROGRAM_DIR) + name, t.folder() + name)) {
            std::fprintf(stderr, "no %s in %s: build the program folder first\n", qPrintable(name),
                         OVALIS_PROGRAM_DIR);
            return false;
        }
    }
    return true;
}

void save(test::TestProgram& t, frmmain& main, const QString& name) {
    t.dialogs().answerInputBox(name);
    main.chameleonButton3_Click();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // The two scenarios are made in one program and loaded in another, so
    // the first timed load meets sounds not decoded yet, as after a start.
    QList<QPair<QString, QByteArray>> scenarioFiles;
    {
        test::TestProgram maker{mainProgramTitle(), mainProgramExeName()};
        if (!copyLoops(maker)) return 1;
        Forms f(maker.program());
        frmmain& main = f.frmmain();
        save(maker, main, QStringLiteral("Silence"));
        for (int k = 1; k <= 17; ++k)
            f.frmback().Check[std::size_t(k)].setValue(1);
        for (int k = 1; k <= 3; ++k)
            f.frmback2().Check[std::size_t(k)].setValue(1);
        save(maker, main, QStringLiteral("Twenty"));
        const QDir folder(maker.folder() + QStringLiteral("/config/scenarios"));
        for (const QString& file : folder.entryList(QDir::Files))
            scenarioFiles.append({file, maker.readFile(QStringLiteral("config/scenarios/") + file)});
    }
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    if (!copyLoops(t)) return 1;
    for (const auto& [file, contents] : scenarioFiles)
        t.writeFile(QStringLiteral("config/scenarios/") + file, contents);
    Forms f(t.program());
    frmmain& main = f.frmmain();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        main.doload(QStringLiteral("Twenty"));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!main.chameleonButton4.isEnabled() || f.frmback().slotChannel(17) <= 0 ||
            f.frmback2().slotChannel(3) <= 0) {
            std::fprintf(stderr, "run %d: the load did not start every slot\n", run + 1);
            return 1;
        }
        main.doload(QStringLiteral("Silence"));
        // Without a device nothing mixes by itself: a short render lets the
        // mixer take the stops and free the voices for the next run.
        std::vector<float> mix(2 * 512);
        t.sound().renderOffline(mix.data(), 512);
        app.processEvents();
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf(
        "scenario load, 20 shipped 45 s loops: first %.1f ms, median %.1f ms, worst %.1f ms over %d runs "
        "(target < 150 ms)\n",
        first, times[times.size() / 2], times.back(), runs);
    return 0;
}
