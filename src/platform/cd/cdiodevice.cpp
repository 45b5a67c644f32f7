// The libcdio backend of CdDevice.
#include "platform/disk/answerpatience.h"
#include "platform/cd/cddevice.h"
#include "platform/disk/poollookups.h"
#include "platform/sound/soundlibrary.h"

#include <QFile>
#include <QString>

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::cd {

namespace {

// libcdio reports an empty drive or a missing image on stderr; the player says it on its own display.
void quietLog(cdio_log_level_t, const char*) {}

// The open drive or image, shared by the device's calls on the pool: its looks at the disc, the reads of the
// play in progress and the eject. They run one at a time, queued under the drive's path; the mutex guards the
// handle all the same. The window's side never touches it.
struct Handle {
    std::mutex mutex;
    std::optional<bool> image; // a disc image (a regular file) or a drive; unknown until looked at
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr; // cdparanoia, set up on the first read of a real drive
    cdrom_paranoia_t* paranoia = nullptr;
    std::int32_t paranoiaNext = -1;
    bool paranoiaFailed = false;

    ~Handle() { close(); }
    void closeParanoia() {
        if (paranoia) cdio_paranoia_free(paranoia);
        if (drive) cdio_cddap_close_no_free_cdio(drive);
        paranoia = nullptr;
        drive = nullptr;
        paranoiaNext = -1;
        paranoiaFailed = false;
    }
    void close() {
        closeParanoia();
        if (cdio) cdio_destroy(cdio);
        cdio = nullptr;
    }
};

class CdioSource : public SectorSource {
public:
    explicit CdioSource(std::shared_ptr<Handle> handle) : m_handle(std::move(handle)) {}

    int read(std::int32_t sector, int count, std::int16_t* out) override {
        std::lock_guard lock(m_handle->mutex);
        Handle& h = *m_handle;
        if (!h.cdio) return 0;
        if (h.image == false && !h.paranoia && !h.paranoiaFailed) {
            // cdparanoia corrects the jitter and scratches of a real drive's audio reads.
            h.drive = cdio_cddap_identify_cdio(h.cdio, CDDA_MESSAGE_FORGETIT, nullptr);
            if (h.drive && cdio_cddap_open(h.drive) == 0) h.paranoia = cdio_paranoia_init(h.drive);
            if (h.paranoia) {
                cdio_paranoia_modeset(h.paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
            } else {
                h.closeParanoia();
                h.paranoiaFailed = true;
            }
        }
        if (!h.paranoia)
            return cdio_read_audio_sectors(h.cdio, out, sector, std::uint32_t(count)) == DRIVER_OP_SUCCESS
                       ? count
                       : 0;
        if (sector != h.paranoiaNext) cdio_paranoia_seek(h.paranoia, sector, SEEK_SET);
        for (int i = 0; i < count; ++i) {
            const std::int16_t* got = cdio_paranoia_read(h.paranoia, nullptr);
            if (!got) {
                h.paranoiaNext = -1;
                return i;
            }
            std::memcpy(out + std::size_t(i) * kSectorFrames * 2, got, kSectorBytes);
        }
        h.paranoiaNext = sector + count;
        return count;
    }

private:
    std::shared_ptr<Handle> m_handle;
};

// What a look at the disc found. Looks run on the pool (a disc image on a disk gone quiet, or a drive stuck
// on a scratch, can take any time to answer) under the drive's or image's path, behind its other calls; the
// window polls, and is told what the last look that came back found.
struct Look {
    bool answered = true;             // false: the same disc as before, what was read stands
    bool changed = false;             // the disc was found changed: the play of the old one ends
    std::vector<std::int32_t> starts; // track 1 first, then the end of the audio; empty without a disc
    std::optional<bool> image;        // what is at the path, once known
};

class CdioDevice : public StreamedCdDevice {
public:
    CdioDevice(std::string path, SoundLibrary& sound)
        : StreamedCdDevice(sound), m_path(std::move(path)), m_handle(std::make_shared<Handle>()) {}

    // Asks what is at the path (a regular file is a disc image; anything else is taken as a drive) and
    // starts the first look at the disc. The question waits on the disk the path leads to, a moment
    // (answerPatience) as every file a window opens does: false when nothing is there. A path that does not
    // answer in time (an image on a share gone quiet) leaves a device without a disc, whose first look waits
    // for the answer: images tried one after another on a dead share wait on one thread there.
    bool open() {
        m_kind = m_kinds.startAt(QString::fromStdString(m_path), [](const QString& reached) {
            struct stat info {};
            return stat(QFile::encodeName(reached).constData(), &info) != 0 ? -1
                   : S_ISREG(info.st_mode)                                  ? 1
                                                                            : 0;
        });
        if (m_kinds.wait({m_kind}, answerPatience()) && m_kind->found() < 0) return false;
        look(true);
        return true;
    }

    bool mediaPresent() override {
        takeAnswer();
        if (m_trayOpen) {
            // A real tray can be pushed back in by hand: look for a disc again, now and then.
            if (!isImage()) look(true);
        } else if (!isImage()) {
            // Another disc, or none, makes the table of contents the handle holds stale.
            look(false);
        }
        const bool present = !m_trayOpen && !m_starts.empty();
        if (!present) halt(m_trayOpen ? Mode::Open : Mode::NotReady);
        return present;
    }

    int trackCount() override { return m_starts.empty() || m_trayOpen ? 0 : int(m_starts.size()) - 1; }

    std::int32_t trackStart(int track) override {
        if (track < 1 || track > trackCount() + 1) return -1;
        return m_starts[std::size_t(track - 1)];
    }

    Mode mode() override {
        if (!mediaPresent()) return m_trayOpen ? Mode::Open : Mode::NotReady;
        return StreamedCdDevice::mode();
    }

    // The tray opens on the pool, after the calls to the drive already out: the window never waits for a
    // drive that is busy or stuck. A look out now tells nothing of the tray that follows.
    bool eject() override {
        halt(Mode::Open);
        m_lookStale = m_look != nullptr;
        cdCalls().run(m_path, [handle = m_handle] {
            std::lock_guard lock(handle->mutex);
            handle->closeParanoia();
            if (handle->image == false && handle->cdio) {
                cdio_eject_media(&handle->cdio); // frees the handle
                handle->close();
            }
        });
        m_trayOpen = true;
        m_starts.clear();
        return true;
    }

protected:
    std::shared_ptr<SectorSource> source() override { return std::make_shared<CdioSource>(m_handle); }
    std::string deviceKey() const override { return m_path; }

private:
    // What the window knows of the path; until a look tells, it is taken as a drive.
    bool isImage() const { return m_image.value_or(false); }

    // Starts a look at the disc unless one is out or what is at the path is not known yet: `reopen` opens
    // the drive or image afresh, otherwise the drive is asked whether its disc changed and opened afresh
    // only then. The first look, once what is at the path is known, opens it.
    void look(bool reopen) {
        if (m_look) return;
        if (m_kind) {
            if (!m_kinds.wait({m_kind}, std::chrono::milliseconds(0))) return;
            if (m_kind->found() >= 0) m_image = m_kind->found() == 1;
            m_kind.reset();
            reopen = true;
        }
        m_look = m_looks.start(m_path, [handle = m_handle, path = m_path, image = m_image, reopen] {
            Look found;
            {
                std::lock_guard lock(handle->mutex);
                if (!handle->image) handle->image = image;
                if (!handle->image) {
                    struct stat info {};
                    if (stat(path.c_str(), &info) == 0) handle->image = S_ISREG(info.st_mode);
                }
                found.image = handle->image;
                const bool image = handle->image.value_or(false);
                if (!reopen && handle->cdio && cdio_get_media_changed(handle->cdio) != 1) {
                    found.answered = false; // the same disc: what was read stands
                } else {
                    found.changed = !reopen;
                    handle->close();
                    if (handle->image.has_value() && (!image || imageDataFilesAreRegular(path))) {
                        handle->cdio = cdio_open(path.c_str(), image ? DRIVER_UNKNOWN : DRIVER_DEVICE);
                        if (!handle->cdio && image) handle->cdio = cdio_open(path.c_str(), DRIVER_BINCUE);
                    }
                    if (handle->cdio) found.starts = readToc(handle->cdio);
                }
            }
            return found;
        });
    }

    // Takes in what the last look found, once it is back.
    void takeAnswer() {
        if (!m_look || !m_looks.wait({m_look}, std::chrono::milliseconds(0))) return;
        const Look found = m_look->found();
        m_look.reset();
        if (found.image) m_image = found.image;
        if (std::exchange(m_lookStale, false) || !found.answered) return;
        if (m_starts.empty() && !found.starts.empty()) setMode(Mode::Stopped); // a disc has come
        m_starts = found.starts;
        if (found.changed) halt(Mode::Stopped);
        if (m_trayOpen && !m_starts.empty()) m_trayOpen = false;
    }

    // The audio tracks' starts and the end of the last; a data track ends the list (its sectors are no
    // audio).
    static std::vector<std::int32_t> readToc(CdIo_t* p) {
        std::vector<std::int32_t> starts;
        const track_t first = cdio_get_first_track_num(p);
        const track_t count = cdio_get_num_tracks(p);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return starts;
        for (track_t t = first; t < first + count; ++t) {
            if (cdio_get_track_format(p, t) != TRACK_FORMAT_AUDIO) break;
            starts.push_back(cdio_get_track_lsn(p, t));
        }
        if (starts.empty()) return starts;
        const track_t after = track_t(first + starts.size());
        const lsn_t end = after < first + count ? cdio_get_track_lsn(p, after)
                                                : cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
        if (end == CDIO_INVALID_LSN || end <= starts.back())
            starts.clear();
        else
            starts.push_back(end);
        return starts;
    }

    std::string m_path;
    std::shared_ptr<Handle> m_handle;
    std::optional<bool> m_image; // as far as known on the window's side
    // What is at the path (-1 nothing, 1 a regular file), asked of the disk it leads to; until it is taken
    // in, no look starts.
    PoolLookups<int> m_kinds{lookupClient(), Poster{}};
    std::shared_ptr<PoolLookups<int>::Pending> m_kind;
    // The looks at the disc, calls to the drive or image: the window polls for their answers.
    PoolLookups<Look> m_looks{cdCalls(), Poster{}};
    std::shared_ptr<PoolLookups<Look>::Pending> m_look; // the look out, or back and not yet taken
    bool m_lookStale = false;                           // it was started before an eject
    std::vector<std::int32_t> m_starts;                 // as the last look found them
    bool m_trayOpen = false;
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// libcdio opens an image's data files, where a named pipe or a device would
// hold the thread that looks at the disc for good. A missing one is left to libcdio,
// which fails on it at once.
bool imageDataFilesAreRegular(const std::string& sheetPath) {
    const std::string extension = lowered(sheetPath.substr(std::min(sheetPath.size(), sheetPath.rfind('.'))));
    if (extension != ".cue" && extension != ".toc") return true;
    struct stat self {};
    if (stat(sheetPath.c_str(), &self) == 0 && !S_ISREG(self.st_mode)) return false;
    // A sheet is a few lines; a large file of that name is none, and libcdio refuses it.
    constexpr std::streamsize kSheetLimit = 1 << 20;
    std::ifstream sheet(sheetPath, std::ios::binary);
    std::string text(std::size_t(kSheetLimit), '\0');
    sheet.read(text.data(), kSheetLimit);
    text.resize(std::size_t(sheet.gcount()));
    const std::size_t slash = sheetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : sheetPath.substr(0, slash + 1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        keyword = lowered(keyword);
        if (keyword != "file" && keyword != "datafile" && keyword != "audiofile") continue;
        std::string name;
        words >> std::ws;
        if (words.peek() == '"') {
            words.get();
            std::getline(words, name, '"');
        } else {
            words >> name;
        }
        if (name.empty()) continue;
        const std::string dataPath = name.front() == '/' ? name : folder + name;
        struct stat info {};
        if (stat(dataPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    }
    return true;
}

std::unique_ptr<CdDevice> openCdioDevice(const std::string& path, SoundLibrary& sound) {
    static const bool quiet = [] {
        cdio_log_set_handler(quietLog);
        return true;
    }();
    (void)quiet;
    if (path.empty()) return nullptr;
    auto device = std::make_unique<CdioDevice>(path, sound);
    if (!device->open()) return nullptr;
    return device;
}

} // namespace ovalis::cd
