/*
 * Lists the sound server's sources and opens one of them for recording. The listing drives its own
 * PulseAudio main loop on the calling thread, so it can stop at a deadline or when the caller
 * gives up, and it tells a refused connection from a server that stays silent. Recording uses the
 * simple blocking interface, wrapped as a capture stream that owns its connection.
 */
#include "recorder/pulsecapture.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <chrono>
#include <thread>

namespace ovalis::recorder {

namespace {

// The server's own name for the monitor of whatever output is the default.
const char* const kDefaultMonitor = "@DEFAULT_MONITOR@";

// How long a listing waits for the server; one that does not answer by then is frozen.
constexpr auto kListingWait = std::chrono::seconds(2);

// Owns the connection it is given and frees it when destroyed.
class PulseStream : public StreamCapture::Stream {
public:
    explicit PulseStream(pa_simple* stream) : m_stream(stream) {}
    ~PulseStream() override { pa_simple_free(m_stream); }

    // Blocks until the whole request is filled, so it returns either most or -1, never a part. The
    // block must hold two floats for each frame.
    int read(float* block, int most) override {
        int code = 0;
        if (pa_simple_read(m_stream, block, size_t(most) * 2 * sizeof(float), &code) < 0) return -1;
        return most;
    }

private:
    pa_simple* m_stream;
};

} // namespace

// Leaves out untouched unless the answer is Listed. Giving up counts as NoAnswer, like a passed
// deadline.
PulseAnswer findPulseDevices(std::vector<CaptureDevice>& out, QString* why,
                             const std::function<bool()>& giveUp) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return PulseAnswer::NoServer;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Recorder");
    struct State {
        std::vector<CaptureDevice> sources;
        bool done = false;
    } state;
    // NOAUTOSPAWN keeps a mere listing from starting a sound server.
    bool ok = context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    bool refused = !ok;
    pa_operation* op = nullptr;
    // One deadline covers both connecting and listing.
    const auto until = std::chrono::steady_clock::now() + kListingWait;
    while (ok && !state.done && std::chrono::steady_clock::now() < until && !(giveUp && giveUp())) {
        // Iterates without blocking, with a 1 ms sleep below, so the deadline and giveUp are
        // checked even when the server sends nothing.
        if (pa_mainloop_iterate(loop, 0, nullptr) < 0) ok = false;
        const pa_context_state_t s = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(s)) {
            ok = false;
            refused = true;
        }
        // Sources can be asked for only once the context is ready; op also keeps the question from
        // being asked twice.
        if (s == PA_CONTEXT_READY && !op) {
            op = pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    // Called from within pa_mainloop_iterate on this same thread, so State needs
                    // no lock.
                    auto* st = static_cast<State*>(data);
                    if (eol) {
                        st->done = true;
                        return;
                    }
                    if (!info) return;
                    st->sources.push_back(
                        {QString::fromUtf8(info->description ? info->description : info->name), 1,
                         QString::fromUtf8(info->name)});
                },
                &state);
            if (!op) ok = false;
        }
        if (!state.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The error is read from the context, so this must come before the context is released.
    if (why && context && refused) *why = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
    if (op) pa_operation_unref(op);
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    if (ok && state.done) {
        // The default output's monitor comes first under the server's alias, so that choice is
        // resolved by the server when the stream is opened.
        out = {{QStringLiteral("Monitor of the default output"), 1, QString::fromLatin1(kDefaultMonitor)}};
        out.insert(out.end(), state.sources.begin(), state.sources.end());
        return PulseAnswer::Listed;
    }
    if (refused) return PulseAnswer::NoServer;
    if (why) *why = QStringLiteral("the sound server does not answer");
    return PulseAnswer::NoAnswer;
}

std::unique_ptr<StreamCapture::Stream> connectPulse(const QString& id, QString* why) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kCaptureRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // Asks for pieces of one capture block, in bytes; left to the server, the pieces could be much
    // larger and reach the reader late.
    attr.fragsize = uint32_t(StreamCapture::kBlockFrames * 2 * sizeof(float));
    int code = 0;
    const QByteArray name = id.toUtf8();
    pa_simple* stream = pa_simple_new(nullptr, "Recorder", PA_STREAM_RECORD, name.constData(), "Recording",
                                      &spec, nullptr, &attr, &code);
    if (!stream) {
        if (why) *why = QString::fromUtf8(pa_strerror(code));
        return nullptr;
    }
    return std::make_unique<PulseStream>(stream);
}

} // namespace ovalis::recorder
