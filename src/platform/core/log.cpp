/*
 * Keeps log lines in memory up to a capacity, optionally echoing them to stderr, until Drain hands
 * them over and leaves the log empty.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace eng {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    if (echo_) {
        const char* prefix = level == LogLevel::Info ? "" : (level == LogLevel::Warning ? "warning: " : "error: ");
        // The explicit length is needed because a string_view need not end in a null byte.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    // Drops the oldest half at once: a full log of 1000 lines keeps its newest 500.
    if (lines_.size() >= capacity_) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(capacity_ / 2));
    lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> Log::Drain() {
    std::vector<LogLine> out;
    out.swap(lines_);
    return out;
}

bool Log::Contains(std::string_view text) const { return CountOf(text) > 0; }

size_t Log::CountOf(std::string_view text) const {
    size_t n = 0;
    for (const LogLine& l : lines_)
        if (l.text == text) ++n;
    return n;
}

}  // namespace eng
