#include "platform/systemmixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <list>
#include <map>
#include <mutex>

namespace ovalis {

namespace {

// A change asked of the server: the value wanted last, and whether a write is out. One write at a time, the
// newest wish sent when it comes back: a drag's many moves never queue up at a slow server.
template <class T> struct Change {
    std::optional<T> wanted;
    bool out = false;

    // Takes a wish; true when it is to be sent now.
    bool want(T value, T known) {
        if (out) {
            wanted = value;
            return false;
        }
        if (value == known) { // nothing would change
            wanted.reset();
            return false;
        }
        wanted = value;
        out = true;
        return true;
    }
    // The write of `sent` came back; what to send next, if anything.
    std::optional<T> done(T sent) {
        if (wanted && *wanted != sent) return wanted;
        wanted.reset();
        out = false;
        return std::nullopt;
    }
};

class ServerMixer final : public SystemMixer {
public:
    explicit ServerMixer(std::unique_ptr<SoundServerLink> link) : m_link(std::move(link)) {}
    ~ServerMixer() override { close(); }

    bool open() override {
        close();
        m_open = m_link->connect([this] { read(); });
        return m_open;
    }

    void close() override {
        if (m_open) m_link->disconnect(); // no answer runs after this
        m_open = false;
        std::lock_guard lock(m_mutex);
        m_state = State{};
    }

    bool isOpen() const override { return m_open; }

    std::optional<std::uint32_t> volume() override {
        std::lock_guard lock(m_mutex);
        if (!m_state.output) return std::nullopt;
        return m_state.volume.wanted.value_or(m_state.output->volume);
    }

    std::uint32_t volumeMaximum() const override {
        std::lock_guard lock(m_mutex);
        return m_state.found ? m_link->volumeNormal() : 0;
    }

    bool setVolume(std::uint32_t value) override {
        std::string name;
        {
            std::lock_guard lock(m_mutex);
            if (!m_state.output) return false;
            if (!m_state.volume.want(value, m_state.output->volume)) return true;
            name = m_state.output->name;
        }
        writeVolume(name, value);
        return true;
    }

    std::optional<bool> mute() override {
        std::lock_guard lock(m_mutex);
        if (!m_state.output) return std::nullopt;
        return m_state.mute.wanted.value_or(m_state.output->mute);
    }

    bool setMute(bool mute) override {
        std::string name;
        {
            std::lock_guard lock(m_mutex);
            if (!m_state.output) return false;
            if (!m_state.mute.want(mute, m_state.output->mute)) return true;
            name = m_state.output->name;
        }
        writeMute(name, mute);
        return true;
    }

private:
    struct State {
        std::optional<SoundServerLink::Output> output; // as last read, with the writes that came back
        bool found = false;                            // an output has been known since opening
        bool reading = false, readAgain = false;
        Change<std::uint32_t> volume;
        Change<bool> mute;
    };

    // The rest runs on the link's thread, apart from the first write of a change. The mutex is never held
    // while the link is called: the link has a lock of its own, taken around these calls.
    void read() {
        {
            std::lock_guard lock(m_mutex);
            if (m_state.reading) {
                m_state.readAgain = true; // one more read once this one is answered
                return;
            }
            m_state.reading = true;
        }
        m_link->readDefaultOutput([this](std::optional<SoundServerLink::Output> output) { answered(output); });
    }

    void answered(const std::optional<SoundServerLink::Output>& output) {
        bool again;
        {
            std::lock_guard lock(m_mutex);
            if (output && m_state.output && output->name != m_state.output->name) {
                // Another output is the default now: what was wanted of the last one does not carry over.
                m_state.volume.wanted.reset();
                m_state.mute.wanted.reset();
            }
            m_state.output = output;
            m_state.found = m_state.found || output.has_value();
            again = m_state.readAgain;
            m_state.readAgain = false;
            m_state.reading = again;
        }
        if (again)
            m_link->readDefaultOutput(
                [this](std::optional<SoundServerLink::Output> output) { answered(output); });
    }

    void writeVolume(const std::string& name, std::uint32_t value) {
        m_link->writeVolume(name, value, [this, name, value] {
            std::optional<std::uint32_t> next;
            std::string to;
            {
                std::lock_guard lock(m_mutex);
                // The server took it: it holds this now (answers come in order, so no earlier read can
                // still bring the old value).
                if (m_state.output && m_state.output->name == name) m_state.output->volume = value;
                next = m_state.volume.done(value);
                if (next && m_state.output) to = m_state.output->name;
                else if (next) next = m_state.volume.done(*next); // the output is gone: drop the wish
            }
            if (next) writeVolume(to, *next);
        });
    }

    void writeMute(const std::string& name, bool value) {
        m_link->writeMute(name, value, [this, name, value] {
            std::optional<bool> next;
            std::string to;
            {
                std::lock_guard lock(m_mutex);
                if (m_state.output && m_state.output->name == name) m_state.output->mute = value;
                next = m_state.mute.done(value);
                if (next && m_state.output) to = m_state.output->name;
                else if (next) next = m_state.mute.done(*next);
            }
            if (next) writeMute(to, *next);
        });
    }

    std::unique_ptr<SoundServerLink> m_link;
    bool m_open = false; // the window's thread only
    mutable std::mutex m_mutex;
    State m_state;
};

// The sound server through libpulse, on a threaded main loop of its own: requests are sent from any thread
// under the loop's lock (held only while the loop dispatches, never while it waits for the server) and
// answered on the loop's thread.
class PulseLink final : public SoundServerLink {
public:
    ~PulseLink() override { disconnect(); }

    bool connect(std::function<void()> changed) override {
        disconnect();
        m_changed = std::move(changed);
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) return false;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Sonmira Ovalis 6");
        if (!m_context) {
            disconnect();
            return false;
        }
        pa_context_set_state_callback(m_context, &PulseLink::stateChanged, this);
        // Never start a server of our own; one that is not there yet may still come.
        const auto flags = pa_context_flags_t(PA_CONTEXT_NOAUTOSPAWN | PA_CONTEXT_NOFAIL);
        if (pa_context_connect(m_context, nullptr, flags, nullptr) < 0 || pa_threaded_mainloop_start(m_loop) < 0) {
            disconnect();
            return false;
        }
        return true;
    }

    void disconnect() override {
        if (m_loop) pa_threaded_mainloop_stop(m_loop); // the loop's thread has ended when this returns
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_requests.clear(); // answers that will never come
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
        m_changed = nullptr;
    }

    void readDefaultOutput(std::function<void(std::optional<Output>)> answer) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            answer(std::nullopt);
            return;
        }
        Request& r = track();
        r.answer = std::move(answer);
        pa_operation* op = pa_context_get_sink_info_by_name(m_context, "@DEFAULT_SINK@", &PulseLink::sinkInfo, &r);
        if (op) {
            pa_operation_unref(op);
            return;
        }
        auto failed = finish(r).answer;
        locked.release();
        failed(std::nullopt);
    }

    void writeVolume(const std::string& output, std::uint32_t volume, std::function<void()> done) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            done();
            return;
        }
        // Scaling the channels keeps the output's balance, as the desktop's own slider does.
        pa_cvolume channels;
        if (const auto known = m_channels.find(output); known != m_channels.end())
            channels = known->second;
        else
            pa_cvolume_set(&channels, 2, PA_VOLUME_NORM);
        pa_cvolume_scale(&channels, std::min<std::uint32_t>(volume, PA_VOLUME_MAX));
        m_channels[output] = channels;
        Request& r = track();
        r.done = std::move(done);
        pa_operation* op = pa_context_set_sink_volume_by_name(m_context, output.c_str(), &channels,
                                                              &PulseLink::taken, &r);
        send(locked, op, r);
    }

    void writeMute(const std::string& output, bool mute, std::function<void()> done) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            done();
            return;
        }
        Request& r = track();
        r.done = std::move(done);
        pa_operation* op =
            pa_context_set_sink_mute_by_name(m_context, output.c_str(), mute ? 1 : 0, &PulseLink::taken, &r);
        send(locked, op, r);
    }

    std::uint32_t volumeNormal() const override { return PA_VOLUME_NORM; }

private:
    struct Request {
        PulseLink* link = nullptr;
        std::function<void(std::optional<Output>)> answer;
        std::function<void()> done;
        std::optional<Output> found;
        std::list<Request>::iterator self;
    };

    // The loop's lock, unless on the loop's own thread, which holds it already while it dispatches.
    class Locked {
    public:
        explicit Locked(PulseLink& link)
            : m_loop(link.m_loop && !pa_threaded_mainloop_in_thread(link.m_loop) ? link.m_loop : nullptr) {
            if (m_loop) pa_threaded_mainloop_lock(m_loop);
        }
        ~Locked() { release(); }
        void release() {
            if (m_loop) pa_threaded_mainloop_unlock(m_loop);
            m_loop = nullptr;
        }

    private:
        pa_threaded_mainloop* m_loop;
    };

    bool ready() const { return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY; }

    Request& track() {
        m_requests.emplace_front();
        m_requests.front().link = this;
        m_requests.front().self = m_requests.begin();
        return m_requests.front();
    }
    // Takes a request off the list, handing back what was to run.
    Request finish(Request& r) {
        Request out;
        out.answer = std::move(r.answer);
        out.done = std::move(r.done);
        out.found = std::move(r.found);
        m_requests.erase(r.self);
        return out;
    }
    void send(Locked& locked, pa_operation* op, Request& r) {
        if (op) {
            pa_operation_unref(op);
            return;
        }
        auto failed = finish(r).done;
        locked.release();
        failed();
    }

    static void stateChanged(pa_context* context, void* data) {
        auto* self = static_cast<PulseLink*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(context, &PulseLink::event, self);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(op);
        }
        // Ready, or gone: either way what is known changes.
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
            if (self->m_changed) self->m_changed();
    }

    static void event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
        auto* self = static_cast<PulseLink*>(data);
        if (self->m_changed) self->m_changed();
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto& r = *static_cast<Request*>(data);
        PulseLink& link = *r.link;
        if (eol == 0 && info) {
            r.found = Output{info->name, pa_cvolume_max(&info->volume), info->mute != 0};
            link.m_channels[info->name] = info->volume;
            return;
        }
        // The end of the list, or an error: answer with what came.
        const Request answered = link.finish(r);
        if (answered.answer) answered.answer(answered.found);
    }

    static void taken(pa_context*, int, void* data) {
        auto& r = *static_cast<Request*>(data);
        const Request answered = r.link->finish(r);
        if (answered.done) answered.done();
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::function<void()> m_changed;
    std::list<Request> m_requests;                // sent and not yet answered
    std::map<std::string, pa_cvolume> m_channels; // each output's channel volumes, as last read or written
};

} // namespace

std::unique_ptr<SystemMixer> makeServerMixer(std::unique_ptr<SoundServerLink> link) {
    return std::make_unique<ServerMixer>(std::move(link));
}

std::unique_ptr<SystemMixer> SystemMixer::create() {
    return makeServerMixer(std::make_unique<PulseLink>());
}

} // namespace ovalis
