/*
 * Scans raw bytes without building a parse tree or recursing, so hostile nesting costs no stack
 * here. The JSON check tracks depth, strings and numbers in one pass, the UTF-8 check steps from
 * one sequence to the next, and the file reader works through a descriptor it has already
 * examined. The three share no state and can be called in any order.
 */
#include "platform/core/input_guard.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// Callers pass a column counted from one, in bytes from the line's start.
std::string At(size_t line, size_t column, const std::string& why) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
}

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

}  // namespace

std::string CheckJsonLimits(std::string_view text) {
    int depth = 0;
    size_t line = 1, lineStart = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
            inString = false;  // JSON texts cannot span lines; the parser reports it
            continue;
        }
        if (inString) {
            // Skips the escaped byte, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return At(line, i - lineStart + 1, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        } else if ((c >= '0' && c <= '9') || c == '-') {
            size_t end = i;
            while (end < text.size() && IsNumberByte(text[end])) ++end;
            // Only exponents can overflow a double; plain digits would need
            // over 300 of them, which strtod handles the same way.
            const std::string token(text.substr(i, end - i));
            // strtod sets errno on a range error but does not clear it on success, so an older
            // value would be misread.
            errno = 0;
            const double v = std::strtod(token.c_str(), nullptr);
            // ERANGE is also reported for numbers too close to zero. The size test lets 1e-400
            // pass while 1e400 is refused.
            if (std::isinf(v) || (errno == ERANGE && std::abs(v) > 1.0))
                return At(line, i - lineStart + 1, "number " + token + " is too large");
            // The loop's own increment then lands on the first byte after the number.
            i = end - 1;
        }
    }
    return {};
}

size_t FindInvalidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // The narrowed ranges refuse overlong forms and the like: E0 80 80 fails because the
        // second byte after E0 must be at least A0.
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) len = 4, hi = 0x8F;  // nothing past U+10FFFF
        else return i;
        // The length is tested first, so a sequence cut off by the end of the text is reported at
        // its lead byte without reading past the end.
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return i;
        for (size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
        i += len;
    }
    return std::string_view::npos;
}

bool ReadRegularFile(const std::string& path, std::string& out, std::string& err) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever
    // before fstat could tell what it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    // Zeroed so that st_mode has a defined value for the message when fstat fails.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
        ::close(fd);
        return false;
    }
    out.clear();
    // The size is just a hint for reserving; the loop reads until end of file, so a file that
    // reports size 0 is still read whole.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            err = std::error_code(errno, std::generic_category()).message();
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

}  // namespace eng
