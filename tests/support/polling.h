#pragma once
// Waiting in a test for something another thread or process brings about.
#include <chrono>
#include <thread>

namespace ovalis::testing {

// Looks every 10 ms whether `done` holds, up to `patience`; true if it did.
template <class Done> bool within(std::chrono::steady_clock::duration patience, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True once `done` holds, allowing a slow machine 10 s.
template <class Done> bool eventually(Done done) {
    return within(std::chrono::seconds(10), done);
}

} // namespace ovalis::testing
