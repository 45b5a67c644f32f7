/*
 * Synthesizes a continuous sine tone and pushes it into the capture's queue, either when produce()
 * is called or, in real time, as take() finds time has passed.
 */
#include "recorder/standincapture.h"

#include <cmath>
#include <numbers>

namespace ovalis::recorder {

std::vector<CaptureDevice> StandInCapture::devices() {
    if (unlisted) return {};
    std::vector<CaptureDevice> list{{QStringLiteral("Stand-in tone"), 1, QStringLiteral("tone")},
                                    {QStringLiteral("Stand-in output"), 2, QStringLiteral("output")}};
    // With captureDevices at 3 this adds tones 2 and 3, at indices 2 and 3 behind the output;
    // open() still takes index 0 only.
    for (int i = 2; i <= captureDevices; ++i)
        list.push_back({QStringLiteral("Stand-in tone %1").arg(i), 1, QStringLiteral("tone%1").arg(i)});
    return list;
}

bool StandInCapture::open(int index, QString* error) {
    if (failOpen || index != 0) {
        if (error) *error = QStringLiteral("The stand-in device could not be opened.");
        return false;
    }
    m_open = true;
    m_clock.start();
    // Goes back to zero with the clock: a count left from an earlier open would make take() ask
    // for a negative number of frames.
    m_producedByClock = 0;
    return true;
}

void StandInCapture::produce(qint64 frames) {
    if (!m_open || away) return;
    std::vector<float> block(size_t(2 * frames));
    const double step = 2 * std::numbers::pi * kFrequency / kCaptureRate;
    for (qint64 i = 0; i < frames; ++i) {
        // The phase runs on across blocks and reopens, so the sine has no jump where they join.
        const float v = kAmplitude * float(std::sin(step * double(m_phase++)));
        block[size_t(2 * i)] = v;
        block[size_t(2 * i + 1)] = v;
    }
    m_queue->push(block.data(), frames);
}

std::vector<float> StandInCapture::take() {
    if (m_open && m_realTime) {
        const qint64 due = m_clock.elapsed() * kCaptureRate / 1000;
        produce(due - m_producedByClock);
        // Moves on even while away, so that time's frames are lost, not delivered in a burst on
        // return.
        m_producedByClock = due;
    }
    return CaptureSource::take();
}

} // namespace ovalis::recorder
