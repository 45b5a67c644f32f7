// Builds every built-in sound and picture into a program folder. Run by the build; the output depends on
// nothing but this program's code, so every build gives the same bytes.
//
//   ovalis_content_gen <program folder> [--jobs N] [--only TEXT] [--timing 1]

#include "audiofile.h"
#include "catalog.h"
#include "pictures.h"
#include "render.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis::content;

namespace {

// One output file: its path relative to the program folder and a function returning the complete
// contents. The function runs later on a worker thread, so it must own what it captures.
struct Job {
    std::string file;
    double cost; // rough, to start the longest first
    std::function<std::vector<uint8_t>()> make;
};

std::vector<Job> allJobs() {
    std::vector<Job> jobs;
    for (const SoundEntry& e : soundCatalog()) {
        const double cost = e.category == Category::Loop ? 10 : e.category == Category::Tone ? 4 : 1;
        // The entry is copied into the closure, which is called long after this loop's reference
        // has gone.
        jobs.push_back({e.file, cost, [e] { return encodeSound(e); }});
    }
    for (const PictureEntry& p : pictureCatalog())
        jobs.push_back({p.file, p.wraps ? 8.0 : 3.0, [p] { return encodePicture(p); }});
    jobs.push_back({"blank.cur", 0, [] { return blankCursor(); }});
    jobs.push_back({"XP.pal", 0, [] { return palette(); }});
    jobs.push_back({"visual/menu.png", 0, [] { return menuPicture(); }});
    jobs.push_back({"visual/volume slider.png", 0, [] { return volumeSliderPicture(); }});
    // Workers take jobs from the front, so a loop of cost 10 starts early instead of running alone
    // at the end. Equal costs stay in the order they were added.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    return jobs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // image format plugins are found through it
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [--jobs N] [--only TEXT] [--timing 1]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string only;
    bool timing = false;
    // Options are read as name and value pairs. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--jobs")
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        else if (opt == "--only")
            only = argv[i + 1];
        else if (opt == "--timing")
            timing = std::string(argv[i + 1]) == "1";
    }
    std::vector<Job> jobs = allJobs();
    // A case-sensitive substring match on the relative path, so "visual/" also selects a whole
    // folder. An empty text keeps every job.
    if (!only.empty())
        std::erase_if(jobs, [&](const Job& j) { return j.file.find(only) == std::string::npos; });

    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex printLock;
    auto worker = [&] {
        // The atomic increment gives each index to one worker. The job list must not change while
        // workers run, since they read it without a lock.
        for (size_t k = next++; k < jobs.size(); k = next++) {
            const Job& job = jobs[k];
            try {
                const auto t0 = std::chrono::steady_clock::now();
                const std::filesystem::path path = root / job.file;
                std::filesystem::create_directories(path.parent_path());
                // The contents are made before the write function is entered, so a job that throws
                // while rendering leaves an existing file untouched.
                writeFileAtomically(path.string(), job.make());
                if (timing) {
                    std::lock_guard lock(printLock);
                    std::printf("%6.2f s  %s\n",
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                                job.file.c_str());
                }
            } catch (const std::exception& e) {
                // Caught per job because an exception leaving a thread function would end the
                // program. The other jobs continue, and the exit code becomes 1.
                std::lock_guard lock(printLock);
                std::fprintf(stderr, "%s: %s\n", job.file.c_str(), e.what());
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    // With no matching jobs no thread starts, and the run ends normally with 0 files.
    for (unsigned t = 0; t < std::min<size_t>(threads, jobs.size()); ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("built %zu files in %.1f s on %u threads\n", jobs.size(), secs, threads);
    return failed ? 1 : 0;
}
