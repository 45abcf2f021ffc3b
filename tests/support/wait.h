// Polling instead of fixed sleeps: a test waits exactly as long as the program needs, up to a
// limit.
#pragma once

#include <chrono>
#include <thread>

namespace pindle_test {

using namespace std::chrono_literals;

// Calls `done` every `interval` until it answers true (then true) or `timeout` has passed (then
// false, after one last try).
template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = 10ms) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(interval);
    }
}

// Milliseconds since `start`, for the figures a test reports.
inline long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace pindle_test
