#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <QObject>
#include <QTimer>

namespace loomwright::bench {

// The longest gap between two turns of the main thread's event loop while it runs: a timer
// asks for a turn every 5 ms and each late turn is a stall of the window.
class StallMeter {
public:
    // `describe` says what the window shows at the end of the longest stall, to tell where it was.
    explicit StallMeter(std::function<std::string()> describe) : describe_(std::move(describe)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last_).count() - 5;
            if (gap > longest_) {
                longest_ = gap;
                where_ = describe_();
            }
            last_ = now;
        });
    }
    const std::string& where() const { return where_; }
    void start() {
        longest_ = 0;
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    // The longest stall, counting one that lasts until now.
    double stop() {
        timer_.stop();
        const double gap = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last_).count() - 5;
        if (gap > longest_) {
            longest_ = gap;
            where_ = describe_();
        }
        return longest_;
    }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
    std::function<std::string()> describe_;
    std::string where_;
};

}  // namespace loomwright::bench
