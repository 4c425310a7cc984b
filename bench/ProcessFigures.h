#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// What the benchmarks and the big-site walk read of this process and its helpers.
namespace loomwright::ProcessFigures {

// A line of /proc/self/status in kibibytes ("VmRSS", "VmHWM"); -1 when missing.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The resident kibibytes of the processes this one started (the browser engine's helpers)
// and of theirs, since the engine's zygote starts the renderers; their shared pages count
// once in each.
inline long childrenKiB() {
    struct Process {
        long parent = -1;
        long resident = 0;
    };
    std::map<long, Process> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        Process process;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) process.parent = std::stol(line.substr(5));
            if (line.rfind("VmRSS:", 0) == 0) process.resident = std::stol(line.substr(6));
        }
        processes[std::stol(name)] = process;
    }
    const long self = ::getpid();
    long total = 0;
    for (const auto& [id, process] : processes) {
        const auto parent = processes.find(process.parent);
        if (process.parent == self || (parent != processes.end() && parent->second.parent == self))
            total += process.resident;
    }
    return total;
}

// The value below which `fraction` of `values` lie (0.5 the median, 0.99 the 99th percentile).
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(fraction * double(values.size() - 1))];
}

}  // namespace loomwright::ProcessFigures
