// Shared fixture for UI tests: an engine with the UI services (links in log
// mode), small test components, and helpers to build panels from JSON and to
// click with the pointer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/engine_fixture.h"
#include "platform/services/ui/button.h"
#include "platform/services/ui/canvas.h"
#include "platform/services/ui/debug_draw.h"
#include "platform/services/ui/gui.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/platform_service.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/slider.h"
#include "platform/services/ui/text.h"
#include "platform/services/ui/ui_service.h"
#include "platform/services/ui/ui_setup.h"

namespace uitest {

// The far end of a button binding: counts calls and records arguments.
class ClickTarget : public eng::Component {
public:
    int32_t count = 0;
    std::vector<std::string> calls;

    static void Describe(eng::TypeBuilder<ClickTarget>& t) {
        t.state("count", &ClickTarget::count);
        t.op("Count", &ClickTarget::Count);
        t.op("Choose", &ClickTarget::Choose);
        t.op("Hide", &ClickTarget::Hide);
        t.op("Download", &ClickTarget::Download);
    }
    void Count() {
        ++count;
        calls.push_back("Count");
    }
    void Choose(std::string scene) { calls.push_back("Choose " + scene); }
    void Hide(eng::ObjectRef obj) {
        if (obj) obj->SetActive(false);
    }
    void Download(std::string link) {
        if (auto* p = engine().service<eng::PlatformService>()) p->OpenLink(link);
    }
};

// Members are public so table-driven cases can reach them from lambdas.
class UiTest : public ::testing::Test {
public:
    enginetest::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    eng::UiService* ui = nullptr;

    void SetUp() override {
        eng::RegisterKind<ClickTarget>("ClickTarget");
        eng::EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/engine";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::PlatformConfig platform;
        platform.linkMode = eng::LinkMode::LogOnly;
        eng::InstallUiServices(*engine, platform);
        ui = engine->service<eng::UiService>();
    }
    void TearDown() override { engine.reset(); }

    void Build(const eng::Json& objects) {
        std::string err;
        ASSERT_TRUE(engine->loader().AddObjects(objects, "test", err)) << err;
    }
    void Build(const char* json) { Build(eng::Json::parse(json)); }

    void Frame() { engine->Step(1.0 / 60.0); }

    // A pointer press and release at `p`, seen by the UI on the next frame.
    void PointerClick(eng::Vec2 p) {
        eng::Input& in = engine->input();
        in.SetPointer(p);
        in.SetButton(eng::InputSource::Console, 0, true);
        Frame();
        in.SetButton(eng::InputSource::Console, 0, false);
        Frame();
    }

    eng::GameObject& Obj(std::string_view path) {
        eng::GameObject* o = engine->objects().FindByPath(path);
        EXPECT_NE(o, nullptr) << "no object " << path;
        return *o;
    }
    template <class T>
    T& Comp(std::string_view path) {
        T* c = Obj(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << "no component on " << path;
        return *c;
    }
    ClickTarget& Target(std::string_view path = "Game") { return Comp<ClickTarget>(path); }

    // Log lines that contain `part` (Log::CountOf matches whole lines).
    size_t LogLinesWith(std::string_view part) const {
        size_t n = 0;
        for (const eng::LogLine& l : engine->log().Buffered()) n += l.text.find(part) != std::string::npos;
        return n;
    }

    // Runs one of the UI console commands.
    bool Command(const std::string& name, const std::vector<std::string>& words, eng::Json& out) {
        for (auto& [n, handler] : eng::UiConsoleCommands(*engine))
            if (n == name) return handler(words, "", out);
        ADD_FAILURE() << "no command " << name;
        return false;
    }
};

// A fixed-size placement pinned to the canvas's top-left corner, in reference
// pixels.
inline eng::Json Pinned(float x, float y, float w, float h) {
    return {{"kind", "RectPlacement"},
            {"fields",
             {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}}, {"offset", {x, y}}, {"size", {w, h}}}}};
}

inline eng::Json Stretched() {
    return {{"kind", "RectPlacement"}, {"fields", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}}}};
}

inline eng::Json CountOn(const std::string& target) {
    return {{"target", target}, {"kind", "ClickTarget"}, {"op", "Count"}};
}

}  // namespace uitest
