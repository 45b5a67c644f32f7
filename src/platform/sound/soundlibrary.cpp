#include "platform/sound/soundlibrary.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/nolinkopen.h"
#include "platform/disk/poollookups.h"
#include "platform/disk/watchedpool.h"
#include "platform/regularfile.h"
#include "platform/sound/decoder.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output.h"
#include "platform/sound/pcmdecoder.h"
#include "platform/sound/samplestream.h"
#include "platform/sound/soundfile.h"
#include "platform/sound/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ovalis {

using sound::Command;
using sound::CommandType;
using sound::Mixer;

namespace {

// The callers ask for 32 channels, but a full scenario holds 34 loops plus the random sounds at once; the
// library keeps at least this many, at no cost while they are idle.
constexpr int kMinChannels = 128;
constexpr int kMaxChannels = 256;
constexpr int kChannelBits = 8; // channel number in the low bits of a handle, generation above
// How long a seek waits for a stream's reader while a refill reads from it.
constexpr auto kSeekPatience = std::chrono::milliseconds(100);
constexpr std::uint32_t kMaxGeneration = (1u << (31 - kChannelBits)) - 1;

int clampByte(int v) {
    return std::clamp(v, 0, 255);
}

// Pan is a balance: the centre leaves both sides at full level, and only the side away from the pan is turned
// down, reaching silence at the far end. Mono and stereo samples follow the same law.
void panGains(int volume, int pan, float& left, float& right) {
    const float v = float(clampByte(volume)) / 255.0f;
    const int p = clampByte(pan);
    left = v * (p <= 128 ? 1.0f : float(255 - p) / 127.0f);
    right = v * (p >= 128 ? 1.0f : float(p) / 128.0f);
}

int framesForMs(int ms, int rate) {
    // SDL wants a power of two; take the nearest one to the asked-for time.
    const int want = std::max(64, ms * rate / 1000);
    int p = 64;
    while (p * 2 <= want)
        p *= 2;
    return (want - p < 2 * p - want) ? p : 2 * p;
}

// What names a file whose sound is decoded: its device and inode, as the open file says. Never a path made
// canonical, which would resolve the user's links again, each time, wherever they lead by then.
using FileKey = std::pair<dev_t, ino_t>;
// The date and size it had: a file rewritten since is decoded again.
struct KnownFile {
    timespec modified{};
    off_t size = 0;
    bool operator==(const KnownFile& o) const {
        return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               size == o.size;
    }
};
// The files whose sound is already decoded: a look-up that finds its file among them reads nothing more of
// it.
struct KnownFiles {
    std::mutex mutex;
    std::map<FileKey, KnownFile> files;
    bool has(const FileKey& key, const KnownFile& f) {
        std::lock_guard lock(mutex);
        const auto it = files.find(key);
        return it != files.end() && it->second == f;
    }
};

} // namespace

// What a look-up for Sample_Load finds on the pool: the file opened where its path led, its identity, date
// and size from the open file, and its header read (unless the sound is known already). The look-up owns it
// until the library takes it, so a library closed before a stuck look-up returns frees nothing under it.
struct SoundLibrary::Lookup {
    bool found = false; // a plain file that is there
    int error = 0;      // why it could not be opened; 0 where nothing, or no plain file, is there
    FileKey key{};
    KnownFile stamp{};
    std::string reached; // where it was opened, and each play of a streamed one opens it
    sound::PathKind kind = sound::PathKind::Named; // how those opens take it
    std::unique_ptr<sound::SoundFile> file; // its header read; null when the file is known or not sound

    // The file is opened once, and everything else is asked of the open file: a name looked up again could
    // lead elsewhere by now. A file whose sound is decoded already, as `looked` (the walk's look at what it
    // reached) finds it, is not opened at all: the same sounds loaded again need no descriptor. Without a
    // walk, the name as given is looked at for it, as it is opened.
    static Lookup run(std::string reached, sound::PathKind kind, const std::optional<struct stat>& looked,
                      KnownFiles& known) {
        Lookup l;
        l.reached = std::move(reached);
        l.kind = kind;
        struct stat st {};
        if (looked)
            st = *looked;
        else if (kind != sound::PathKind::Named || ::stat(l.reached.c_str(), &st) != 0)
            st.st_mode = 0; // nothing looked at
        if (S_ISREG(st.st_mode) && known.has({st.st_dev, st.st_ino}, {st.st_mtim, st.st_size})) {
            l.found = true;
            l.key = {st.st_dev, st.st_ino};
            l.stamp = {st.st_mtim, st.st_size};
            return l;
        }
        const int fd = kind == sound::PathKind::Reached
                           ? openReachedForReading(l.reached.c_str(), l.error, &st)
                           : openRegularForReading(l.reached.c_str(), l.error, &st);
        if (fd < 0) return l;
        l.found = true;
        l.key = {st.st_dev, st.st_ino};
        l.stamp = {st.st_mtim, st.st_size};
        if (known.has(l.key, l.stamp))
            ::close(fd);
        else
            l.file = sound::SoundFile::adopt(fd, st);
        return l;
    }
};

// How a result that comes back on another thread reaches the UI thread: the program's poster runs
// update() from its event loop. Shared with the background work, which may outlive the library.
struct SoundLibrary::Notice {
    std::mutex mutex;
    std::function<void(std::function<void()>)> post;
    std::vector<std::function<void()>> finished; // what update() runs: the late look-ups' answers
    SoundLibrary* library = nullptr; // cleared when the library goes; only touched on the UI thread

    static void fire(const std::shared_ptr<Notice>& notice, std::function<void()> then) {
        std::lock_guard lock(notice->mutex);
        notice->finished.push_back(std::move(then));
        if (!notice->post) return;
        notice->post([weak = std::weak_ptr<Notice>(notice)] {
            const auto n = weak.lock();
            if (n && n->library) n->library->update();
        });
    }
};

struct SoundLibrary::Engine {
    Engine(int rate, int voices, bool offline, Poster post)
        : offline(offline), mixer(rate, voices), voiceSample(std::size_t(voices)), decoder(rate),
          lookups(lookupCalls, std::move(post)), voiceStream(std::size_t(voices)) {}
    ~Engine() {
        if (output) output->stop();
        filler.stop();
    }

    // The fill worker keeps the ring of every playing stream and streamed sample filled. Offline, the render
    // fills them itself before it mixes.
    // `file` keys its refills (the path the user gave; "" for a source that is not a file).
    void startFilling(const std::shared_ptr<sound::Refillable>& buffer, const std::string& file) {
        if (!offline) filler.add(buffer, file);
    }

    const bool offline; // no device and no clock: the caller mixes with renderOffline
    // The decoding shares each sample it writes into, so the samples may go before a stuck read returns.
    Mixer mixer;
    // Every sound held: decoded, being decoded, streamed, or a streamed one kept whole.
    std::vector<std::shared_ptr<const sound::Sample>> samples;
    // A sample handle names a decoded sound and the loop mode it was loaded with. The pages load the same
    // files again on every scenario and never free a sample; a file loaded again unchanged shares the sound
    // already decoded, so memory stays bounded by the files in use rather than by the number of loads.
    struct Handle {
        const sound::Sample* sample; // null while its file is looked up, and for good if it is not sound
        bool loop;
        bool pending = false; // looked up still
    };
    std::vector<Handle> handles;
    std::shared_ptr<KnownFiles> known = std::make_shared<KnownFiles>();
    // A streamed sound that a play found short enough to hold (its header promised far more): every handle
    // of it plays the sound kept whole from then on.
    const sound::Sample* playable(std::size_t handle) {
        const sound::Sample* s = handles[handle].sample;
        if (!s || !s->streamed) return s;
        auto whole = s->streamed->whole();
        if (!whole) return s;
        samples.push_back(std::move(whole));
        replace(s, samples.back().get());
        return samples.back().get();
    }
    struct Decoded {
        KnownFile stamp;
        const sound::Sample* sample;
    };
    std::map<FileKey, Decoded> decoded;
    // The file each name loaded last led to: a name that leads to another file now (one saved under it by
    // a rename) lets go of the sound of the file it led to, unless another name still leads there.
    std::map<std::string, FileKey> named;
    // A sound that another takes the place of (its file rewritten, or a streamed one kept whole): every
    // handle of it plays the new one from now on, and it goes once no voice plays it. The pages load their
    // files again at every scenario and never free a handle, so without this a file re-dated before each
    // load (a sync tool, a re-export) would cost its whole decoded size again at every load.
    void replace(const sound::Sample* old, const sound::Sample* now) {
        if (old == now) return;
        for (Handle& h : handles)
            if (h.sample == old) h.sample = now;
        for (auto& entry : decoded)
            if (entry.second.sample == old) entry.second.sample = now;
        replaced.push_back(old);
        release();
    }
    // Frees the sounds replaced that no voice plays any more (what the mixer borrows stays valid until it
    // reports the voice ended).
    void release() {
        std::erase_if(replaced, [this](const sound::Sample* old) {
            if (std::find(voiceSample.begin(), voiceSample.end(), old) != voiceSample.end()) return false;
            std::erase_if(samples, [old](const auto& s) { return s.get() == old; });
            return true;
        });
    }
    std::vector<const sound::Sample*> replaced;
    // What each voice plays, until the mixer reports it ended.
    std::vector<const sound::Sample*> voiceSample;
    sound::Decoder decoder;
    // The look-ups of the files loaded, written off as every question of a disk is. A load whose file has
    // not answered within the moment takes its answer when it comes (tookLookup).
    WatchedPool::Client lookupCalls{kLookupStuckAfter};
    PoolLookups<std::shared_ptr<Lookup>> lookups;
    std::deque<Command> overflow; // commands that found the queue full, sent in order later
    // What plays the mix in real time; none offline. Stopped before the mixer and the samples go.
    std::unique_ptr<sound::Output> output;
    // Stream buses: what each plays until the mixer reports it free.
    std::array<std::shared_ptr<sound::Stream>, Mixer::kMaxStreams> busStream;
    // The read-ahead of each voice that plays a streamed sample, until the mixer reports the voice free.
    std::vector<std::shared_ptr<sound::SampleStream>> voiceStream;
    sound::FillWorker filler;
};

SoundLibrary::SoundLibrary()
    : m_streamThreshold(sound::Decoder::kStreamAboveBytes), m_notice(std::make_shared<Notice>()) {
    m_notice->library = this;
}

SoundLibrary::~SoundLibrary() {
    {
        std::lock_guard lock(m_notice->mutex);
        m_notice->post = nullptr;
        m_notice->finished.clear();
    }
    m_notice->library = nullptr;
    Close();
}

bool SoundLibrary::SetBufferSize(int milliseconds) {
    m_bufferMs = std::clamp(milliseconds, 10, 1000);
    return !m_engine;
}

bool SoundLibrary::SetOutput(int outputType) {
    if (outputType < FSOUND_OUTPUT_AUTODETECT || outputType > FSOUND_OUTPUT_NOSOUND_NONREALTIME) return false;
    m_output = outputType;
    return !m_engine;
}

void SoundLibrary::setOutputDevices(std::shared_ptr<sound::OutputDevices> devices) {
    m_devices = std::move(devices);
    m_drivers.clear();
}

sound::OutputDevices& SoundLibrary::devices() {
    if (!m_devices) m_devices = sound::sdlOutputDevices();
    return *m_devices;
}

void SoundLibrary::refreshDrivers() {
    // What the output's thread last read: asking the system here could hold the window for as long as a
    // sound server takes to answer. Until it has answered, the default output and no sound.
    if (m_engine && m_engine->output) {
        std::vector<std::string> read = m_engine->output->drivers();
        if (!read.empty()) m_drivers = std::move(read);
    }
    if (m_drivers.empty()) m_drivers = {sound::kDefaultOutputName, sound::kSilentOutputName};
}

int SoundLibrary::GetNumDrivers() {
    refreshDrivers();
    return int(m_drivers.size());
}

const char* SoundLibrary::GetDriverName(int driver) {
    if (m_drivers.empty()) refreshDrivers();
    if (driver < 0 || driver >= int(m_drivers.size())) return nullptr;
    const std::string& name = m_drivers[std::size_t(driver)];
    auto it = std::find(m_returnedNames.begin(), m_returnedNames.end(), name);
    if (it == m_returnedNames.end()) it = m_returnedNames.insert(m_returnedNames.end(), name);
    return it->c_str();
}

bool SoundLibrary::SetDriver(int driver, std::string name) {
    m_driver = driver;
    m_driverName = std::move(name);
    return !m_engine;
}

SoundLibrary::DriverPick SoundLibrary::driverPick() const {
    if (m_engine && m_engine->output) {
        const sound::Output::Choice choice = m_engine->output->pick();
        // The running output's, unless the driver was set again since Init.
        if (choice.driver == m_driver) return {choice.driver, choice.name};
    }
    return {m_driver, m_driverName};
}

bool SoundLibrary::Init(int mixRate, int maxSoftwareChannels, unsigned flags) {
    (void)flags; // effects on the system channel are always available
    if (m_engine) return false;
    if (mixRate < 8000 || mixRate > 192000) return false;
    const int channels = std::clamp(maxSoftwareChannels, kMinChannels, kMaxChannels);
    const int voices = 2 * channels + 16; // room for stopped sounds still fading out
    // A late look-up's answer is taken from update(), which the poster has the window's thread call.
    Poster post = [notice = m_notice](std::function<void()> take) { Notice::fire(notice, std::move(take)); };
    m_engine = std::make_unique<Engine>(mixRate, voices, m_output == FSOUND_OUTPUT_NOSOUND_NONREALTIME,
                                        std::move(post));
    m_engine->decoder.setStreamThreshold(m_streamThreshold);
    m_channels.assign(std::size_t(channels), Channel{});
    m_voiceBusy.assign(std::size_t(voices), false);
    m_systemPaused = false;
    m_holding = false;
    m_fx.clear();
    m_unitsUsed = {};

    if (m_engine->offline) return true;
    devices();
    m_engine->output =
        std::make_unique<sound::Output>(m_engine->mixer, framesForMs(m_bufferMs, mixRate), m_devices);
    sound::Output& output = *m_engine->output;
    // The output named, if a name is given; else the driver number counts in the list last handed out when
    // that list holds any of the system's outputs, otherwise in the first list with outputs that the
    // output's thread reads (a sound server may not answer at once), the default output playing until then.
    if (m_output == FSOUND_OUTPUT_NOSOUND)
        output.startSilent();
    else
        output.start(sound::Output::Choice{m_driver, m_driverName, m_drivers});
    return true;
}

void SoundLibrary::Close() {
    if (!m_engine) return;
    m_engine.reset();
    m_channels.clear();
    m_voiceBusy.clear();
    m_fx.clear();
    m_streams.clear();
    m_deferred.clear();
    m_holding = false;
    m_systemPaused = false;
}

int SoundLibrary::mixRate() const {
    return m_engine ? m_engine->mixer.rate() : 0;
}

int SoundLibrary::outputLatency() const {
    return m_engine ? m_engine->mixer.latency() : 0;
}

std::string SoundLibrary::activeDriverName() const {
    if (!m_engine) return {};
    return m_engine->output ? m_engine->output->name() : "Offline";
}

void SoundLibrary::poll() {
    if (!m_engine) return;
    sound::VoiceEnded ev;
    bool voiceEnded = false;
    while (m_engine->mixer.events.pop(ev)) {
        if (ev.voice < m_voiceBusy.size()) {
            m_voiceBusy[ev.voice] = false;
            m_engine->voiceSample[ev.voice] = nullptr;
            voiceEnded = true;
            if (auto& stream = m_engine->voiceStream[ev.voice]) {
                m_engine->filler.remove(stream.get());
                stream.reset();
            }
        }
        const int c = int(ev.playId & ((1u << kChannelBits) - 1));
        if (c >= int(m_channels.size())) continue;
        Channel& ch = m_channels[std::size_t(c)];
        if (ch.active && ((ch.generation << kChannelBits) | std::uint32_t(c)) == ev.playId) ch.active = false;
    }
    if (voiceEnded && !m_engine->replaced.empty()) m_engine->release();
    std::vector<std::function<void()>> ended;
    sound::StreamEvent se;
    while (m_engine->mixer.streamEvents.pop(se)) {
        if (se.bus >= m_engine->busStream.size()) continue;
        m_engine->filler.remove(m_engine->busStream[se.bus].get());
        m_engine->busStream[se.bus].reset();
        if (!se.ended) continue;
        const auto slot = std::find_if(m_streams.begin(), m_streams.end(),
                                       [&](const StreamSlot& s) { return s.bus == se.bus && s.id == se.id; });
        if (slot == m_streams.end()) continue;
        if (slot->onEnd) ended.push_back(std::move(slot->onEnd));
        m_streams.erase(slot);
    }
    flushOverflow();
    {
        std::lock_guard lock(m_notice->mutex);
        for (auto& f : m_notice->finished)
            ended.push_back(std::move(f));
        m_notice->finished.clear();
    }
    for (auto& f : ended)
        f();
}

void SoundLibrary::flushOverflow() {
    auto& q = m_engine->overflow;
    while (!q.empty() && m_engine->mixer.commands.push(q.front()))
        q.pop_front();
}

void SoundLibrary::send(const Command& cmd) {
    flushOverflow();
    auto& waiting = m_engine->overflow;
    if (waiting.empty() && m_engine->mixer.commands.push(cmd)) return;
    // The mixer is not keeping up (or not running): keep the commands in order, but let a new volume or pan
    // replace one still waiting for the same play, so a stalled device cannot make this grow without end.
    if (cmd.type == CommandType::SetGains && !waiting.empty() &&
        waiting.back().type == CommandType::SetGains && waiting.back().playId == cmd.playId) {
        waiting.back() = cmd;
        return;
    }
    waiting.push_back(cmd);
}

int SoundLibrary::Sample_Load(int index, const std::string& name, unsigned mode, int offset, int length) {
    (void)index, (void)offset, (void)length;
    poll();
    if (!m_engine) return 0;
    Engine& e = *m_engine;
    const bool loop = (mode & FSOUND_LOOP_NORMAL) != 0;
    // The file is read on the pool, never here: a disk that hangs must not hold the window. Its path is
    // walked under the key of the disk it leads to, and the file then read under its own name, as its
    // decoding is: a share that does not answer holds one thread however many sounds are loaded from it, and
    // a file whose reads hang on a disk that answers holds up only itself.
    // The program's walk hands over the path it reached, with no link in it: the file is opened there
    // following none in any of its names, so a link put there since (a folder swapped for a link into a
    // share that stopped answering) is not followed. Without it, the name as given, links and all. The read
    // is run by the queued job, which is where the path is known.
    const sound::PathKind kind = m_diskReads ? sound::PathKind::Reached : sound::PathKind::Named;
    struct Reached {
        std::string path;
        std::optional<struct stat> looked;
    };
    auto at = std::make_shared<Reached>(Reached{name, std::nullopt});
    auto lookup = e.lookups.startRead(
        [&](WatchedPool::Job read) {
            if (m_diskReads)
                m_diskReads(
                    e.lookupCalls, name,
                    [read = std::move(read), at](const std::string& reached, const struct stat* looked) {
                        at->path = reached;
                        if (looked) at->looked = *looked;
                        return read();
                    });
            else
                e.lookupCalls.post(name, std::move(read), true);
        },
        [at, kind, known = e.known]() -> std::optional<std::shared_ptr<Lookup>> {
            return std::make_shared<Lookup>(Lookup::run(at->path, kind, at->looked, *known));
        });
    // Waited for a moment (answerpatience.h), so that a missing file or one that is not sound still gives 0
    // at once. A file that has not answered by then (a hung disk) gets a handle that is silent until its
    // look-up comes back; while an earlier one is still out, a scenario whose sounds all sit on a hung disk
    // must not hold the window the whole moment for each of them.
    if (e.lookups.waitAMoment({lookup})) {
        Lookup& found = *lookup->found();
        const sound::Sample* sample = bind(found, name);
        if (!sample) {
            // A missing file is the caller's to tell; a failure of the program or the disk is said here, as
            // it is for a late answer, since the caller sees only the 0.
            if (found.error != 0 && found.error != ENOENT && found.error != ENOTDIR)
                std::fprintf(stderr, "%s\n", sound::soundNotOpened(name, found.error).c_str());
            return 0;
        }
        e.handles.push_back({sample, loop});
    } else {
        e.handles.push_back({nullptr, loop, true});
        e.lookups.whenAnswered(
            lookup, [this, handle = e.handles.size() - 1, name](const std::shared_ptr<Lookup>& found) {
                tookLookup(handle, name, *found);
            });
    }
    return int(e.handles.size());
}

const sound::Sample* SoundLibrary::bind(Lookup& lookup, const std::string& name) {
    Engine& e = *m_engine;
    if (!lookup.found) return nullptr;
    const sound::Sample* found = nullptr;
    const auto known = e.decoded.find(lookup.key);
    if (known != e.decoded.end() && known->second.stamp == lookup.stamp) {
        found = known->second.sample;
    } else {
        // Its reads keep the key of the name as given, as its look-up's did; a streamed one's plays open it
        // where the look-up did.
        auto sample = e.decoder.start(std::move(lookup.file), lookup.reached, name, lookup.kind);
        if (!sample) return nullptr;
        found = sample.get();
        e.samples.push_back(std::move(sample));
        {
            std::lock_guard lock(e.known->mutex);
            e.known->files[lookup.key] = lookup.stamp;
        }
        // The file rewritten since its last decoding (a new date, a new size): the new one takes its place.
        if (known != e.decoded.end()) e.replace(known->second.sample, found);
        e.decoded[lookup.key] = {lookup.stamp, found};
    }
    // The name led to another file before (one saved over it by a rename): that file's sound goes with it,
    // unless another name still leads there.
    const auto before = e.named.find(name);
    if (before != e.named.end() && before->second != lookup.key) {
        const FileKey old = before->second;
        before->second = lookup.key;
        const bool stillNamed = std::any_of(e.named.begin(), e.named.end(),
                                            [&](const auto& entry) { return entry.second == old; });
        const auto gone = e.decoded.find(old);
        if (!stillNamed && gone != e.decoded.end()) {
            const sound::Sample* oldSample = gone->second.sample;
            e.decoded.erase(gone);
            {
                std::lock_guard lock(e.known->mutex);
                e.known->files.erase(old);
            }
            e.replace(oldSample, found);
        }
    } else if (before == e.named.end()) {
        e.named.emplace(name, lookup.key);
    }
    return found;
}

void SoundLibrary::tookLookup(std::size_t handle, const std::string& name, Lookup& lookup) {
    Engine::Handle& h = m_engine->handles[handle];
    h.sample = bind(lookup, name);
    h.pending = false;
    if (!h.sample) std::fprintf(stderr, "%s\n", sound::soundNotOpened(name, lookup.error).c_str());
    // The plays asked for meanwhile start now, with the volume, pan, loop and pause given them since.
    for (std::size_t k = 0; k < m_deferred.size();) {
        const Deferred d = m_deferred[k];
        if (d.sample != handle) {
            ++k;
            continue;
        }
        m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(k));
        Channel& c = m_channels[d.channel];
        c.deferred = false;
        if (!h.sample) {
            m_voiceBusy[std::size_t(c.voice)] = false;
            c.active = false; // as if it had played to its end
            continue;
        }
        startVoice(c, int(d.channel), handle);
    }
}

std::size_t SoundLibrary::memoryUsed() const {
    if (!m_engine) return 0;
    std::size_t bytes = 0;
    for (const auto& s : m_engine->samples)
        bytes += std::size_t(s->ready.load()) * s->channels * sizeof(std::int16_t);
    for (const auto& s : m_engine->voiceStream)
        if (s) bytes += s->bytes();
    return bytes;
}

SoundLibrary::Channel* SoundLibrary::channelFor(int handle) {
    poll();
    if (!m_engine || handle <= 0) return nullptr;
    const auto index = std::size_t(handle & ((1 << kChannelBits) - 1));
    const auto generation = std::uint32_t(handle) >> kChannelBits;
    if (index >= m_channels.size()) return nullptr;
    Channel& c = m_channels[index];
    return (c.active && c.generation == generation) ? &c : nullptr;
}

int SoundLibrary::takeChannel(int requested) {
    if (requested >= 0) return requested < int(m_channels.size()) ? requested : -1;
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].active) return int(i);
    // All busy: the oldest sound that ends by itself gives way; loops are never cut.
    int oldest = -1;
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].loop &&
            (oldest < 0 || m_channels[i].serial < m_channels[std::size_t(oldest)].serial))
            oldest = int(i);
    return oldest;
}

void SoundLibrary::stopChannel(Channel& c) {
    c.active = false;
    if (c.deferred) { // it never reached the mixer: its voice is free at once
        const std::size_t index = std::size_t(&c - m_channels.data());
        std::erase_if(m_deferred, [index](const Deferred& d) { return d.channel == index; });
        m_voiceBusy[std::size_t(c.voice)] = false;
        c.deferred = false;
        return;
    }
    Command cmd;
    cmd.type = CommandType::Stop;
    cmd.voice = std::uint16_t(c.voice);
    cmd.playId = (c.generation << kChannelBits) | std::uint32_t(&c - m_channels.data());
    send(cmd);
}

int SoundLibrary::PlaySound(int channel, int sample) {
    poll();
    if (!m_engine || sample <= 0 || sample > int(m_engine->handles.size())) return -1;
    if (channel != FSOUND_FREE && channel < 0) return -1;
    const Engine::Handle& h = m_engine->handles[std::size_t(sample - 1)];
    if (!h.pending && !h.sample) return -1; // looked up and found to be no sound
    const int index = takeChannel(channel);
    if (index < 0) return -1;
    const auto freeVoice = std::find(m_voiceBusy.begin(), m_voiceBusy.end(), false);
    if (freeVoice == m_voiceBusy.end()) return -1;
    Channel& c = m_channels[std::size_t(index)];
    if (c.active) stopChannel(c);

    c.generation = c.generation >= kMaxGeneration ? 1 : c.generation + 1;
    c.voice = int(freeVoice - m_voiceBusy.begin());
    c.active = true;
    c.loop = h.loop;
    c.paused = false;
    c.muted = false;
    c.volume = 255;
    c.pan = 128;
    c.serial = ++m_serial;
    *freeVoice = true;
    if (h.pending) {
        // Its file has not answered yet: the play holds its channel and voice, silent, and starts when the
        // look-up comes back (or ends then, if the file is no sound).
        c.deferred = true;
        m_deferred.push_back({std::size_t(index), std::size_t(sample - 1)});
    } else {
        startVoice(c, index, std::size_t(sample - 1));
    }
    return int((c.generation << kChannelBits) | std::uint32_t(index));
}

void SoundLibrary::startVoice(Channel& c, int index, std::size_t sample) {
    const sound::Sample* played = m_engine->playable(sample);
    const int handle = int((c.generation << kChannelBits) | std::uint32_t(index));
    Command cmd;
    cmd.type = CommandType::Play;
    cmd.voice = std::uint16_t(c.voice);
    cmd.playId = std::uint32_t(handle);
    cmd.flag = c.loop ? 1 : 0;
    cmd.play.sample = played;
    cmd.play.stream = nullptr;
    m_engine->voiceSample[std::size_t(c.voice)] = played;
    if (played->streamed) {
        // Each play streams on its own, so the same file can sound on several channels at different places.
        // The worker opens the file: the UI thread only sets up the ring.
        auto stream = std::make_shared<sound::SampleStream>(played->streamed, m_engine->mixer.rate());
        cmd.play.stream = stream.get();
        m_engine->startFilling(stream, played->streamed->key);
        m_engine->voiceStream[std::size_t(c.voice)] = std::move(stream);
    }
    panGains(c.muted ? 0 : c.volume, c.pan, cmd.play.left, cmd.play.right);
    cmd.play.sentNs = Mixer::nowNs();
    send(cmd);
    if (c.paused) {
        Command pause;
        pause.type = CommandType::SetPaused;
        pause.voice = cmd.voice;
        pause.playId = cmd.playId;
        pause.flag = 1;
        send(pause);
    }
}

bool SoundLibrary::StopSound(int channel) {
    Channel* c = channelFor(channel);
    if (!c) return false;
    stopChannel(*c);
    return true;
}

void SoundLibrary::sendGains(const Channel& c, int handle) {
    Command cmd;
    cmd.type = CommandType::SetGains;
    cmd.voice = std::uint16_t(c.voice);
    cmd.playId = std::uint32_t(handle);
    panGains(c.muted ? 0 : c.volume, c.pan, cmd.gains[0], cmd.gains[1]);
    send(cmd);
}

bool SoundLibrary::SetVolume(int channel, int volume) {
    Channel* c = channelFor(channel);
    if (!c) return false;
    if (c->volume != clampByte(volume)) {
        c->volume = clampByte(volume);
        sendGains(*c, channel);
    }
    return true;
}

bool SoundLibrary::SetPan(int channel, int pan) {
    Channel* c = channelFor(channel);
    if (!c) return false;
    if (c->pan != clampByte(pan)) {
        c->pan = clampByte(pan);
        sendGains(*c, channel);
    }
    return true;
}

bool SoundLibrary::SetLoopMode(int channel, unsigned loopMode) {
    Channel* c = channelFor(channel);
    if (!c) return false;
    c->loop = (loopMode & FSOUND_LOOP_NORMAL) != 0;
    Command cmd;
    cmd.type = CommandType::SetLoop;
    cmd.voice = std::uint16_t(c->voice);
    cmd.playId = std::uint32_t(channel);
    cmd.flag = c->loop ? 1 : 0;
    send(cmd);
    return true;
}

bool SoundLibrary::SetPaused(int channel, bool paused) {
    if (channel == FSOUND_SYSTEMCHANNEL) {
        poll();
        if (!m_engine) return false;
        const bool realtime = !m_engine->offline;
        if (paused && !m_holding && realtime && m_engine->overflow.empty()) {
            m_engine->mixer.beginHold(Mixer::nowNs());
            m_holding = true;
        }
        Command cmd;
        cmd.type = CommandType::SystemPause;
        cmd.flag = paused ? 1 : 0;
        send(cmd);
        if (!paused && m_holding) {
            m_engine->mixer.endHold();
            m_holding = false;
        }
        m_systemPaused = paused;
        return true;
    }
    Channel* c = channelFor(channel);
    if (!c) return false;
    c->paused = paused;
    Command cmd;
    cmd.type = CommandType::SetPaused;
    cmd.voice = std::uint16_t(c->voice);
    cmd.playId = std::uint32_t(channel);
    cmd.flag = paused ? 1 : 0;
    send(cmd);
    return true;
}

bool SoundLibrary::SetMute(int channel, bool mute) {
    Channel* c = channelFor(channel);
    if (!c) return false;
    if (c->muted != mute) {
        c->muted = mute;
        sendGains(*c, channel);
    }
    return true;
}

bool SoundLibrary::GetMute(int channel) {
    const Channel* c = channelFor(channel);
    return c && c->muted;
}

bool SoundLibrary::GetPaused(int channel) {
    if (channel == FSOUND_SYSTEMCHANNEL) return m_engine && m_systemPaused;
    const Channel* c = channelFor(channel);
    return c && c->paused;
}

bool SoundLibrary::IsPlaying(int channel) {
    return channelFor(channel) != nullptr;
}

int SoundLibrary::GetVolume(int channel) {
    const Channel* c = channelFor(channel);
    return c ? c->volume : 0;
}

int SoundLibrary::GetPan(int channel) {
    const Channel* c = channelFor(channel);
    return c ? c->pan : 0;
}

int SoundLibrary::GetLoopMode(int channel) {
    const Channel* c = channelFor(channel);
    return c ? int(c->loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF) : 0;
}

int SoundLibrary::GetMaxChannels() const {
    return int(m_channels.size());
}

int SoundLibrary::GetChannelsPlaying() {
    poll();
    return int(
        std::count_if(m_channels.begin(), m_channels.end(), [](const Channel& c) { return c.active; }));
}

int SoundLibrary::FX_Enable(int channel, int fxType) {
    poll();
    if (!m_engine || channel != FSOUND_SYSTEMCHANNEL) return -1;
    Command defaults;
    sound::UnitKind kind;
    int pool;
    if (fxType == FSOUND_FX_PARAMEQ) {
        kind = sound::UnitKind::ParamEq;
        pool = Mixer::kMaxEqUnits;
        defaults.type = CommandType::FxEq;
        defaults.eq = sound::EqParams{};
    } else if (fxType == FSOUND_FX_I3DL2REVERB) {
        kind = sound::UnitKind::Reverb;
        pool = Mixer::kMaxReverbUnits;
        defaults.type = CommandType::FxReverb;
        defaults.reverb = sound::ReverbParams{};
    } else if (fxType == FSOUND_FX_ECHO) {
        kind = sound::UnitKind::Echo;
        pool = Mixer::kMaxEchoUnits;
        defaults.type = CommandType::FxEcho;
        defaults.echo = sound::EchoParams{};
    } else {
        return -1;
    }
    // The n-th unit of a kind always takes pool unit n, so a rebuilt chain reuses the units (and their state)
    // of the chain it replaces.
    int& used = m_unitsUsed[std::size_t(kind)];
    if (used >= pool) return -1;
    FxUnit unit{FxUnitInfo{m_nextFx, fxType, {}, {}, {}}, used++};
    m_fx.push_back(unit);
    m_nextFx = m_nextFx == 0x7fffffff ? 1 : m_nextFx + 1;

    defaults.voice = std::uint16_t(unit.unit);
    send(defaults); // a new unit starts from its defaults
    Command append;
    append.type = CommandType::FxAppend;
    append.flag = std::uint8_t(kind);
    append.voice = std::uint16_t(unit.unit);
    send(append);
    return unit.info.handle;
}

bool SoundLibrary::FX_Disable(int channel) {
    poll();
    if (!m_engine || channel != FSOUND_SYSTEMCHANNEL) return false;
    m_fx.clear();
    m_unitsUsed = {};
    Command cmd;
    cmd.type = CommandType::FxClear;
    send(cmd);
    return true;
}

SoundLibrary::FxUnit* SoundLibrary::fxFor(int fxid, int type) {
    poll();
    if (!m_engine) return nullptr;
    for (FxUnit& u : m_fx)
        if (u.info.handle == fxid && u.info.type == type) return &u;
    return nullptr;
}

std::vector<FxUnitInfo> SoundLibrary::fxChain() const {
    std::vector<FxUnitInfo> chain;
    for (const FxUnit& u : m_fx)
        chain.push_back(u.info);
    return chain;
}

bool SoundLibrary::FX_SetParamEQ(int fxid, float center, float bandwidth, float gain) {
    FxUnit* u = fxFor(fxid, FSOUND_FX_PARAMEQ);
    if (!u) return false;
    Command cmd;
    cmd.type = CommandType::FxEq;
    cmd.voice = std::uint16_t(u->unit);
    cmd.eq = u->info.eq = sound::EqParams{center, bandwidth, gain};
    send(cmd);
    return true;
}

bool SoundLibrary::FX_SetI3DL2Reverb(int fxid, int room, int roomHF, float roomRolloffFactor, float decayTime,
                                     float decayHFRatio, int reflections, float reflectionsDelay, int reverb,
                                     float reverbDelay, float diffusion, float density, float hfReference) {
    FxUnit* u = fxFor(fxid, FSOUND_FX_I3DL2REVERB);
    if (!u) return false;
    Command cmd;
    cmd.type = CommandType::FxReverb;
    cmd.voice = std::uint16_t(u->unit);
    cmd.reverb = u->info.reverb = sound::ReverbParams{
        float(room),      float(roomHF), roomRolloffFactor, decayTime, decayHFRatio, float(reflections),
        reflectionsDelay, float(reverb), reverbDelay,       diffusion, density,      hfReference};
    send(cmd);
    return true;
}

bool SoundLibrary::FX_SetEcho(int fxid, float wetDryMix, float feedback, float leftDelay, float rightDelay,
                              int panDelay) {
    FxUnit* u = fxFor(fxid, FSOUND_FX_ECHO);
    if (!u) return false;
    Command cmd;
    cmd.type = CommandType::FxEcho;
    cmd.voice = std::uint16_t(u->unit);
    cmd.echo = u->info.echo = sound::EchoParams{wetDryMix, feedback, leftDelay, rightDelay, panDelay};
    send(cmd);
    return true;
}

bool SoundLibrary::renderOffline(float* interleavedStereo, int frames) {
    if (!m_engine || !m_engine->offline || frames < 0) return false;
    poll();
    while (!m_engine->overflow.empty()) {
        m_engine->mixer.render(interleavedStereo, 0, false); // takes what is queued, mixes nothing
        flushOverflow();
    }
    // The streams are filled for each piece before it is mixed, so an offline render never runs short.
    constexpr int kPiece = sound::Stream::kCapacity / 2;
    for (int done = 0; done < frames;) {
        const int n = std::min(kPiece, frames - done);
        for (const auto& s : m_engine->busStream)
            if (s) s->fill(n);
        for (const auto& s : m_engine->voiceStream)
            if (s) s->fill(n);
        m_engine->mixer.render(interleavedStereo + 2 * done, n, false);
        done += n;
    }
    if (frames == 0) m_engine->mixer.render(interleavedStereo, 0, false);
    poll();
    return true;
}

SoundLibrary::StreamSlot* SoundLibrary::streamFor(int handle) {
    poll();
    if (!m_engine || handle <= 0) return nullptr;
    for (StreamSlot& s : m_streams)
        if (s.handle == handle) return &s;
    return nullptr;
}

bool SoundLibrary::startOnBus(StreamSlot& slot, std::unique_ptr<sound::StreamReader> reader,
                              std::int64_t startFrame, std::int64_t seekFallback) {
    Engine& e = *m_engine;
    const auto free = std::find(e.busStream.begin(), e.busStream.end(), nullptr);
    if (free == e.busStream.end()) return false;
    // Nothing is read here: the worker reads the first piece a few milliseconds from now, and a disk that
    // hangs holds up that worker, never this thread.
    const std::string file = reader->file();
    auto stream = std::make_shared<sound::Stream>(std::move(reader), startFrame);
    if (seekFallback >= 0) stream->seekFirst(seekFallback);
    *free = stream;
    slot.stream = stream;
    slot.bus = int(free - e.busStream.begin());
    slot.id = m_nextStreamId++;
    e.startFilling(stream, file); // first: the ring knows whom to wake before the mixer sees it
    Command cmd;
    cmd.type = CommandType::StreamStart;
    cmd.voice = std::uint16_t(slot.bus);
    cmd.playId = slot.id;
    cmd.streamStart.stream = stream.get();
    cmd.streamStart.gain = slot.gain;
    send(cmd);
    return true;
}

void SoundLibrary::stopBus(const StreamSlot& slot) {
    // The ring keeps what the fade-out needs; the reader goes with the slot.
    Command cmd;
    cmd.type = CommandType::StreamStop;
    cmd.voice = std::uint16_t(slot.bus);
    cmd.playId = slot.id;
    send(cmd);
}

int SoundLibrary::Stream_Start(std::unique_ptr<sound::StreamReader> reader, std::int64_t startFrame,
                               float gain, std::function<void()> onEnd, bool seekThere) {
    poll();
    if (!m_engine || !reader) return -1;
    StreamSlot slot;
    slot.gain = std::max(gain, 0.0f);
    slot.onEnd = std::move(onEnd);
    if (!startOnBus(slot, std::move(reader), std::max<std::int64_t>(startFrame, 0), seekThere ? 0 : -1))
        return -1;
    slot.handle = m_nextStream;
    m_nextStream = m_nextStream == 0x7fffffff ? 1 : m_nextStream + 1;
    m_streams.push_back(std::move(slot));
    return m_streams.back().handle;
}

bool SoundLibrary::Stream_SetGain(int stream, float gain) {
    StreamSlot* s = streamFor(stream);
    if (!s) return false;
    s->gain = std::max(gain, 0.0f);
    Command cmd;
    cmd.type = CommandType::StreamGain;
    cmd.voice = std::uint16_t(s->bus);
    cmd.playId = s->id;
    cmd.gains[0] = s->gain;
    send(cmd);
    return true;
}

bool SoundLibrary::Stream_Stop(int stream) {
    StreamSlot* s = streamFor(stream);
    if (!s) return false;
    stopBus(*s);
    s->stream->stop(); // a read in progress is not waited for: the reader goes with the ring
    m_streams.erase(m_streams.begin() + (s - m_streams.data()));
    return true;
}

bool SoundLibrary::Stream_Seek(int stream, std::int64_t frame) {
    StreamSlot* s = streamFor(stream);
    if (!s || std::find(m_engine->busStream.begin(), m_engine->busStream.end(), nullptr) ==
                  m_engine->busStream.end())
        return false;
    // A seek needs the reader, which a refill may be using: a piece takes milliseconds, but a read
    // stuck on a hung disk is not waited out.
    auto reader = s->stream->takeReader(kSeekPatience);
    if (!reader) return false;
    // The new bus's worker seeks (a seek reads); if the reader cannot go there, it goes on from where the
    // old bus stood.
    const StreamSlot old = *s;
    stopBus(old);
    return startOnBus(*s, std::move(reader), std::max<std::int64_t>(frame, 0), old.stream->position());
}

std::int64_t SoundLibrary::Stream_Position(int stream) {
    const StreamSlot* s = streamFor(stream);
    return s ? s->stream->position() : 0;
}

bool SoundLibrary::Stream_IsPlaying(int stream) {
    return streamFor(stream) != nullptr;
}

void SoundLibrary::setStreamThreshold(std::size_t bytes) {
    m_streamThreshold = bytes;
    if (m_engine) m_engine->decoder.setStreamThreshold(bytes);
}

void SoundLibrary::waitForDecoding() {
    if (!m_engine) return;
    m_engine->lookupCalls.waitIdle();
    poll(); // the look-ups that came late start their decoding
    m_engine->decoder.waitIdle();
    poll();
}

int SoundLibrary::stuckDecoding() const {
    return m_engine ? m_engine->decoder.stuck() + m_engine->lookupCalls.stuck() : 0;
}

int SoundLibrary::stuckFilling() const {
    return m_engine ? m_engine->filler.stuck() : 0;
}

void SoundLibrary::setPoster(std::function<void(std::function<void()>)> post) {
    std::lock_guard lock(m_notice->mutex);
    m_notice->post = std::move(post);
}

void SoundLibrary::setDiskReads(DiskReads reads) {
    m_diskReads = std::move(reads);
}

} // namespace ovalis
