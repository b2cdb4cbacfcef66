// The engine log: info, warning and error lines of free text. Lines go to
// stderr (unless muted) and to a buffer the console drains with `log`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // Lines written since the last call, oldest first.
    std::vector<LogLine> Drain();
    // Every line still buffered, without draining (tests read this).
    const std::vector<LogLine>& Buffered() const { return lines_; }
    bool Contains(std::string_view text) const;
    size_t CountOf(std::string_view text) const;

    void SetEcho(bool echo) { echo_ = echo; }
    // Keeps at most this many undrained lines; older ones are dropped.
    void SetCapacity(size_t lines) { capacity_ = lines; }

private:
    std::vector<LogLine> lines_;
    size_t capacity_ = 20000;
    bool echo_ = true;
};

}  // namespace eng
