// Scenario load benchmark: the main window loads a scenario with twenty
// looping slots on (all seventeen of background bank one and three of bank
// two), timed from the call of doload until it returns with the scenario
// controls enabled again. Between runs a scenario with every slot off is
// loaded, so each timed load starts all twenty slots. The first run also
// decodes the twenty sounds (samples are kept for the process afterwards).
// Headless, on a temporary program folder, through the silent driver.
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

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ovalis;

namespace {

// Two seconds of a soft tone, as long as a typical built-in loop's opening.
void writeTone(const QString& path, double hz) {
    constexpr int kRate = 44100;
    std::vector<short> samples(std::size_t(kRate) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000 * std::sin(2 * M_PI * hz * double(i) / kRate));
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) return;
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

void writeTones(test::TestProgram& t) {
    for (int n = 1; n <= 17; ++n)
        writeTone(t.folder() + QStringLiteral("/bin/%1.isz").arg(n), 200 + 20 * n);
    for (int n = 51; n <= 53; ++n)
        writeTone(t.folder() + QStringLiteral("/bin/%1.isz").arg(n), 300 + 10 * n);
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
        writeTones(maker);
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
    writeTones(t);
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
    std::printf("scenario load, 20 looping slots: first %.1f ms, median %.1f ms, worst %.1f ms over %d runs "
                "(target < 150 ms)\n",
                first, times[times.size() / 2], times.back(), runs);
    return 0;
}
