// Sections: the JSON form of entries; file helpers; values; opening (and moving
// bad files aside); flushing (the atomic replace).
#include "platform/core/preferences.h"

#include "platform/core/input_guard.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// --- The JSON form of entries ------------------------------------------------

// Floats as float, not double, so they are written in their shortest float
// form ("0.1", not "0.100000001") and read back to the same bits. Objects are
// std::map: nlohmann's ordered_map looks keys up one by one, which made
// loading a file quadratic in its entries. The file is written by hand below,
// so the order of the members is ours anyway.
using PrefsJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

constexpr int kFormatVersion = 1;
constexpr std::string_view kTempInfix = ".tmp-";

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

bool SameValue(int32_t held, int32_t value) { return held == value; }
// Bit equality: the file must change when -0 replaces 0, and a NaN written
// every frame must not count as a change every frame.
bool SameValue(float held, float value) { return std::bit_cast<uint32_t>(held) == std::bit_cast<uint32_t>(value); }
bool SameValue(const std::string& held, std::string_view value) { return held == value; }

PrefsJson FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

bool FloatFromJson(const PrefsJson& j, float& out) {
    if (j.is_number_float()) {
        out = j.get<float>();
        return true;
    }
    if (j.is_number_integer()) {  // a hand edit may write 1 for 1.0
        out = j.is_number_unsigned() ? static_cast<float>(j.get<uint64_t>()) : static_cast<float>(j.get<int64_t>());
        return true;
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "inf") out = std::numeric_limits<float>::infinity();
        else if (s == "-inf") out = -std::numeric_limits<float>::infinity();
        else return false;
        return true;
    }
    return false;
}

bool IntFromJson(const PrefsJson& j, int32_t& out) {
    if (j.is_number_unsigned()) {
        uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    return false;
}

// One entry is an object with exactly one member naming its kind.
bool EntryFromJson(const PrefsJson& j, PrefValue& out) {
    if (!j.is_object() || j.size() != 1) return false;
    const auto only = j.begin();
    const std::string& kind = only.key();
    const PrefsJson& value = only.value();
    if (kind == "int") {
        int32_t v;
        if (!IntFromJson(value, v)) return false;
        out = v;
        return true;
    }
    if (kind == "float") {
        float v;
        if (!FloatFromJson(value, v)) return false;
        out = v;
        return true;
    }
    if (kind == "string" && value.is_string()) {
        out = value.get<std::string>();
        return true;
    }
    return false;
}

// Dumps invalid UTF-8 as U+FFFD rather than throw: a key or text from a
// console command must never make saving impossible.
void AppendJson(std::string& out, const PrefsJson& j) {
    out += j.dump(-1, ' ', false, PrefsJson::error_handler_t::replace);
}

// The file's text, built entry by entry in key order (both maps are sorted),
// so a flush is linear in the entries. The layout is what dump(2) would give.
std::string Serialize(const PrefMap& entries, const std::map<std::string, std::string, std::less<>>& kept) {
    std::string out = "{\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"entries\": {";
    auto known = entries.begin();
    auto other = kept.begin();
    bool first = true;
    while (known != entries.end() || other != kept.end()) {
        const bool takeKnown = other == kept.end() || (known != entries.end() && known->first < other->first);
        const std::string& key = takeKnown ? known->first : other->first;
        out += first ? "\n    " : ",\n    ";
        first = false;
        AppendJson(out, PrefsJson(key));
        if (!takeKnown) {
            // Kept exactly as read (in compact form): this version does not
            // know the shape, a later one may.
            out += ": ";
            out += other->second;
            ++other;
            continue;
        }
        const PrefValue& value = known->second;
        out += ": {\n      \"";
        out += PrefKindName(eng::KindOf(value));
        out += "\": ";
        switch (eng::KindOf(value)) {
            case PrefKind::Int: AppendJson(out, PrefsJson(std::get<int32_t>(value))); break;
            case PrefKind::Float: AppendJson(out, FloatToJson(std::get<float>(value))); break;
            case PrefKind::String: AppendJson(out, PrefsJson(std::get<std::string>(value))); break;
            case PrefKind::Absent: out += "null"; break;
        }
        out += "\n    }";
        ++known;
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

// --- File helpers --------------------------------------------------------------

// `err` is an errno value; kNotRegular for a directory, FIFO or device.
constexpr int kNotRegular = -1;

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, int& err) {
    // O_NONBLOCK: a FIFO with no writer must not hang the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = kNotRegular;
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// A temp file "<name>.tmp-<pid>-<n>" whose writer no longer runs was left by a
// crash between create and rename; it holds nothing the target lacks.
void RemoveStaleTempFiles(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    const std::string prefix = file.filename().string() + std::string(kTempInfix);
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        bool writerAlive = pid > 0 && pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!writerAlive) {
            std::error_code removeEc;
            std::filesystem::remove(it->path(), removeEc);
        }
    }
}

}  // namespace

// --- Values ------------------------------------------------------------------

const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Absent: return "absent";
        case PrefKind::Int: return "int";
        case PrefKind::Float: return "float";
        case PrefKind::String: return "string";
    }
    return "absent";
}

const char* FlushStatusName(FlushStatus status) {
    switch (status) {
        case FlushStatus::Unchanged: return "unchanged";
        case FlushStatus::Written: return "written";
        case FlushStatus::Failed: return "failed";
        case FlushStatus::NoFile: return "no file";
    }
    return "failed";
}

PrefKind KindOf(const PrefValue& value) { return static_cast<PrefKind>(value.index() + 1); }

Preferences::Preferences(Log& log, std::filesystem::path file) : log_(&log) { Open(std::move(file)); }

std::filesystem::path Preferences::DefaultPath() {
    std::filesystem::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) base = dataHome;
    else if (home && *home) base = std::filesystem::path(home) / ".local" / "share";
    return base / "primeval-hunt" / "prefs.json";
}

PrefValue* Preferences::Find(std::string_view key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

const PrefValue* Preferences::Find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

int32_t Preferences::GetInt(std::string_view key, int32_t fallback) const {
    const PrefValue* v = Find(key);
    const int32_t* held = v ? std::get_if<int32_t>(v) : nullptr;
    return held ? *held : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    const PrefValue* v = Find(key);
    const float* held = v ? std::get_if<float>(v) : nullptr;
    return held ? *held : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    const PrefValue* v = Find(key);
    const std::string* held = v ? std::get_if<std::string>(v) : nullptr;
    return held ? *held : std::string(fallback);
}

template <class T, class V>
void Preferences::Set(std::string_view key, V&& value) {
    PrefValue* v = Find(key);
    if (!v) {
        // A value set now replaces one of a shape this version did not know.
        if (auto other = kept_.find(key); other != kept_.end()) kept_.erase(other);
        entries_.emplace(std::string(key), PrefValue(std::in_place_type<T>, std::forward<V>(value)));
    } else if (T* held = std::get_if<T>(v)) {
        if (SameValue(*held, value)) return;
        *held = std::forward<V>(value);
    } else {
        v->emplace<T>(std::forward<V>(value));
    }
    dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int32_t value) { Set<int32_t>(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Set<float>(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) { Set<std::string>(key, value); }

bool Preferences::HasKey(std::string_view key) const { return Find(key) != nullptr; }

PrefKind Preferences::KindOf(std::string_view key) const {
    const PrefValue* v = Find(key);
    return v ? eng::KindOf(*v) : PrefKind::Absent;
}

void Preferences::DeleteKey(std::string_view key) {
    if (auto other = kept_.find(key); other != kept_.end()) {
        kept_.erase(other);
        dirty_ = true;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

void Preferences::DeleteAll() {
    if (entries_.empty() && kept_.empty()) return;
    entries_.clear();
    kept_.clear();
    dirty_ = true;
}

// --- Opening -----------------------------------------------------------------

PrefsOpenStatus Preferences::Open(std::filesystem::path file) {
    file_ = std::move(file);
    entries_.clear();
    kept_.clear();
    dirty_ = false;
    unreadable_ = false;
    lastFlushError_.clear();
    RemoveStaleTempFiles(file_);

    std::string text;
    int err = 0;
    if (!ReadWholeFile(file_, text, err)) {
        if (err == ENOENT) return PrefsOpenStatus::Created;
        if (err == ENOTDIR) {
            // No file can be there (a parent is not a directory): nothing to lose.
            log_->Warning("prefs: cannot read " + Quoted(file_) + ": " + ErrnoText(err) + "; starting empty");
            return PrefsOpenStatus::Failed;
        }
        // The file is there but unreadable (permissions, an I/O error, not a
        // regular file): it may hold the player's progress, so it is never
        // replaced. The game runs on in memory.
        unreadable_ = true;
        unreadableReason_ = err == kNotRegular ? "is not a regular file" : ErrnoText(err);
        log_->Warning("prefs: cannot read " + Quoted(file_) + ": " + unreadableReason_ +
                      "; running on in memory, and nothing is saved over it until it can be read (next start) or is"
                      " moved aside");
        return PrefsOpenStatus::Failed;
    }
    if (text.empty()) {
        MoveAside("is empty");
        return PrefsOpenStatus::Recovered;
    }

    // Deep nesting would exhaust the stack in the dump below (and a file that
    // crashes every start locks the player out for good).
    if (std::string why = CheckJsonLimits(text); !why.empty()) {
        MoveAside("is corrupt (" + why + ")");
        return PrefsOpenStatus::Recovered;
    }
    PrefsJson root;
    try {
        root = PrefsJson::parse(text);
    } catch (const PrefsJson::exception& e) {
        MoveAside(std::string("is corrupt (") + e.what() + ")");
        return PrefsOpenStatus::Recovered;
    }
    if (!root.is_object()) {
        MoveAside("is not a preferences file (not a JSON object)");
        return PrefsOpenStatus::Recovered;
    }
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion) {
        MoveAside("has no \"version\": " + std::to_string(kFormatVersion));
        return PrefsOpenStatus::Recovered;
    }
    auto items = root.find("entries");
    if (items == root.end() || !items->is_object()) {
        MoveAside("has no \"entries\" object");
        return PrefsOpenStatus::Recovered;
    }

    for (const auto& [key, entry] : items->items()) {
        PrefValue value;
        if (EntryFromJson(entry, value)) {
            entries_.insert_or_assign(key, std::move(value));
        } else {
            std::string raw = entry.dump(-1, ' ', false, PrefsJson::error_handler_t::replace);
            log_->Warning("prefs: " + Quoted(file_) + ": entry \"" + key +
                          "\" is not {\"int\"|\"float\"|\"string\": value}: " + raw +
                          "; not used, but kept in the file as it is");
            kept_.insert_or_assign(key, std::move(raw));
        }
    }
    return PrefsOpenStatus::Loaded;
}

bool Preferences::UnreadableFileIsGone() {
    // Flush runs every frame: look at the file only now and then.
    if (unreadableChecks_++ % 64 != 0) return false;
    struct stat st {};
    if (::lstat(file_.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
    unreadable_ = false;
    log_->Warning("prefs: " + Quoted(file_) + " was moved away; saving there again");
    return true;
}

void Preferences::MoveAside(const std::string& reason) {
    std::filesystem::path aside = file_;
    aside += ".corrupt-" + UtcStamp();
    std::error_code ec;
    // Two bad files in the same second must not overwrite each other.
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n) {
        aside = file_;
        aside += ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        log_->Warning("prefs: " + Quoted(file_) + " " + reason + "; could not move it aside (" + ec.message() +
                      "), so the next save replaces it; starting empty");
    } else {
        log_->Warning("prefs: " + Quoted(file_) + " " + reason + "; moved it to " + Quoted(aside) +
                      " and started empty");
    }
}

// --- Flushing ----------------------------------------------------------------

FlushStatus Preferences::Flush() {
    if (!dirty_) return FlushStatus::Unchanged;
    if (file_.empty()) return FlushStatus::NoFile;
    std::string error;
    if (unreadable_ && !UnreadableFileIsGone()) {
        error = "not saved: " + Quoted(file_) + " could not be read (" + unreadableReason_ +
                "); it is kept as it is until the next start or until it is moved aside";
    }
    if (!error.empty() || !WriteFile(error)) {
        // Flush runs every frame; one line per distinct failure is enough.
        if (error != lastFlushError_) log_->Warning("prefs: " + error);
        lastFlushError_ = std::move(error);
        return FlushStatus::Failed;
    }
    lastFlushError_.clear();
    dirty_ = false;
    ++writeCount_;
    return FlushStatus::Written;
}

bool Preferences::WriteFile(std::string& error) {
    const std::string data = Serialize(entries_, kept_);
    const std::filesystem::path dir = file_.parent_path().empty() ? "." : file_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // first run: the data directory may not exist
    if (ec) {
        error = "cannot create " + Quoted(dir) + ": " + ec.message();
        return false;
    }

    // The temp file must sit in the target's directory: rename is atomic only
    // within one file system.
    std::filesystem::path temp = file_;
    temp += std::string(kTempInfix) + std::to_string(::getpid()) + "-" + std::to_string(tempSerial_++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + Quoted(temp) + ": " + ErrnoText(errno);
        return false;
    }
    // Without the fsync a crash after the rename could leave the new name
    // pointing at a file whose data never reached the disk.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
        if (ok) err = errno;
        error = "cannot write " + Quoted(file_) + ": " + ErrnoText(err);
        ::unlink(temp.c_str());
        return false;
    }

    // Makes the rename itself durable. The new content is in place whatever
    // happens here, so a failure is only worth a warning.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0 && errno != EINVAL)
            log_->Warning("prefs: cannot sync " + Quoted(dir) + ": " + ErrnoText(errno));
        ::close(dirFd);
    }
    return true;
}

}  // namespace eng
