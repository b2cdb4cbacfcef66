// Checks on text and files from outside the game, made before a parser or a
// recursive walk sees them, so bad input becomes an error message instead of a
// crash.
//
// The JSON parser itself is not recursive, but almost everything after it is
// (the scene builder, copies, dumps, comparisons), so nesting is capped before
// parsing; and it turns numbers beyond double range ("1e392") into infinity,
// which no field wants, so those are rejected too. Both errors name the line
// and column. The limits hold for every data file the game reads: scenes,
// templates, preferences and console values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// Deepest nesting of arrays and objects a data file may use. The deepest
// shipped file uses 17; each level of scene children costs two.
inline constexpr int kMaxJsonDepth = 128;

// Empty when `text` nests at most kMaxJsonDepth deep and every number in it
// is finite as a double; otherwise "line L, column C: why". Strings are
// skipped (a '[' inside a text is not nesting). Does not validate the rest
// of the syntax: the parser does that.
std::string CheckJsonLimits(std::string_view text);

// Offset of the first byte of `text` that is not part of well-formed UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included), or
// npos when it all is.
size_t FindInvalidUtf8(std::string_view text);

// Reads all of `path` into `out`. Refuses anything that is not a regular file
// (a directory, FIFO or device) without blocking on it; `err` then reads
// "is a directory", "is not a regular file" or the system's reason.
bool ReadRegularFile(const std::string& path, std::string& out, std::string& err);

}  // namespace eng
