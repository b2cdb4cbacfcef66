/*
 * Checks links, decides what to do with them and starts the desktop opener. OpenLink asks
 * DecideLink, which validates and rewrites the link and then picks launching or logging from the
 * mode, the environment and PATH; OpenLink alone records the link and acts on the decision. The
 * decision carries the complete argument list, so it can be inspected without launching anything.
 */
#include "platform/services/ui/platform_service.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace {

constexpr size_t kMaxLinkLength = 2048;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986 unreserved, reserved and '%'.
bool IsUriChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also matches the string's terminator, so a zero byte needs its own test.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

// Folds only `s`, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

// For log lines: a refused link may hold anything.
std::string Printable(std::string_view s) {
    std::string out;
    // Cut at 200 bytes: a 250-byte link logs 200 characters and then "...".
    for (char c : s.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : c;
    if (s.size() > 200) out += "...";
    return out;
}

// A name with a slash is tested as a path; otherwise PATH is walked entry by entry, skipping empty
// ones. With PATH "/a::/b" it tries /a and then /b.
bool FindOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest = rest.substr(colon + 1);
    }
}

// Starts the program detached (double fork, so no zombie is left behind and
// the game never waits for the browser). No shell is involved: argv goes to
// execvp as it is.
bool LaunchDetached(const std::vector<std::string>& argv, std::string& err) {
    // Built before the fork because the child must not allocate. The pointers borrow from `argv`,
    // and execvp needs the closing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Close-on-exec drops this descriptor in the started program, while the dup2 copies on 0, 1
    // and 2 stay open there.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = fork();
    if (child < 0) {
        err = std::string("fork failed: ") + std::strerror(errno);
        if (devNull >= 0) close(devNull);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const pid_t grandchild = fork();
        // The middle process leaves at once, and its exit code tells the parent only whether the
        // second fork worked.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        // A session of its own detaches the program from the game's terminal.
        setsid();
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails. The parent waits for the middle process alone, so this
        // code does not reach it.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is retried until the child's status is in.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (devNull >= 0) close(devNull);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        err = "could not start " + argv[0];
        return false;
    }
    return true;
}

}  // namespace

// Runs the character checks over the whole link before looking at the scheme, so the parsing below
// sees printable ASCII only. `normalized` is written only on success and `reason` only on refusal.
bool ValidateLink(std::string_view url, std::string& normalized, std::string& reason) {
    if (url.empty()) {
        reason = "empty link";
        return false;
    }
    if (url.size() > kMaxLinkLength) {
        reason = "link longer than 2048 bytes";
        return false;
    }
    // The opener could take a leading dash for an option.
    if (url.front() == '-') {
        reason = "link starts with '-'";
        return false;
    }
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // Plain char may be signed; unsigned, bytes from 0x80 up compare as large values.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) {
            reason = "link contains a space or a control character";
            return false;
        }
        if (u >= 0x80) {
            reason = "link contains non-ASCII bytes (they must be %-escaped)";
            return false;
        }
        if (!IsUriChar(c)) {
            reason = std::string("link contains '") + c + "'";
            return false;
        }
        // Both digits must lie inside the link: in "a%4" the sign is at 1 and the size is 3, so 1
        // + 2 >= 3 refuses it.
        if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))) {
            reason = "link has a malformed %-escape";
            return false;
        }
    }
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        std::string_view rest = url.substr(url.find("//") + 2);
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        // Strips user info and then the port to reach the host: "user@host:80" becomes "host:80"
        // and then "host". An authority of just ":80" leaves nothing and is refused.
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        std::string_view host = authority.substr(0, authority.find(':'));
        if (host.empty()) {
            reason = "link has no host";
            return false;
        }
        normalized = std::string(url);
        return true;
    }
    if (StartsWithNoCase(url, "market://")) {
        constexpr std::string_view kDetails = "market://details?id=";
        // A link exactly as long as the prefix has an empty id.
        if (!StartsWithNoCase(url, kDetails) || url.size() == kDetails.size()) {
            reason = "store link is not market://details?id=...";
            return false;
        }
        // Everything after "id=" is carried over, including further parameters.
        normalized = "https://play.google.com/store/apps/details?id=" + std::string(url.substr(kDetails.size()));
        return true;
    }
    reason = "only http, https and market links are opened";
    return false;
}

PlatformService::PlatformService(Engine& engine, PlatformConfig config) : engine_(engine), config_(std::move(config)) {}

bool PlatformService::CanLaunch() const {
    if (config_.linkMode != LinkMode::Auto || config_.opener.empty()) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A display variable that is set but empty counts as absent.
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    return FindOnPath(config_.opener);
}

LinkDecision PlatformService::DecideLink(std::string_view url) const {
    LinkDecision d;
    if (!ValidateLink(url, d.url, d.reason)) {
        d.action = LinkAction::Reject;
        return d;
    }
    // Filled in for logged links too, so a caller sees the command even when nothing is launched.
    d.argv = {config_.opener, d.url};
    d.action = CanLaunch() ? LinkAction::Launch : LinkAction::Log;
    return d;
}

bool PlatformService::OpenLink(std::string_view url) {
    const LinkDecision d = DecideLink(url);
    if (d.action == LinkAction::Reject) {
        engine_.log().Warning("Open link refused (" + d.reason + "): " + Printable(url));
        return false;
    }
    engine_.log().Info("Open link: " + d.url);
    opened_.push_back(d.url);
    if (d.action == LinkAction::Launch) {
        std::string err;
        // A failed start only adds a warning; the link stays recorded and the result stays true.
        if (!LaunchDetached(d.argv, err)) engine_.log().Warning("Open link: " + err);
    }
    return true;
}

void PlatformService::RequestQuit() {
    // Repeated requests log once, because the flag stays set after the first.
    if (!quit_) engine_.log().Info("Quit requested");
    quit_ = true;
}

}  // namespace eng
