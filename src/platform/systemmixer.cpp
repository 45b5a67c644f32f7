#include "platform/systemmixer.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>

namespace ovalis {

namespace {

// How long the program waits for the sound server, at start and for each request. The main window polls
// every 50 ms on the UI thread, so a server that stops answering must not hold it for long.
constexpr auto kConnectWait = std::chrono::milliseconds(300);
constexpr auto kRequestWait = std::chrono::milliseconds(100);

class PulseSystemMixer : public SystemMixer {
public:
    ~PulseSystemMixer() override { close(); }

    bool open() override {
        close();
        m_loop = pa_mainloop_new();
        if (!m_loop) return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Sonmira Ovalis 6");
        // Never start a server of our own: without one the control simply stays still.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            close();
            return false;
        }
        const bool ready = runUntil(kConnectWait, [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            close();
            return false;
        }
        return true;
    }

    void close() override {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    bool isOpen() const override { return m_context != nullptr; }

    std::optional<std::uint32_t> volume() override {
        if (!readSink()) return std::nullopt;
        return pa_cvolume_max(&m_sink.volume);
    }

    std::uint32_t volumeMaximum() const override { return m_found ? PA_VOLUME_NORM : 0; }

    bool setVolume(std::uint32_t value) override {
        if (!readSink()) return false;
        // Scaling the channels keeps the output's balance, as the desktop's own slider does.
        pa_cvolume volumes = m_sink.volume;
        pa_cvolume_scale(&volumes, std::min<std::uint32_t>(value, PA_VOLUME_MAX));
        return wait(
            pa_context_set_sink_volume_by_name(m_context, m_sink.name.c_str(), &volumes, nullptr, nullptr));
    }

    std::optional<bool> mute() override {
        if (!readSink()) return std::nullopt;
        return m_sink.mute;
    }

    bool setMute(bool mute) override {
        if (!readSink()) return false;
        return wait(pa_context_set_sink_mute_by_name(m_context, m_sink.name.c_str(), mute, nullptr, nullptr));
    }

private:
    struct Sink {
        std::string name;
        pa_cvolume volume{};
        bool mute = false;
    };

    template <class Done> bool runUntil(std::chrono::milliseconds limit, Done done) {
        using namespace std::chrono;
        const auto end = steady_clock::now() + limit;
        while (!done()) {
            const auto left = duration_cast<microseconds>(end - steady_clock::now()).count();
            if (left <= 0) return false;
            if (pa_mainloop_prepare(m_loop, int(left)) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    bool wait(pa_operation* operation) {
        if (!operation) return false;
        const bool done = runUntil(
            kRequestWait, [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

    // The default output, looked up afresh: its name from the server, then its volume and mute.
    bool readSink() {
        if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) return false;
        std::string defaultName;
        bool answered = false;
        struct ServerReply {
            std::string* name;
            bool* answered;
        } server{&defaultName, &answered};
        wait(pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* reply = static_cast<ServerReply*>(data);
                if (info && info->default_sink_name) *reply->name = info->default_sink_name;
                *reply->answered = true;
            },
            &server));
        if (!answered || defaultName.empty()) return false;

        Sink sink;
        bool found = false;
        struct SinkReply {
            Sink* sink;
            bool* found;
        } reply{&sink, &found};
        wait(pa_context_get_sink_info_by_name(
            m_context, defaultName.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* r = static_cast<SinkReply*>(data);
                if (eol || !info) return;
                r->sink->name = info->name;
                r->sink->volume = info->volume;
                r->sink->mute = info->mute != 0;
                *r->found = true;
            },
            &reply));
        if (!found) return false;
        m_sink = sink;
        m_found = true;
        return true;
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    Sink m_sink;
    bool m_found = false;
};

} // namespace

std::unique_ptr<SystemMixer> SystemMixer::create() {
    return std::make_unique<PulseSystemMixer>();
}

} // namespace ovalis
