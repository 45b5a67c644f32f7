#pragma once
// The sound server's capture: the monitor of the default output (what the computer plays) first, then the
// server's sources.
#include "recorder/streamcapture.h"

#include <functional>

namespace ovalis::recorder {

// What a look for the sound server found.
enum class PulseAnswer { Listed, NoServer, NoAnswer };

// Lists the server's sources (the monitor of the default output first) with a short-lived connection: a
// server that is not there (NoServer) and one that does not answer in a few seconds (NoAnswer, a frozen
// server) are told apart, since only for the first is another system worth a try.
// It gives up (NoAnswer) as soon as `giveUp` says so.
PulseAnswer findPulseDevices(std::vector<CaptureDevice>& out, QString* why,
                             const std::function<bool()>& giveUp = {});

// Opens a source of the server by name.
std::unique_ptr<StreamCapture::Stream> connectPulse(const QString& id, QString* why);

} // namespace ovalis::recorder
