// The persistent preferences: integers (32-bit signed), floats and texts under
// string keys, kept in one JSON file that survives restarts and crashes.
//
// File format (version 1), written with two-space indentation so it can be read
// and edited by hand; entries are sorted by key and each names its kind, so an
// integer never comes back as a float or the other way round:
//
//   {
//     "version": 1,
//     "entries": {
//       "HightScore": { "int": 5 },
//       "Sensitivity": { "float": 0.75 },
//       "SoundOn": { "string": "True" }
//     }
//   }
//
// Floats are written in their shortest exact form; NaN and the infinities,
// which JSON cannot hold as numbers, are written as the texts "nan", "inf" and
// "-inf". The game's own key table lives with the progress store (level/).
//
// Saving replaces the file atomically (temp file in the same directory, fsync,
// rename, fsync of the directory), so a crash leaves the old or the new file.
// A file that is empty, is not JSON or is not this format (another version
// included) is moved aside to "<name>.corrupt-<UTC time>", never overwritten,
// and the store starts empty. Entries of a shape this version does not know
// are not used but are written back as they were, so a newer version's data
// survives an older one. Both are reported as warnings on the log passed in.
//
// A file that exists but cannot be read (permissions, an I/O error, a
// directory or device in its place) is never replaced: the store runs on in
// memory, Flush reports Failed with the reason, and saving resumes only when
// the file is opened again or has been moved away.
//
// The game sets the coin balance and flushes every frame, so an unchanged Set
// followed by Flush allocates nothing and touches no file.
//
// Single-threaded, and one process per file: a second process writing the
// same file is not corrupted by it, but the last flush wins.
#pragma once

#include "platform/core/log.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

enum class PrefKind { Absent, Int, Float, String };

const char* PrefKindName(PrefKind kind);  // "absent", "int", "float", "string"

// The alternatives' order matches PrefKind after Absent.
using PrefValue = std::variant<int32_t, float, std::string>;
// std::less<> lets lookups take a std::string_view without building a string.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

PrefKind KindOf(const PrefValue& value);

enum class PrefsOpenStatus {
    Loaded,     // the file was read; skipped entries (if any) were warned about
    Created,    // no file yet: the store starts empty, the first flush creates it
    Recovered,  // the file was empty or corrupt: moved aside, store starts empty
    Failed,     // the file could not be read; store starts empty and never writes over it
};

enum class FlushStatus {
    Unchanged,  // nothing changed since the last successful flush; no file touched
    Written,    // the file was replaced with the current entries
    Failed,     // the write failed (see LastFlushError); the store stays dirty
    NoFile,     // an in-memory store has nowhere to write
};

const char* FlushStatusName(FlushStatus status);

class Preferences {
public:
    // `log` receives the warnings and must outlive the store.
    // An in-memory store with no file; Flush reports NoFile.
    explicit Preferences(Log& log) : log_(&log) {}
    // Opens `file` at once (see Open).
    Preferences(Log& log, std::filesystem::path file);

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // "$XDG_DATA_HOME/primeval-hunt/prefs.json", falling back to
    // "$HOME/.local/share/..." and, with neither set, the working directory.
    static std::filesystem::path DefaultPath();

    // Replaces the entries with those of `file` and makes it the file that
    // Flush writes. Unflushed changes to the previous file are discarded.
    // Also removes temp files left by a writer that was killed mid-flush.
    PrefsOpenStatus Open(std::filesystem::path file);
    const std::filesystem::path& File() const { return file_; }

    // A key of another kind reads as the fallback, as does an absent key.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    // Setting a key of another kind replaces it. Setting the value a key
    // already holds is not a change (floats compare bit for bit, so -0 and 0
    // differ and a NaN equals the same NaN).
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    PrefKind KindOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // All entries, sorted by key (for the console's `pref all`).
    const PrefMap& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }

    // Writes the file only when something changed since the last successful
    // flush or open. A failed write warns once per distinct error and is
    // retried by the next flush.
    FlushStatus Flush();
    bool IsDirty() const { return dirty_; }
    const std::string& LastFlushError() const { return lastFlushError_; }
    // Successful writes since construction (tests check that nothing is written).
    uint64_t WriteCount() const { return writeCount_; }

private:
    PrefValue* Find(std::string_view key);
    const PrefValue* Find(std::string_view key) const;
    template <class T, class V>
    void Set(std::string_view key, V&& value);
    bool WriteFile(std::string& error);
    void MoveAside(const std::string& reason);
    bool UnreadableFileIsGone();

    Log* log_;
    std::filesystem::path file_;
    PrefMap entries_;
    // Entries of an unknown shape: key -> their JSON text, written back as is.
    std::map<std::string, std::string, std::less<>> kept_;
    std::string unreadableReason_;
    uint32_t unreadableChecks_ = 0;
    bool unreadable_ = false;  // the file exists but could not be read: never write over it
    std::string lastFlushError_;
    uint64_t writeCount_ = 0;
    uint32_t tempSerial_ = 0;
    bool dirty_ = false;
};

}  // namespace eng
