// PlatformService: the small requests a game makes of the device: open a
// link, quit, full screen, wireframe rendering.
//
// Links come from scene data and settings, so they are treated as untrusted:
// a link is checked first (ValidateLink) and is then either logged as
// "Open link: <url>" or handed to the desktop opener (xdg-open) as one
// argument of a fork/execvp, never through a shell. The opener is used only
// when the mode is Auto, a display is present (DISPLAY or WAYLAND_DISPLAY) and
// the opener is found on PATH; headless runs and tests use LogOnly.
//
// The quit, full-screen and wireframe flags are only recorded here; the
// application and the renderer poll them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace eng {

enum class LinkMode : uint8_t {
    Auto,     // launch the opener when there is a display and an opener
    LogOnly,  // never launch anything; just log
};

struct PlatformConfig {
    LinkMode linkMode = LinkMode::Auto;
    std::string opener = "xdg-open";
};

// Accepted links: http:// and https:// with a host, and Android store links
// "market://details?id=..." (the rate-us link), which become the matching
// https store page since desktops cannot open market links. Refused: empty
// links, links over 2048 bytes, a leading '-', spaces, control and non-ASCII
// bytes, characters outside the URI character set (quotes, backquote,
// backslash, <, >, {, }, |, ^) and malformed %-escapes. True with the link to
// open in `normalized`, or false with the reason.
bool ValidateLink(std::string_view url, std::string& normalized, std::string& reason);

enum class LinkAction : uint8_t { Reject, Log, Launch };

struct LinkDecision {
    LinkAction action = LinkAction::Reject;
    std::string reason;             // Reject only
    std::string url;                // the link that is logged or opened
    std::vector<std::string> argv;  // what the opener gets: {opener, url}, always two elements
};

class PlatformService : public EngineService {
public:
    explicit PlatformService(Engine& engine, PlatformConfig config = {});

    // What OpenLink would do with this link, without doing it.
    LinkDecision DecideLink(std::string_view url) const;
    // True when the link was accepted (logged or launched).
    bool OpenLink(std::string_view url);
    // Accepted links in order, for the console and tests.
    const std::vector<std::string>& openedLinks() const { return opened_; }

    void SetLinkMode(LinkMode mode) { config_.linkMode = mode; }
    LinkMode linkMode() const { return config_.linkMode; }

    void RequestQuit();
    bool quitRequested() const { return quit_; }

    bool fullScreen() const { return fullScreen_; }
    void SetFullScreen(bool on) { fullScreen_ = on; }
    void ToggleFullScreen() { fullScreen_ = !fullScreen_; }

    bool wireframe() const { return wireframe_; }
    void SetWireframe(bool on) { wireframe_ = on; }

private:
    bool CanLaunch() const;

    Engine& engine_;
    PlatformConfig config_;
    std::vector<std::string> opened_;
    bool quit_ = false, fullScreen_ = false, wireframe_ = false;
};

}  // namespace eng
