#pragma once
// What a test sees of the descriptors this process holds: a question done or dropped must leave none behind,
// and a program out of descriptors must say so rather than take its files for gone.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

namespace ovalis::testing {

// The sanitizers' own checks open descriptors (UBSan learns whether memory may be read through a pipe, ASan
// and TSan report through files): in a process with none free they report faults of their own, or end it,
// so a test that takes every descriptor runs in the plain build alone.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OVALIS_SANITIZERS_NEED_DESCRIPTORS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OVALIS_SANITIZERS_NEED_DESCRIPTORS 1
#endif
#ifdef OVALIS_SANITIZERS_NEED_DESCRIPTORS
inline constexpr bool kSanitizersNeedDescriptors = true;
#else
inline constexpr bool kSanitizersNeedDescriptors = false;
#endif

// How many descriptors this process holds open (the count's own listing among them, as in every count).
inline int openDescriptors() {
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{}));
}

// Every descriptor this process may open taken, under a limit lowered for the while: each open meanwhile
// fails with EMFILE, as in a program that has reached its limit. All given back, and the limit as it was,
// when it goes (or at giveBack()). `spare` of them are left free, for a program that gets so far and no
// further (a walk that holds its folder, and then cannot open it to list it).
class NoFreeDescriptors {
public:
    explicit NoFreeDescriptors(int spare = 0) {
        ::getrlimit(RLIMIT_NOFILE, &m_was);
        rlimit lowered = m_was;
        lowered.rlim_cur = std::min<rlim_t>(m_was.rlim_cur, 1024); // a few to take, not a million
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        for (; spare > 0 && !m_taken.empty(); --spare) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~NoFreeDescriptors() { giveBack(); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

    void giveBack() {
        for (const int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_was);
    }

private:
    rlimit m_was{};
    std::vector<int> m_taken;
};

} // namespace ovalis::testing
