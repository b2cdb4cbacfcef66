/*
 * Tests a key-value store of ints, floats and strings that lives in memory and is saved to a JSON
 * file by Flush. Many tests set values, flush, then open a second store on the same file and look
 * at what comes back, together with the log, the names left in the folder and the write count.
 * Three promises are covered from several sides: unchanged values cost no write, a file that
 * cannot be used is kept, and a failed or killed write leaves the earlier file whole. Global new
 * and delete are replaced to count allocations.
 */
#include "platform/core/preferences.h"
#include "platform/core/random.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Counts heap allocations so a test can prove the per-frame path makes none.
namespace {
// Only the difference between two readings means anything, since gtest and the standard library
// allocate through the same operators.
std::atomic<long> gAllocations{0};

// Out of line so the compiler does not see new's malloc meet delete's free
// and warn about a mismatch that is in fact consistent.
[[gnu::noinline]] void* AllocateCounted(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory here, so a request
    // for zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void ReleaseCounted(void* p) noexcept { std::free(p); }
}  // namespace

// These take effect in the whole program, so they have to be replaced as a set: each block comes
// from malloc and must go back to free. The sized forms of delete are included because the
// compiler may call them instead of the plain ones.
void* operator new(std::size_t size) { return AllocateCounted(size); }
void* operator new[](std::size_t size) { return AllocateCounted(size); }
void operator delete(void* p) noexcept { ReleaseCounted(p); }
void operator delete[](void* p) noexcept { ReleaseCounted(p); }
void operator delete(void* p, std::size_t) noexcept { ReleaseCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { ReleaseCounted(p); }

using namespace eng;
namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // getenv returns a pointer into the environment that setenv may invalidate, so the old value
    // is copied before the change. A null value removes the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Borrowed, not copied: the name must outlive the object, as the literals passed here do.
    const char* name_;
    // An optional keeps apart a variable that was not set, which is removed again, and one that
    // was set, which gets its text back.
    std::optional<std::string> old_;
};

// A missing file reads as empty text and not as an error. Binary mode keeps the bytes as they are,
// which the byte-for-byte comparisons need.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Tells whether a file was touched: a write in place changes the modification time, a replacement
// by rename changes the inode.
struct FileId {
    ino_t inode;
    timespec mtime;
};

FileId IdOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim};
}

// Plain == would call -0 and +0 equal and NaN different from itself, so neither could be checked
// after a round trip.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

size_t WarningCount(const Log& log) {
    return static_cast<size_t>(std::count_if(log.Buffered().begin(), log.Buffered().end(),
                                             [](const LogLine& l) { return l.level == LogLevel::Warning; }));
}

// The order of the members matters: dir is built before file, whose initialiser uses it. The
// stores made in the tests are locals, so log outlives them.
class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() { log.SetEcho(false); }
    TempDir dir;
    fs::path file = dir / "prefs.json";
    Log log;
};

}  // namespace

// --- Values in memory ---------------------------------------------------------

TEST_F(PreferencesTest, EachKindReadsBackAndOtherKindsReadAsTheDefault) {
    Preferences prefs(log);
    EXPECT_EQ(prefs.GetInt("HightScore"), 0);
    EXPECT_EQ(prefs.GetInt("CURRENTWAVE", 1), 1);
    EXPECT_EQ(prefs.GetFloat("volume", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetString("SoundOn"), "");
    EXPECT_EQ(prefs.GetString("SoundOn", "x"), "x");
    EXPECT_EQ(prefs.KindOf("HightScore"), PrefKind::Absent);

    prefs.SetInt("HightScore", -7);
    prefs.SetFloat("volume", 0.25f);
    prefs.SetString("SoundOn", "True");
    EXPECT_EQ(prefs.GetInt("HightScore", 99), -7);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
    EXPECT_EQ(prefs.GetString("SoundOn"), "True");
    EXPECT_EQ(prefs.KindOf("HightScore"), PrefKind::Int);
    EXPECT_EQ(prefs.KindOf("volume"), PrefKind::Float);
    EXPECT_EQ(prefs.KindOf("SoundOn"), PrefKind::String);

    // No conversions between kinds: an int is not a float or a text.
    EXPECT_EQ(prefs.GetFloat("HightScore", 1.5f), 1.5f);
    EXPECT_EQ(prefs.GetString("HightScore", "d"), "d");
    EXPECT_EQ(prefs.GetInt("volume", 3), 3);
    EXPECT_EQ(prefs.GetInt("SoundOn", 4), 4);
    // Keys are exact: no case folding or trimming.
    EXPECT_FALSE(prefs.HasKey("hightscore"));
    EXPECT_FALSE(prefs.HasKey("HightScore "));
}

TEST_F(PreferencesTest, SettingAnotherKindReplacesTheEntry) {
    Preferences prefs(log);
    prefs.SetInt("k", 5);
    prefs.SetString("k", "five");
    EXPECT_EQ(prefs.KindOf("k"), PrefKind::String);
    // The old int is gone, not hidden: asked for an int, the store now answers the default, and
    // the count at the end stays at one.
    EXPECT_EQ(prefs.GetInt("k", -1), -1);
    prefs.SetFloat("k", 5.0f);
    EXPECT_EQ(prefs.KindOf("k"), PrefKind::Float);
    EXPECT_EQ(prefs.GetString("k", "none"), "none");
    prefs.SetInt("k", 5);
    EXPECT_EQ(prefs.GetInt("k"), 5);
    EXPECT_EQ(prefs.Count(), 1u);
}

TEST_F(PreferencesTest, DeleteRemovesKeysAndOnlyRealChangesMakeTheStoreDirty) {
    Preferences prefs(log, file);
    EXPECT_FALSE(prefs.IsDirty());
    prefs.DeleteKey("missing");
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.IsDirty());

    prefs.SetInt("currentWeapon", 0);
    prefs.SetInt("currentWeapon3", 1);
    prefs.SetString("MusicOn", "False");
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);

    // Setting the value already held is no change, just like deleting a key that is not there, so
    // neither may lead to a write.
    prefs.SetInt("currentWeapon3", 1);
    prefs.SetString("MusicOn", "False");
    EXPECT_FALSE(prefs.IsDirty());

    prefs.DeleteKey("currentWeapon3");
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_FALSE(prefs.HasKey("currentWeapon3"));
    EXPECT_EQ(prefs.GetInt("currentWeapon3", -1), -1);
    EXPECT_TRUE(prefs.HasKey("currentWeapon"));  // a prefix is a different key
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);

    prefs.DeleteAll();
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_EQ(prefs.Count(), 0u);
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    EXPECT_EQ(Preferences(log, file).Count(), 0u);
}

TEST_F(PreferencesTest, EntriesIterateInKeyOrderWithTheirKinds) {
    Preferences prefs(log);
    prefs.SetString("b", "x");
    prefs.SetInt("c", 3);
    prefs.SetFloat("a", 1.0f);
    std::string seen;
    for (const auto& [key, value] : prefs.Entries()) seen += key + ":" + PrefKindName(eng::KindOf(value)) + " ";
    // Set in the order b, c, a and listed as a, b, c: the order comes from the keys, not from the
    // calls.
    EXPECT_EQ(seen, "a:float b:string c:int ");
}

TEST(PreferencesPath, DefaultFileFollowsTheXdgDataDirectory) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // With neither variable set the path is relative, so the file lands under the current
    // directory.
    const Case cases[] = {
        {"/data", "/home/u", "/data/primeval-hunt/prefs.json"},
        {nullptr, "/home/u", "/home/u/.local/share/primeval-hunt/prefs.json"},
        {"", "/home/u", "/home/u/.local/share/primeval-hunt/prefs.json"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"relative/dir", "/home/u", "/home/u/.local/share/primeval-hunt/prefs.json"},
        {nullptr, nullptr, "primeval-hunt/prefs.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both variables are set back at the end of each pass, in reverse order, so no row sees
        // what the one before it left.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Preferences::DefaultPath(), fs::path(c.expected));
    }
}

// --- The file -----------------------------------------------------------------

TEST_F(PreferencesTest, EveryValueSurvivesARoundTripWithItsKind) {
    // Values that text formats tend to lose: the sign of zero, the smallest denormal, and the
    // infinities and NaN, for which JSON has no number.
    const float floats[] = {0.1f,
                            -0.0f,
                            0.0f,
                            2.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const int32_t ints[] = {0, -1, 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    // The digits must come back as a string and not turn into a number. The last text has a nul
    // inside, so its length, 3 + 1 + 6 = 10, is given; without it the text would end at the nul.
    const std::string texts[] = {"",
                                 "True",
                                 "18446744073709551615",
                                 "quote \" backslash \\ newline \n tab \t",
                                 "Größe 恐竜",
                                 std::string("nul\0inside", 10)};
    {
        Preferences prefs(log, file);
        for (size_t i = 0; i < std::size(floats); ++i) prefs.SetFloat("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(ints); ++i) prefs.SetInt("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(texts); ++i) prefs.SetString("s" + std::to_string(i), texts[i]);
        prefs.SetString("", "empty key");
        prefs.SetInt("ключ", 9);
        ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    }
    Preferences back(log, file);
    EXPECT_TRUE(log.Buffered().empty());
    EXPECT_FALSE(back.IsDirty());
    // The default of 7 is in neither the float nor the int table, so a value that was not found
    // cannot pass for one that was.
    for (size_t i = 0; i < std::size(floats); ++i) {
        std::string key = "f" + std::to_string(i);
        EXPECT_EQ(back.KindOf(key), PrefKind::Float) << key;
        EXPECT_TRUE(SameBits(back.GetFloat(key, 7.0f), floats[i])) << key << " " << back.GetFloat(key);
    }
    for (size_t i = 0; i < std::size(ints); ++i) {
        std::string key = "i" + std::to_string(i);
        EXPECT_EQ(back.KindOf(key), PrefKind::Int) << key;
        EXPECT_EQ(back.GetInt(key, 7), ints[i]) << key;
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::string key = "s" + std::to_string(i);
        EXPECT_EQ(back.KindOf(key), PrefKind::String) << key;
        EXPECT_EQ(back.GetString(key), texts[i]) << key;
    }
    EXPECT_EQ(back.GetString(""), "empty key");
    EXPECT_EQ(back.GetInt("ключ"), 9);
    // 10 floats, 5 ints, 6 texts and the two keys set by hand: 23 entries.
    EXPECT_EQ(back.Count(), std::size(floats) + std::size(ints) + std::size(texts) + 2);
}

TEST_F(PreferencesTest, FileIsReadableJsonThatNamesEachKind) {
    Preferences prefs(log, file);
    prefs.SetInt("HightScore", 5);
    prefs.SetFloat("volume", 0.1f);
    prefs.SetString("SoundOn", "True");
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    // The text is fixed to the byte: keys in byte order, so capitals come before small letters,
    // and 0.1 written in its short form and not with the extra digits a float widened to double
    // would show.
    EXPECT_EQ(ReadText(file),
              "{\n"
              "  \"version\": 1,\n"
              "  \"entries\": {\n"
              "    \"HightScore\": {\n"
              "      \"int\": 5\n"
              "    },\n"
              "    \"SoundOn\": {\n"
              "      \"string\": \"True\"\n"
              "    },\n"
              "    \"volume\": {\n"
              "      \"float\": 0.1\n"
              "    }\n"
              "  }\n"
              "}\n");
}

TEST_F(PreferencesTest, HandWrittenCompactFileLoads) {
    WriteText(file, R"({"version":1,"entries":{"HightScore":{"int":5},"SoundOn":{"string":"True"},)"
                    R"("speed":{"float":2},"big":{"float":1e38}}})");
    Preferences prefs(log, file);
    EXPECT_TRUE(log.Buffered().empty());
    EXPECT_EQ(prefs.GetInt("HightScore"), 5);
    EXPECT_EQ(prefs.GetString("SoundOn"), "True");
    // A whole number under "float" is still a float.
    EXPECT_EQ(prefs.KindOf("speed"), PrefKind::Float);
    EXPECT_EQ(prefs.GetFloat("speed"), 2.0f);
    EXPECT_EQ(prefs.GetFloat("big"), 1e38f);
}

TEST_F(PreferencesTest, MissingFileStartsEmptyQuietlyAndIsCreatedWithItsDirectories) {
    fs::path nested = dir.path / "a" / "b" / "prefs.json";
    Preferences prefs(log);
    EXPECT_EQ(prefs.Open(nested), PrefsOpenStatus::Created);
    EXPECT_EQ(prefs.Count(), 0u);
    EXPECT_TRUE(log.Buffered().empty());
    // Nothing set, nothing to write.
    EXPECT_EQ(prefs.Flush(), FlushStatus::Unchanged);
    EXPECT_FALSE(fs::exists(nested));
    // Zero is also what a missing int reads as, yet storing it is a change because the key was
    // absent. The default of -1 below tells the stored 0 from a missing key.
    prefs.SetInt("HightScore", 0);
    EXPECT_EQ(prefs.Flush(), FlushStatus::Written);
    EXPECT_EQ(Preferences(log, nested).GetInt("HightScore", -1), 0);
}

TEST_F(PreferencesTest, InMemoryStoreHasNowhereToFlush) {
    Preferences prefs(log);
    EXPECT_EQ(prefs.Flush(), FlushStatus::Unchanged);
    prefs.SetInt("a", 1);
    // Having no file is reported only when there is something to save, and the change stays
    // pending.
    EXPECT_EQ(prefs.Flush(), FlushStatus::NoFile);
    EXPECT_TRUE(prefs.IsDirty());
}

TEST_F(PreferencesTest, OpenSwitchesFilesAndDropsUnflushedChanges) {
    fs::path other = dir / "other.json";
    {
        Preferences writer(log, other);
        writer.SetInt("from", 2);
        writer.Flush();
    }
    Preferences prefs(log, file);
    prefs.SetInt("unsaved", 1);
    // Open replaces the contents with those of the new file; the unsaved change is dropped,
    // neither carried over nor written to the old file.
    EXPECT_EQ(prefs.Open(other), PrefsOpenStatus::Loaded);
    EXPECT_FALSE(prefs.HasKey("unsaved"));
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_EQ(prefs.GetInt("from"), 2);
    EXPECT_EQ(prefs.File(), other);
    EXPECT_FALSE(fs::exists(file));
}

// --- Flushing -----------------------------------------------------------------

TEST_F(PreferencesTest, UnchangedValuesAreNeverWritten) {
    Preferences prefs(log, file);
    prefs.SetInt("HightScore", 100);
    prefs.SetFloat("volume", -0.0f);
    prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    prefs.SetString("SoundOn", "True");
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    const FileId before = IdOf(file);
    const uint64_t writes = prefs.WriteCount();

    for (int frame = 0; frame < 100; ++frame) {
        prefs.SetInt("HightScore", 100);
        prefs.SetFloat("volume", -0.0f);
        // NaN is among the values because it differs from itself under ==: compared that way, each
        // pass would count as a change and write the file.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetString("SoundOn", "True");
        ASSERT_EQ(prefs.Flush(), FlushStatus::Unchanged);
    }
    EXPECT_EQ(prefs.WriteCount(), writes);
    const FileId after = IdOf(file);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);

    // +0 and -0 differ on disk, so this is a change.
    prefs.SetFloat("volume", 0.0f);
    EXPECT_TRUE(prefs.IsDirty());
    // Two changes before one flush make one write, hence writes + 1 below.
    prefs.SetInt("HightScore", 101);
    EXPECT_EQ(prefs.Flush(), FlushStatus::Written);
    EXPECT_EQ(prefs.Flush(), FlushStatus::Unchanged);
    EXPECT_EQ(prefs.WriteCount(), writes + 1);
    EXPECT_NE(IdOf(file).inode, before.inode);  // replaced by rename, not rewritten in place
}

TEST_F(PreferencesTest, LoadedValuesAreNotChangesEither) {
    {
        Preferences prefs(log, file);
        prefs.SetInt("HightScore", 42);
        prefs.SetFloat("volume", 0.1f);
        prefs.Flush();
    }
    Preferences prefs(log, file);
    // 0.1f has gone to text and back by now; if it had returned one bit different, setting it
    // again would mark the store dirty and cause a write.
    prefs.SetInt("HightScore", 42);
    prefs.SetFloat("volume", 0.1f);
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_EQ(prefs.Flush(), FlushStatus::Unchanged);
}

TEST_F(PreferencesTest, PerFrameSetAndFlushOfAnUnchangedIntAllocatesNothingAndWritesNothing) {
    Preferences prefs(log, file);
    // About as many keys as the game keeps.
    for (const char* key :
         {"HightScore", "DinoKilled", "nextWave", "CURRENTWAVE", "currentWeapon", "currentWeapon0", "currentWeapon1",
          "currentWeapon2", "SoundOn", "MusicOn", "day", "LastRewarded", "CrossEnable"})
        prefs.SetInt(key, 1);
    prefs.SetInt("HightScore", 12345);
    ASSERT_EQ(prefs.Flush(), FlushStatus::Written);

    // The key is a view of a literal, so passing it creates no string on the heap that would be
    // counted.
    const std::string_view key = "HightScore";
    const long allocationsBefore = gAllocations.load();
    for (int i = 0; i < 1000; ++i) {
        prefs.SetInt(key, 12345);
        // The result is compared by hand, so gtest is reached only on failure and the count covers
        // just the store's two calls.
        if (prefs.Flush() != FlushStatus::Unchanged) FAIL() << "unchanged value flushed";
    }
    EXPECT_EQ(gAllocations.load(), allocationsBefore);

    EXPECT_EQ(prefs.WriteCount(), 1u);
}

TEST_F(PreferencesTest, FlushLeavesNoTempFilesBehind) {
    Preferences prefs(log, file);
    for (int i = 0; i < 20; ++i) {
        prefs.SetInt("n", i);
        ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PreferencesTest, FailedFlushWarnsOnceStaysDirtyAndRetries) {
    // The parent "directory" is a regular file, so nothing can be created.
    WriteText(dir / "blocker", "x");
    fs::path blocked = dir.path / "blocker" / "prefs.json";
    Preferences prefs(log);
    EXPECT_EQ(prefs.Open(blocked), PrefsOpenStatus::Failed);
    log.Drain();
    prefs.SetInt("HightScore", 1);
    // Ten failures give one warning: with a flush in each frame, a warning every time would flood
    // the log.
    for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(prefs.Flush(), FlushStatus::Failed);
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_FALSE(prefs.LastFlushError().empty());
    EXPECT_EQ(WarningCount(log), 1u);

    // Once the obstacle is gone the pending change is written.
    fs::remove(dir / "blocker");
    // The name blocker is free now, so this flush has to make it as a directory before it can
    // write the file inside.
    EXPECT_EQ(prefs.Flush(), FlushStatus::Written);
    EXPECT_TRUE(prefs.LastFlushError().empty());
    EXPECT_EQ(Preferences(log, blocked).GetInt("HightScore"), 1);
}

// --- Bad files ----------------------------------------------------------------

TEST_F(PreferencesTest, EmptyOrCorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The newer version is well-formed JSON but not understood; it is moved aside like the broken
    // ones, so its data is not written over.
    const Case cases[] = {
        {"empty", ""},
        {"whitespace", " \n"},
        {"garbage", "HightScore=5"},
        {"truncated", R"({"version":1,"entries":{"HightScore":{"int":)"},
        {"not an object", "[1, 2]"},
        {"no version", R"({"entries":{}})"},
        {"newer version", R"({"version":2,"entries":{"HightScore":{"int":5}}})"},
        {"entries not an object", R"({"version":1,"entries":[]})"},
        {"trailing junk", R"({"version":1,"entries":{}} x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, so the names counted below belong to this case alone.
        TempDir caseDir;
        const fs::path path = caseDir / "prefs.json";
        WriteText(path, c.content);
        Log caseLog;
        caseLog.SetEcho(false);

        Preferences prefs(caseLog, path);
        EXPECT_EQ(prefs.Count(), 0u);
        EXPECT_EQ(WarningCount(caseLog), 1u);
        // The one file left carries the new name, so the bad file was moved and not copied.
        std::vector<std::string> names = caseDir.Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("prefs.json.corrupt-", 0), 0u) << names[0];
        const fs::path aside = caseDir.path / names[0];
        EXPECT_EQ(ReadText(aside), c.content);
        EXPECT_NE(caseLog.Buffered().front().text.find(aside.string()), std::string::npos)
            << "the warning says where the file went: " << caseLog.Buffered().front().text;

        // Saving afterwards makes a fresh file and leaves the bad one alone.
        prefs.SetInt("HightScore", 1);
        ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
        EXPECT_EQ(ReadText(aside), c.content);
        EXPECT_EQ(caseDir.Names().size(), 2u);
    }
}

TEST_F(PreferencesTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
    for (int i = 0; i < 3; ++i) {
        WriteText(file, "bad " + std::to_string(i));
        // Making the store is the whole action: it moves the bad file aside, so the next round can
        // write a new one under the old name.
        Preferences prefs(log, file);
    }
    std::vector<std::string> contents;
    for (const std::string& name : dir.Names()) contents.push_back(ReadText(dir.path / name));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"bad 0", "bad 1", "bad 2"}));
}

TEST_F(PreferencesTest, WronglyShapedEntriesAreSkippedWithAWarningNamingTheKey) {
    // The two range rows lie outside int32: 3000000000 is above 2147483647, and -2147483649 is one
    // below the minimum. An entry is taken only when it names exactly one known kind and holds a
    // value of that kind.
    WriteText(file, R"({"version":1,"entries":{
        "good":{"int":1},
        "textAsInt":{"int":"1"},
        "fractionAsInt":{"int":1.5},
        "tooBigForInt":{"int":3000000000},
        "tooSmallForInt":{"int":-2147483649},
        "wordAsFloat":{"float":"fast"},
        "numberAsText":{"string":5},
        "twoKinds":{"int":1,"float":2},
        "unknownKind":{"bool":true},
        "bare":5,
        "emptyEntry":{}
    }})");
    Preferences prefs(log, file);
    EXPECT_EQ(prefs.Count(), 1u);
    EXPECT_EQ(prefs.GetInt("good"), 1);
    const char* skipped[] = {"textAsInt",    "fractionAsInt", "tooBigForInt", "tooSmallForInt", "wordAsFloat",
                             "numberAsText", "twoKinds",      "unknownKind",  "bare",           "emptyEntry"};
    // One warning for each skipped key, ten in all, and none for the good one.
    EXPECT_EQ(WarningCount(log), std::size(skipped));
    for (const char* key : skipped) {
        const std::string quoted = std::string("\"") + key + "\"";
        bool named = std::any_of(log.Buffered().begin(), log.Buffered().end(),
                                 [&](const LogLine& l) { return l.text.find(quoted) != std::string::npos; });
        EXPECT_TRUE(named) << key;
        EXPECT_FALSE(prefs.HasKey(key)) << key;
    }
    // The file itself was readable, so it stays where it is.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PreferencesTest, IntLimitsInTheFileAreAccepted) {
    WriteText(file, R"({"version":1,"entries":{"max":{"int":2147483647},"min":{"int":-2147483648}}})");
    Preferences prefs(log, file);
    EXPECT_TRUE(log.Buffered().empty());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int32_t>::min());
}

// --- Crash safety -------------------------------------------------------------

TEST(PreferencesCrash, KillingAWriterMidFlushLeavesTheOldOrTheNewFile) {
    // The kill times are random and differ from run to run; the seed goes into each failure
    // message so the same delays can be drawn again.
    const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    int roundsWithData = 0;
    int roundsKilledMidWrite = 0;  // a temp file was left: the kill hit a flush
    int highestSeen = -1;

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const fs::path file = dir / "prefs.json";
        // Later rounds start from an existing file, so the kill can land while
        // an old file is being replaced as well as while the first is made.
        if (round % 2 == 1) {
            Log log;
            log.SetEcho(false);
            Preferences seedPrefs(log, file);
            // The child counts from 0, so -1 marks a file it did not get to replace.
            seedPrefs.SetInt("n", -1);
            seedPrefs.SetString("text", "v-1");
            ASSERT_EQ(seedPrefs.Flush(), FlushStatus::Written);
        }

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must not return into gtest, or two processes would run the rest of the
            // tests. Its ways out use _exit, which skips the exit handlers and the output buffers
            // copied from the parent; an exception ends there too.
            try {
                Log log;
                log.SetEcho(false);
                Preferences prefs(log, file);
                for (int i = 0;; ++i) {
                    // A new number in each pass makes each flush a real write, and the text
                    // repeats the number so that a mix of two states would show.
                    prefs.SetInt("n", i);
                    prefs.SetString("text", "v" + std::to_string(i));
                    if (prefs.Flush() != FlushStatus::Written) ::_exit(2);
                }
            } catch (...) {}
            ::_exit(3);
        }

        ::usleep(static_cast<useconds_t>(random.Range(200, 30'000)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting for the child's end comes first: after it no write can still be under way in the
        // folder.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

        // Counted before the store is opened, because opening removes the temp files.
        for (const std::string& name : dir.Names())
            if (name.find(".tmp-") != std::string::npos) ++roundsKilledMidWrite;
        Log log;
        log.SetEcho(false);
        Preferences prefs(log, file);
        EXPECT_TRUE(log.Buffered().empty()) << log.Buffered().front().text;
        // In even rounds there was no file at the start, so a child killed before its first flush
        // may leave nothing. In odd rounds the seeded file, or a newer one, must be there.
        if (round % 2 == 1 || prefs.Count() > 0) {
            ASSERT_EQ(prefs.KindOf("n"), PrefKind::Int);
            ASSERT_EQ(prefs.KindOf("text"), PrefKind::String);
            const int n = prefs.GetInt("n");
            // Both values must come from the same flush: n = 7 goes with "v7", and the seeded pair
            // is -1 with "v-1".
            EXPECT_EQ(prefs.GetString("text"), "v" + std::to_string(n));
            EXPECT_EQ(prefs.Count(), 2u);
            highestSeen = std::max(highestSeen, n);
            if (n >= 0) ++roundsWithData;
        }
        // Opening cleared the dead writer's temp file, if it left one.
        for (const std::string& name : dir.Names()) EXPECT_EQ(name, "prefs.json");
    }
    // Otherwise the loop proved nothing: the writer must have been caught
    // after it had flushed at least once in most rounds.
    EXPECT_GE(roundsWithData, 15);
    // Recorded and not checked, since where a kill lands depends on the machine and its load.
    RecordProperty("highest_value_seen", highestSeen);
    RecordProperty("rounds_killed_mid_write", roundsKilledMidWrite);
}

// --- Files that cannot be read, entries of unknown shape, deep nesting ---------

TEST_F(PreferencesTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        // Called only after the loop has cleared the fixture's path, because most rows put their
        // obstacle there.
        std::function<fs::path()> make;  // returns the path to open
        bool ownedByTest;                // the test may move it away afterwards
    };
    const std::string progress = R"({"version":1,"entries":{"Coins":{"int":500}}})";
    const Case cases[] = {
        {"a directory in its place",
         [&] {
             fs::create_directory(file);
             WriteText(file / "keep", "x");
             return file;
         },
         true},
        {"a FIFO in its place",
         [&] {
             EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
             return file;
         },
         true},
        {"an I/O error on read", [] { return fs::path("/proc/self/mem"); }, false},
        {"no permission",
         [&]() -> fs::path {
             WriteText(file, progress);
             ::chmod(file.c_str(), 0);
             return file;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(file, ec);
        if (std::string(c.name) == "no permission" && ::geteuid() == 0) continue;  // root reads it anyway
        const fs::path path = c.make();
        Preferences prefs(log);
        log.Drain();
        EXPECT_EQ(prefs.Open(path), PrefsOpenStatus::Failed);
        ASSERT_EQ(WarningCount(log), 1u);
        EXPECT_NE(log.Buffered()[0].text.find("nothing is saved over it"), std::string::npos) << log.Buffered()[0].text;
        log.Drain();
        prefs.SetInt("Coins", 10);  // a fresh session's balance must not replace the stored one
        for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(prefs.Flush(), FlushStatus::Failed);
        EXPECT_NE(prefs.LastFlushError().find("could not be read"), std::string::npos) << prefs.LastFlushError();
        EXPECT_EQ(WarningCount(log), 1u);      // once, not every frame
        EXPECT_EQ(prefs.GetInt("Coins"), 10);  // the game runs on in memory
        // The path under /proc cannot be moved away, so its row ends before the part where saving
        // resumes.
        if (!c.ownedByTest) continue;
        if (std::string(c.name) == "no permission") {
            ::chmod(file.c_str(), 0600);
            // With the mode restored, the stored 500 coins are still there after 100 flushes that
            // tried to save 10.
            EXPECT_EQ(ReadText(file), progress);
        }
        // Moved aside by the player: saving resumes at the old place.
        fs::rename(file, dir / "moved");
        FlushStatus s = FlushStatus::Failed;
        // Several flushes are allowed, since the store need not look at the blocked file again on
        // each one; the bound of 100 ends the loop if saving does not resume.
        for (int frame = 0; frame < 100 && s == FlushStatus::Failed; ++frame) s = prefs.Flush();
        EXPECT_EQ(s, FlushStatus::Written);
        EXPECT_EQ(Preferences(log, file).GetInt("Coins"), 10);
        fs::remove_all(dir / "moved");
        fs::remove(file);
    }
}

TEST_F(PreferencesTest, EntriesOfUnknownShapeSurviveFlushesUntilSetOrDeleted) {
    WriteText(file, R"({"version":1,"entries":{
        "Coins":{"int":5},
        "Future":{"bool":true},
        "Bare":5,
        "TwoKinds":{"int":1,"float":2},
        "Nested":{"list":[1,{"a":"b"}]}
    }})");
    {
        Preferences prefs(log, file);
        EXPECT_EQ(prefs.Count(), 1u);
        EXPECT_FALSE(prefs.HasKey("Future"));
        prefs.SetInt("Coins", 6);
        ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    }
    const std::string text = ReadText(file);
    // The entries are kept by value, not by their original text: each comes back on one line
    // without spaces, and TwoKinds has float before int although the file had them the other way
    // round.
    for (const char* kept : {R"("Future": {"bool":true})", R"("Bare": 5)", R"("TwoKinds": {"float":2,"int":1})",
                             R"("Nested": {"list":[1,{"a":"b"}]})"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;

    log.Drain();
    Preferences again(log, file);
    EXPECT_EQ(again.GetInt("Coins"), 6);
    EXPECT_EQ(WarningCount(log), 4u);  // still unknown, still kept
    again.SetString("Future", "now known");
    // HasKey is false for an entry of unknown shape, yet deleting its key must still take the kept
    // entry out of the file.
    again.DeleteKey("Bare");
    ASSERT_EQ(again.Flush(), FlushStatus::Written);
    Preferences last(log, file);
    EXPECT_EQ(last.GetString("Future"), "now known");
    const std::string after = ReadText(file);
    EXPECT_EQ(after.find("\"Bare\""), std::string::npos) << after;
    EXPECT_NE(after.find("\"TwoKinds\""), std::string::npos) << after;
    // This clears the kept entries too: TwoKinds was still in the file until now.
    last.DeleteAll();
    ASSERT_EQ(last.Flush(), FlushStatus::Written);
    EXPECT_EQ(ReadText(file), "{\n  \"version\": 1,\n  \"entries\": {}\n}\n");
}

TEST_F(PreferencesTest, NestingOrNumbersThatWouldCrashEveryStartAreMovedAsideIntact) {
    struct Case {
        const char* name;
        std::string text;
    };
    // A depth of 100000 can exhaust the stack of a recursive parser, and 1e392 is beyond a double,
    // whose largest value is about 1.8e308. Left in place, such a file would meet the program
    // again at each start.
    const Case cases[] = {
        {"deep entry",
         R"({"version":1,"entries":{"Deep":)" + std::string(100000, '[') + std::string(100000, ']') + "}}"},
        {"deep and unclosed", std::string(200000, '{')},
        {"number past double", R"({"version":1,"entries":{"Coins":{"float":1e392}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so the copy set aside by the row before must go for the count
        // of one to hold.
        for (const std::string& name : dir.Names()) fs::remove_all(dir.path / name);
        WriteText(file, c.text);
        Preferences prefs(log);
        EXPECT_EQ(prefs.Open(file), PrefsOpenStatus::Recovered);
        const std::vector<std::string> names = dir.Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(ReadText(dir.path / names[0]), c.text);  // byte for byte
        EXPECT_EQ(prefs.Count(), 0u);
    }
}

// --- Faults: the disk full mid-flush, a data folder missing or read-only -------

TEST_F(PreferencesTest, DiskFullWhileFlushingKeepsTheSavedCoinsAndRetries) {
    {
        Preferences prefs(log, file);
        prefs.SetInt("Coins", 500);
        ASSERT_EQ(prefs.Flush(), FlushStatus::Written);
    }
    const std::string saved = ReadText(file);
    Preferences prefs(log, file);
    // 64 KiB is well over the limit of 4096 bytes set below, so the write fails after it has
    // begun.
    prefs.SetString("Long", std::string(64 * 1024, 'x'));
    prefs.SetInt("Coins", 520);
    // A file size limit makes the write fail part way, as a full disk does
    // (EFBIG instead of ENOSPC), without a small file system to mount.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write returns an error that the
    // store can report.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered: it can be raised again up to the hard one without special
    // rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    log.Drain();
    // The results are kept and checked after the limit is back, since it holds for the whole
    // process and would also cut short a file gtest writes its own output to.
    const FlushStatus full = prefs.Flush();
    const FlushStatus again = prefs.Flush();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full, FlushStatus::Failed);
    EXPECT_EQ(again, FlushStatus::Failed);
    EXPECT_NE(prefs.LastFlushError().find("cannot write"), std::string::npos) << prefs.LastFlushError();
    EXPECT_EQ(WarningCount(log), 1u);
    EXPECT_EQ(ReadText(file), saved);                                // the old file, whole
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"prefs.json"});  // no half-written temp file
    // Space again: the pending change is written.
    EXPECT_EQ(prefs.Flush(), FlushStatus::Written);
    EXPECT_EQ(Preferences(log, file).GetInt("Coins"), 520);
}

TEST_F(PreferencesTest, MissingDataFolderIsCreatedAndAReadOnlyOneFailsCleanly) {
    const fs::path nested = dir.path / "a" / "b" / "prefs.json";
    Preferences created(log);
    EXPECT_EQ(created.Open(nested), PrefsOpenStatus::Created);
    created.SetInt("Coins", 5);
    EXPECT_EQ(created.Flush(), FlushStatus::Written);
    EXPECT_EQ(Preferences(log, nested).GetInt("Coins"), 5);

    // Root is not bound by the mode bits, so the write would succeed. The half about the missing
    // folder has been checked by then.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ::chmod((dir.path / "a" / "b").c_str(), 0555);
    Preferences prefs(log, nested);
    prefs.SetInt("Coins", 6);
    log.Drain();
    EXPECT_EQ(prefs.Flush(), FlushStatus::Failed);
    EXPECT_EQ(WarningCount(log), 1u);
    ::chmod((dir.path / "a" / "b").c_str(), 0755);
    // The pending 6 exists only in memory; the file still has 5. The folder was made writable
    // again first, so that its contents can be removed.
    EXPECT_EQ(Preferences(log, nested).GetInt("Coins"), 5);
}
