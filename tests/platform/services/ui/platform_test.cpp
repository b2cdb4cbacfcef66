// Platform requests: links are validated and never reach a shell; quit,
// full-screen and wireframe flags.
#include <cstdlib>

#include "ui_fixture.h"

namespace uitest {
namespace {

using eng::Json;
using eng::LinkAction;

// Each row runs ValidateLink once. An accepted row is compared whole with the normalized link,
// which equals the input, upper-case scheme and escapes included, except that a market details
// link comes back as a web address with the same id. A refused row only needs its fragment
// somewhere in the reason, so the wording around it may change.
TEST(ValidateLink, AcceptsWebAndStoreLinksAndRefusesEverythingElse) {
    struct Case {
        std::string url;
        bool ok;
        const char* expected;  // the link to open, or a part of the reason
    };
    // The fragments also pin the order of the checks: the id in backticks is refused for the
    // backtick although it has no scheme either, while $(id) gets as far as the scheme check. The
    // row with a zero byte gives its length, 17 (15 characters, the zero and the x), because a
    // string made from the bare literal would end before the zero.
    const Case cases[] = {
        {"https://example.com/game", true, "https://example.com/game"},
        {"http://example.com", true, "http://example.com"},
        {"HTTPS://Example.com/a?b=1&c=2#top", true, "HTTPS://Example.com/a?b=1&c=2#top"},
        {"https://x.test/%41%2f", true, "https://x.test/%41%2f"},
        // Shell syntax is only data: it passes as part of one argument.
        {"https://x.test/$(id)", true, "https://x.test/$(id)"},
        {"https://x.test/a;b", true, "https://x.test/a;b"},
        {"market://details?id=com.primeval.hunt", true,
         "https://play.google.com/store/apps/details?id=com.primeval.hunt"},
        {"", false, "empty"},
        {"https://x.test/;touch /tmp/pwned", false, "space"},
        {"$(id)", false, "only http"},
        {"`id`", false, "'`'"},
        {"https://x.test/`id`", false, "'`'"},
        {"https://x.test/\"a\"", false, "'\"'"},
        {"https://x.test/a|b", false, "'|'"},
        {"https://x.test/a\\b", false, "'\\'"},
        {"https://x.test/\nrm -rf ~", false, "control"},
        {std::string("https://x.test/\0x", 17), false, "control"},
        {"https://x.test/\x7f", false, "control"},
        {"https://x.test/caf\xc3\xa9", false, "non-ASCII"},
        {"-https://x.test", false, "'-'"},
        {"--help", false, "'-'"},
        {"file:///etc/passwd", false, "only http"},
        {"javascript:alert(1)", false, "only http"},
        {"ftp://x.test", false, "only http"},
        {"https://", false, "no host"},
        {"https:///path", false, "no host"},
        {"https://user@:80/", false, "no host"},
        {"https://x.test/%zz", false, "%-escape"},
        {"https://x.test/%4", false, "%-escape"},
        {"market://search?q=dino", false, "details"},
        {"market://details?id=", false, "details"},
        {"https://x.test/" + std::string(3000, 'a'), false, "2048"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failure in the last row, 3015 characters long, stays
        // readable; substr returns shorter links whole.
        SCOPED_TRACE(c.url.substr(0, 60));
        std::string normalized, reason;
        EXPECT_EQ(eng::ValidateLink(c.url, normalized, reason), c.ok) << reason;
        if (c.ok) EXPECT_EQ(normalized, c.expected);
        else EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
    }
}

// Restores an environment variable when the test ends.
struct EnvOverride {
    std::string name;
    std::string old;
    // Kept apart from old, because an unset variable and one set to an empty string both leave old
    // empty, and the destructor treats them differently.
    bool had;
    EnvOverride(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied before setenv runs, since the text getenv points at may change or go away with
        // that call.
        if (had) old = v;
        setenv(n, value, 1);
    }
    // The environment belongs to the whole process, so without this, later tests in the same
    // program would see the override. As a destructor it also runs when a failed ASSERT returns
    // early.
    ~EnvOverride() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

using PlatformTest = UiTest;

TEST_F(PlatformTest, LinksAreOnlyLoggedInLogModeEvenWithADisplayAndAnOpener) {
    // With a display and an opener that exists, only the mode stands between
    // the link and a launch ("true" does nothing even if it were started).
    EnvOverride display("DISPLAY", ":99");
    eng::PlatformConfig cfg;
    cfg.linkMode = eng::LinkMode::LogOnly;
    cfg.opener = "true";
    // A second service beside the one the fixture installs, so openedLinks below counts this
    // test's links alone. The log is still the engine's.
    eng::PlatformService platform(*engine, cfg);
    for (const char* url : {"https://x.test/$(id)", "https://x.test/a;touch%20/tmp/pwned"}) {
        SCOPED_TRACE(url);
        const eng::LinkDecision d = platform.DecideLink(url);
        EXPECT_EQ(d.action, LinkAction::Log);
        // The link is one element after the opener, neither split nor altered. The argument list
        // is filled in even when the action is Log.
        EXPECT_EQ(d.argv, (std::vector<std::string>{"true", url}));
        EXPECT_TRUE(platform.OpenLink(url));
        EXPECT_TRUE(engine->log().Contains(std::string("Open link: ") + url));
    }

    const eng::LinkDecision bad = platform.DecideLink("https://x.test/;touch /tmp/pwned");
    EXPECT_EQ(bad.action, LinkAction::Reject);
    EXPECT_TRUE(bad.argv.empty());
    EXPECT_FALSE(platform.OpenLink("https://x.test/;touch /tmp/pwned"));
    EXPECT_FALSE(platform.OpenLink("$(id)"));
    // Two accepted OpenLink calls; the refused links and the DecideLink calls are not recorded.
    EXPECT_EQ(platform.openedLinks().size(), 2u);
    // DecideLink refused a link above as well, yet only the two OpenLink calls leave a line.
    EXPECT_EQ(LogLinesWith("Open link refused"), 2u);
}

// linkMode keeps its default here. Both display variables are overridden, because the machine
// running the tests may have either one set.
TEST_F(PlatformTest, AutoModeWithoutADisplayOnlyLogs) {
    EnvOverride x11("DISPLAY", "");
    EnvOverride wayland("WAYLAND_DISPLAY", "");
    eng::PlatformConfig cfg;
    cfg.opener = "true";
    eng::PlatformService platform(*engine, cfg);
    EXPECT_EQ(platform.DecideLink("https://example.com").action, LinkAction::Log);
}

// A click runs the button's onClick entry: it calls Download on the ClickTarget of the object Game
// with arg, and Download hands that to the installed service's OpenLink. The fixture put that
// service in LogOnly.
TEST_F(PlatformTest, ButtonInSceneDataOpensItsLinkThroughThePlatform) {
    Build(R"([
      {"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Promo", "components": [{"kind": "Button", "fields": {"onClick": [
          {"target": "Game", "kind": "ClickTarget", "op": "Download", "arg": "https://x.test/dino?ref=promo"}]}}]},
        {"name": "Evil", "components": [{"kind": "Button", "fields": {"onClick": [
          {"target": "Game", "kind": "ClickTarget", "op": "Download", "arg": "x; rm -rf ~"}]}}]}]},
      {"name": "Game", "components": [{"kind": "ClickTarget"}]}
    ])");
    Json out;
    ASSERT_TRUE(Command("click", {"Canvas/Promo"}, out)) << out.dump();
    // The click itself succeeds although its link is refused; the refusal shows below, where links
    // holds the Promo address alone.
    ASSERT_TRUE(Command("click", {"Canvas/Evil"}, out)) << out.dump();
    out = Json::object();
    ASSERT_TRUE(Command("platform", {}, out));
    EXPECT_EQ(out["links"], Json::array({"https://x.test/dino?ref=promo"}));
    EXPECT_TRUE(engine->log().Contains("Open link: https://x.test/dino?ref=promo"));
}

TEST_F(PlatformTest, QuitFullScreenAndWireframeAreFlagsForTheApp) {
    auto& p = *engine->service<eng::PlatformService>();
    EXPECT_FALSE(p.quitRequested());
    p.RequestQuit();
    p.RequestQuit();
    EXPECT_TRUE(p.quitRequested());
    // The second request leaves the flag set and adds no line.
    EXPECT_EQ(engine->log().CountOf("Quit requested"), 1u);
    p.ToggleFullScreen();
    EXPECT_TRUE(p.fullScreen());
    p.ToggleFullScreen();
    EXPECT_FALSE(p.fullScreen());
    p.SetWireframe(true);
    Json out;
    ASSERT_TRUE(Command("platform", {}, out));
    EXPECT_EQ(out["quitRequested"], true);
    EXPECT_EQ(out["fullScreen"], false);
    EXPECT_EQ(out["wireframe"], true);
}

}  // namespace
}  // namespace uitest
