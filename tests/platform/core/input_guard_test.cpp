/*
 * Checks three guards for input from outside: a scan of JSON text for nesting and number range, a
 * search for the first broken UTF-8 sequence, and a file read that accepts regular files only.
 * Each test walks a table of cases and names the current one with SCOPED_TRACE, so a failure says
 * which row it came from.
 */
#include "platform/core/input_guard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "support/temp_dir.h"

using namespace eng;

namespace {

std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace

TEST(JsonLimits, NestingAndNumberRangeAreCheckedWithTheirPlace) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: accepted; otherwise a part of the message
    };
    const Case cases[] = {
        {"deepest allowed", Nested(kMaxJsonDepth), ""},
        {"one level too deep", Nested(kMaxJsonDepth + 1), "column 129: nested deeper than 128"},
        {"objects count too", std::string(200, '{'), "nested deeper"},
        {"a hundred thousand levels", Nested(100000), "nested deeper"},
        {"brackets inside texts are not nesting", "[\"" + std::string(500, '[') + "\"]", ""},
        {"escaped quote keeps the text open", R"(["\"[[[[", 1])", ""},
        {"large but finite", "[1e308, -1.7e308, 123456789012345678901234567890]", ""},
        {"too large", "{\"a\": [1,\n  1e392]}", "line 2, column 3: number 1e392 is too large"},
        {"too large negative", "-1e400", "number -1e400"},
        {"underflow is only a tiny number", "1e-400", ""},
        {"keys are texts", R"({"1e999": 1})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = CheckJsonLimits(c.text);
        if (c.error.empty()) {
            EXPECT_EQ(got, "");
        } else {
            EXPECT_NE(got.find(c.error), std::string::npos) << got;
        }
    }
}

TEST(Utf8Check, FindsTheFirstByteOfABrokenSequence) {
    struct Case {
        const char* name;
        std::string text;
        size_t bad;
    };
    const size_t ok = std::string_view::npos;
    // The result is the offset where the bad sequence starts: in the truncated row the lead byte
    // at offset 2 is reported, though it is the third byte of the sequence that is missing. The
    // surrogate row encodes U+D800, and the row past the end of Unicode encodes U+110000.
    const Case cases[] = {
        {"ascii", "set Root.name \"x\"", ok},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA6\x96", ok},
        {"lone continuation", "ab\x80", 2},
        {"truncated at the end", "ab\xE2\x82", 2},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0},
        {"surrogate", "x\xED\xA0\x80", 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"invalid lead byte", "\xFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindInvalidUtf8(c.text), c.bad);
    }
}

TEST(ReadRegularFile, RefusesDirectoriesFifosAndDevicesWithoutBlocking) {
    testsupport::TempDir dir;
    std::ofstream(dir / "plain.json") << "{}";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {dir / "plain.json", true, ""},
        {dir.path.string(), false, "is a directory"},
        {dir / "fifo", false, "is not a regular file"},  // no writer: a blocking open would hang here
        {"/dev/null", false, "is not a regular file"},
        {dir / "missing.json", false, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text, err;
        EXPECT_EQ(ReadRegularFile(c.path, text, err), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, "{}");
        } else {
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
}
