#pragma once
// What a test sees of the descriptors this process holds: a question done or dropped must leave none behind.
#include <filesystem>
#include <iterator>

namespace ovalis::testing {

// How many descriptors this process holds open (the count's own listing among them, as in every count).
inline int openDescriptors() {
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{}));
}

} // namespace ovalis::testing
