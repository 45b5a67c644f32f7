#include "platform/systemmixer.h"

#include "platform/backoff.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <vector>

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
        SoundServerLink::Reports reports;
        reports.connected = [this] { connected(); };
        reports.changed = [this] { read(); };
        reports.lost = [this] { lost(); };
        m_open = m_link->connect(std::move(reports));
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
            if (!m_state.connected || !m_state.output) return false;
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
            if (!m_state.connected || !m_state.output) return false;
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
        bool connected = false;
        // The wait before the next try, should this one fail: a lost server is tried again as a lost
        // output is, so a restarted server is back at once and one that stays away costs little.
        Backoff retry;
        bool reading = false, readAgain = false;
        Change<std::uint32_t> volume;
        Change<bool> mute;
    };

    // The rest runs on the link's thread, apart from the first write of a change. The mutex is never held
    // while the link is called: the link has a lock of its own, taken around these calls.
    void connected() {
        {
            std::lock_guard lock(m_mutex);
            m_state.connected = true;
            m_state.retry.reset();
        }
        read();
    }

    void lost() {
        std::chrono::milliseconds wait;
        {
            // What the server said last stays on show; wishes it never took are dropped with the answers
            // that will not come.
            std::lock_guard lock(m_mutex);
            m_state.connected = false;
            wait = m_state.retry.next();
        }
        m_link->reconnectAfter(wait);
    }

    void read() {
        {
            std::lock_guard lock(m_mutex);
            if (m_state.reading) {
                m_state.readAgain = true; // one more read once this one is answered
                return;
            }
            m_state.reading = true;
        }
        m_link->readDefaultOutput(
            [this](bool ok, std::optional<SoundServerLink::Output> output) { answered(ok, output); });
    }

    void answered(bool ok, const std::optional<SoundServerLink::Output>& output) {
        bool again;
        {
            std::lock_guard lock(m_mutex);
            // No answer leaves what was known as it was.
            if (ok) {
                if (output && m_state.output && output->name != m_state.output->name) {
                    // Another output is the default now: what was wanted of the last one does not carry over.
                    m_state.volume.wanted.reset();
                    m_state.mute.wanted.reset();
                }
                m_state.output = output;
                m_state.found = m_state.found || output.has_value();
            }
            again = m_state.readAgain;
            m_state.readAgain = false;
            m_state.reading = again;
        }
        if (again)
            m_link->readDefaultOutput(
                [this](bool ok, std::optional<SoundServerLink::Output> output) { answered(ok, output); });
    }

    // A write came back. Taken: the server holds the value now (answers come in order, so no earlier read
    // can still bring the old one), and the newest wish goes next. Refused, or not answered: the server's
    // own value stands, the wishes are dropped and the server is asked what it holds.
    template <class T, class Apply>
    std::optional<T> written(Change<T>& change, const std::string& name, T value, bool taken, Apply apply,
                             std::string& to, bool& readBack) {
        if (!taken) {
            change.wanted.reset();
            change.out = false;
            readBack = m_state.connected;
            return std::nullopt;
        }
        if (m_state.output && m_state.output->name == name) apply(*m_state.output, value);
        std::optional<T> next = change.done(value);
        if (next && m_state.output)
            to = m_state.output->name;
        else if (next)
            next = change.done(*next); // the output is gone: drop the wish
        return next;
    }

    void writeVolume(const std::string& name, std::uint32_t value) {
        m_link->writeVolume(name, value, [this, name, value](bool taken) {
            std::optional<std::uint32_t> next;
            std::string to;
            bool readBack = false;
            {
                std::lock_guard lock(m_mutex);
                next = written(
                    m_state.volume, name, value, taken,
                    [](SoundServerLink::Output& o, std::uint32_t v) { o.volume = v; }, to, readBack);
            }
            if (next) writeVolume(to, *next);
            if (readBack) read();
        });
    }

    void writeMute(const std::string& name, bool value) {
        m_link->writeMute(name, value, [this, name, value](bool taken) {
            std::optional<bool> next;
            std::string to;
            bool readBack = false;
            {
                std::lock_guard lock(m_mutex);
                next = written(
                    m_state.mute, name, value, taken, [](SoundServerLink::Output& o, bool v) { o.mute = v; },
                    to, readBack);
            }
            if (next) writeMute(to, *next);
            if (readBack) read();
        });
    }

    std::unique_ptr<SoundServerLink> m_link;
    bool m_open = false; // the window's thread only
    mutable std::mutex m_mutex;
    State m_state;
};

// The sound server through libpulse, on a threaded main loop of its own: requests are sent from any thread
// under the loop's lock (held only while the loop dispatches, never while it waits for the server) and
// answered on the loop's thread. Connections are made on the loop's thread too, so the window never waits
// for one.
class PulseLink final : public SoundServerLink {
public:
    ~PulseLink() override { disconnect(); }

    bool connect(Reports reports) override {
        disconnect();
        m_reports = std::move(reports);
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) return false;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        // The first try is due at once; later ones when the mixer asks.
        timeval now;
        pa_gettimeofday(&now);
        m_retry = api->time_new(api, &now, &PulseLink::due, this);
        if (!m_retry || pa_threaded_mainloop_start(m_loop) < 0) {
            disconnect();
            return false;
        }
        return true;
    }

    void disconnect() override {
        if (m_loop) pa_threaded_mainloop_stop(m_loop); // the loop's thread has ended when this returns
        // Answers that will never come.
        for (Request& r : m_requests) {
            if (!r.op) continue;
            pa_operation_cancel(r.op);
            pa_operation_unref(r.op);
        }
        m_requests.clear();
        dropContext();
        if (m_retry) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
            m_retry = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
        m_reports = Reports{};
    }

    void reconnectAfter(std::chrono::milliseconds delay) override {
        Locked locked(*this);
        if (!m_retry) return;
        timeval when;
        pa_gettimeofday(&when);
        pa_timeval_add(&when, pa_usec_t(delay.count()) * PA_USEC_PER_MSEC);
        pa_threaded_mainloop_get_api(m_loop)->time_restart(m_retry, &when);
    }

    void readDefaultOutput(std::function<void(bool, std::optional<Output>)> answer) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            answer(false, std::nullopt);
            return;
        }
        Request& r = track();
        r.answer = std::move(answer);
        r.op = pa_context_get_sink_info_by_name(m_context, "@DEFAULT_SINK@", &PulseLink::sinkInfo, &r);
        if (r.op) return;
        auto failed = finish(r).answer;
        locked.release();
        failed(false, std::nullopt);
    }

    void writeVolume(const std::string& output, std::uint32_t volume,
                     std::function<void(bool)> done) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            done(false);
            return;
        }
        // Scaling the channels keeps the output's balance, as the desktop's own slider does.
        pa_cvolume channels;
        if (const auto known = m_channels.find(output); known != m_channels.end())
            channels = known->second;
        else
            pa_cvolume_set(&channels, 2, PA_VOLUME_NORM);
        pa_cvolume_scale(&channels, std::min<std::uint32_t>(volume, PA_VOLUME_MAX));
        Request& r = track();
        r.done = std::move(done);
        r.op =
            pa_context_set_sink_volume_by_name(m_context, output.c_str(), &channels, &PulseLink::taken, &r);
        send(locked, r);
    }

    void writeMute(const std::string& output, bool mute, std::function<void(bool)> done) override {
        Locked locked(*this);
        if (!ready()) {
            locked.release();
            done(false);
            return;
        }
        Request& r = track();
        r.done = std::move(done);
        r.op =
            pa_context_set_sink_mute_by_name(m_context, output.c_str(), mute ? 1 : 0, &PulseLink::taken, &r);
        send(locked, r);
    }

    std::uint32_t volumeNormal() const override { return PA_VOLUME_NORM; }

private:
    struct Request {
        PulseLink* link = nullptr;
        pa_operation* op = nullptr;
        std::function<void(bool, std::optional<Output>)> answer;
        std::function<void(bool)> done;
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
        if (r.op) pa_operation_unref(r.op);
        out.answer = std::move(r.answer);
        out.done = std::move(r.done);
        out.found = std::move(r.found);
        m_requests.erase(r.self);
        return out;
    }
    void send(Locked& locked, Request& r) {
        if (r.op) return;
        auto failed = finish(r).done;
        locked.release();
        failed(false);
    }

    // On the loop's thread, with its lock held.
    void dropContext() {
        if (!m_context) return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    // A try at a connection: always a new context, for one that failed cannot be used again. (The old one
    // is let go here, not in its own report of the failure.)
    static void due(pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* self = static_cast<PulseLink*>(data);
        self->dropContext();
        self->m_lostReported = false;
        self->m_context = pa_context_new(pa_threaded_mainloop_get_api(self->m_loop), "Sonmira Ovalis 6");
        if (self->m_context) {
            pa_context_set_state_callback(self->m_context, &PulseLink::stateChanged, self);
            // Never start a server of our own: the mixer tries again until one is there.
            if (pa_context_connect(self->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) return;
        }
        self->reportLost();
    }

    void reportLost() {
        if (m_lostReported) return;
        m_lostReported = true;
        // The requests still out will never be answered by a context that failed: they are answered here.
        std::vector<Request> failed;
        while (!m_requests.empty()) {
            Request& r = m_requests.front();
            if (r.op) pa_operation_cancel(r.op);
            failed.push_back(finish(r));
        }
        for (Request& r : failed) {
            if (r.answer) r.answer(false, std::nullopt);
            if (r.done) r.done(false);
        }
        if (m_reports.lost) m_reports.lost();
    }

    static void stateChanged(pa_context* context, void* data) {
        auto* self = static_cast<PulseLink*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(context, &PulseLink::event, self);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            if (self->m_reports.connected) self->m_reports.connected();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->reportLost();
        }
    }

    static void event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
        auto* self = static_cast<PulseLink*>(data);
        if (self->m_reports.changed) self->m_reports.changed();
    }

    static void sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* data) {
        auto& r = *static_cast<Request*>(data);
        PulseLink& link = *r.link;
        if (eol == 0 && info) {
            r.found = Output{info->name, pa_cvolume_max(&info->volume), info->mute != 0};
            link.m_channels[info->name] = info->volume;
            return;
        }
        // The end of the list, or an error: "no such output" is an answer (the server has none), any other
        // error is none.
        const bool ok = eol > 0 || pa_context_errno(context) == PA_ERR_NOENTITY;
        const Request answered = link.finish(r);
        if (answered.answer) answered.answer(ok, answered.found);
    }

    static void taken(pa_context*, int success, void* data) {
        auto& r = *static_cast<Request*>(data);
        const Request answered = r.link->finish(r);
        if (answered.done) answered.done(success != 0);
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr; // the next try at a connection
    bool m_lostReported = false;      // for the present context
    Reports m_reports;
    std::list<Request> m_requests;                // sent and not yet answered
    std::map<std::string, pa_cvolume> m_channels; // each output's channel volumes, as last read
};

} // namespace

std::unique_ptr<SystemMixer> makeServerMixer(std::unique_ptr<SoundServerLink> link) {
    return std::make_unique<ServerMixer>(std::move(link));
}

std::unique_ptr<SystemMixer> SystemMixer::create() {
    return makeServerMixer(std::make_unique<PulseLink>());
}

} // namespace ovalis
