#pragma once
// A capture source of a known signal: a 440 Hz tone at half scale, for the tests and the screenshot tool.
#include "recorder/capturesource.h"

#include <QElapsedTimer>

#include <utility>

namespace ovalis::recorder {

class StandInCapture : public CaptureSource {
public:
    static constexpr float kAmplitude = 0.5f;
    static constexpr double kFrequency = 440.0;

    // `realTime`: frames arrive as time passes (the screenshot tool); otherwise only as produce() makes them
    // (the tests).
    explicit StandInCapture(bool realTime = false) : m_realTime(realTime) {}

    QString name() const override { return QStringLiteral("stand-in"); }
    std::vector<CaptureDevice> devices() override;
    bool open(int index, QString* error) override;
    void close() override { m_open = false; }
    CaptureState state() const override {
        return !m_open ? CaptureState::Closed : away ? CaptureState::Away : CaptureState::Capturing;
    }
    std::vector<float> take() override;

    void produce(qint64 frames);
    bool isOpen() const { return m_open; }
    // Makes the next open() fail, as a device that went away.
    bool failOpen = false;
    // How many capture devices it offers (besides one output).
    int captureDevices = 1;
    // Lists nothing yet, as a capture whose thread has not looked.
    bool unlisted = false;
    // Gone from under an open capture, as a sound server that restarts; it produces nothing meanwhile.
    bool away = false;
    // What the capture has to say, once (a device that failed as it was reopened).
    QString error;
    QString takeError() override { return std::exchange(error, QString()); }

private:
    bool m_realTime;
    bool m_open = false;
    qint64 m_phase = 0;
    QElapsedTimer m_clock;
    qint64 m_producedByClock = 0;
};

} // namespace ovalis::recorder
