#pragma once
// Where the recorder's sound comes from.
//
//   StreamCapture   the system's capture, found, opened and read on a thread of its own: the sound server
//                   (first the monitor of the default output, what the computer plays, then its other
//                   sources: pulsecapture.h) or, with no sound server, SDL2's capture devices (sdlcapture.h)
//   StandInCapture  a known signal (a 440 Hz tone at half scale), for the tests and the screenshot tool
#include "recorder/capturesource.h"
#include "recorder/standincapture.h"
#include "recorder/streamcapture.h"

#include <memory>

namespace ovalis::recorder {

// The system's capture: the sound server while one answers, else SDL2. Returns at once: nothing here waits
// for a sound server.
std::unique_ptr<CaptureSource> makeSystemCapture();

} // namespace ovalis::recorder
