// Waiting in a test. Time in a test only catches a hang: every limit is seconds long, generous,
// and longer still in a build that runs slowly (the sanitizers) or on a machine that is busy. How
// fast the program is belongs to the benchmarks (bench/), never to a test.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pindle_test {

using namespace std::chrono_literals;

// Built with the sanitizers (PINDLE_SANITIZE), the program runs several times slower and checks
// for leaks on its way out.
#ifdef PINDLE_TEST_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// How many times longer than on an idle machine things may take: PINDLE_TEST_SLOWDOWN when it is
// a number of at least 1 (for a machine known to be slow), otherwise what the build was configured
// with (PINDLE_TEST_SLOWDOWN_DEFAULT: more under the sanitizers).
inline double slowdown() {
    static const double factor = [] {
        const char* given = std::getenv("PINDLE_TEST_SLOWDOWN");
        const double parsed = given ? std::atof(given) : 0;
        return parsed >= 1 ? parsed : double{PINDLE_TEST_SLOWDOWN_DEFAULT};
    }();
    return factor;
}

// A hang bound: `limit` on an idle machine and build, times slowdown().
inline std::chrono::milliseconds hangBound(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(static_cast<long long>(limit.count() * slowdown()));
}

// Calls `done` every `interval` until it answers true (then true) or hangBound(timeout) has passed
// (then false, after one last try).
template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = 10ms) {
    auto deadline = std::chrono::steady_clock::now() + hangBound(timeout);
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
