// Waiting for what another process does (a window mapped, a screen drawn, a file written): the
// condition itself is polled, with a deadline that a loaded machine stays well inside.
#pragma once

#include <chrono>
#include <thread>

namespace tarvel_test {

inline void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Polls check every 50 ms until it holds or seconds have passed; returns whether it held.
template <typename Check> bool WaitUntil(Check check, int seconds = 30) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        Pause(50);
    }
}

} // namespace tarvel_test
