// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long the window stood still: the longest gap between two turns of its event loop.
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace bench {

// The longest time between two turns of the event loop, seen as ticks of a 1 ms timer, from
// its start to stop().
class StillnessMeter {
public:
    StillnessMeter() {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(1);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
        ticks_.start();
        last_ = Clock::now();
    }
    // Milliseconds.
    double stop() {
        tick();
        ticks_.stop();
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    void tick() {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer ticks_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

} // namespace bench
