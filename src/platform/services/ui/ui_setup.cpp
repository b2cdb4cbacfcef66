/*
 * Connects the UI layer to an engine: it registers the component kinds, adds the services and
 * hands out console handlers that reach them. The handlers share one pattern. They find their
 * service or object on each call, check the words, act, and write the answer into the JSON object
 * passed in. A refusal goes through Fail, which sets the error and yields false. Nothing is cached
 * here between calls, so an answer reflects what the engine holds at that moment.
 */
#include "platform/services/ui/ui_setup.h"

#include "platform/services/ui/clip_fade.h"
#include "platform/services/ui/clip_look.h"

#include <charconv>

#include "platform/services/ui/button.h"
#include "platform/services/ui/canvas.h"
#include "platform/services/ui/debug_draw.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/slider.h"
#include "platform/services/ui/text.h"
#include "platform/services/ui/ui_service.h"

namespace eng {

namespace {

// Returns false so that a handler can set the error and leave in one statement. It does not clear
// out, so handlers finish their checks before writing answer members.
bool Fail(Json& out, std::string msg) {
    out["error"] = std::move(msg);
    return false;
}

// Succeeds only when the whole string is a number that fits an int. For "12px" from_chars stops at
// the p and the end check fails, though v already holds 12; an empty or overflowing number fails
// through ec. A minus sign is accepted, so callers check the range themselves.
bool ParseInt(const std::string& s, int& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

Json ColorJson(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }
Json VecJson(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

}  // namespace

void RegisterUiKinds() {
    RegisterKind<Canvas>("Canvas");
    RegisterKind<RectPlacement>("RectPlacement");
    RegisterKind<Text>("Text");
    RegisterKind<Image>("Image");
    RegisterKind<Slider>("Slider");
    RegisterKind<Button>("Button");
    RegisterKind<ClipFade>("ClipFade");
    RegisterKind<ClipLook>("ClipLook");
}

// Registers the kinds first, then hands the engine ownership of each service. Only PlatformService
// receives the platform settings.
void InstallUiServices(Engine& engine, const PlatformConfig& platform) {
    RegisterUiKinds();
    engine.AddService(std::make_unique<UiService>(engine));
    engine.AddService(std::make_unique<DebugDraw>(engine));
    engine.AddService(std::make_unique<PlatformService>(engine, platform));
}

// The handlers copy the pointer e, not the engine, so the engine must outlive the returned list.
// Services are looked up when a command runs, so the list can be built before InstallUiServices.
std::vector<std::pair<std::string, UiCommand>> UiConsoleCommands(Engine& engine) {
    Engine* e = &engine;
    std::vector<std::pair<std::string, UiCommand>> cmds;

    cmds.emplace_back("click", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        if (w.size() != 1) return Fail(out, "usage: click OBJECT");
        GameObject* obj = e->objects().FindByPath(w[0]);
        if (!obj) return Fail(out, "no object '" + w[0] + "'");
        Button* b = obj->GetComponent<Button>();
        if (!b) return Fail(out, "'" + w[0] + "' has no Button");
        std::string err;
        if (!ClickButton(*b, err)) return Fail(out, err);
        out["clicked"] = ObjectPathOf(*obj);
        return true;
    });

    cmds.emplace_back("widgets", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        UiService* ui = e->service<UiService>();
        if (!ui) return Fail(out, "no UI service");
        if (!w.empty()) return Fail(out, "usage: widgets");
        out["screen"] = Json::array({ui->screenWidth(), ui->screenHeight()});
        out["widgets"] = ui->WidgetsJson();
        return true;
    });

    cmds.emplace_back("focus", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        UiService* ui = e->service<UiService>();
        if (!ui) return Fail(out, "no UI service");
        if (!w.empty()) return Fail(out, "usage: focus");
        out["navigating"] = ui->padNavigating();
        const PadFocus& f = ui->padFocus();
        // Having no focus is a normal answer: the member is null and the command succeeds.
        if (!f.has()) {
            out["focus"] = nullptr;
            return true;
        }
        const ScreenRect& r = f.current().rect;
        Json j{{"rect", Json::array({r.x, r.y, r.w, r.h})}, {"slider", f.current().slider}};
        // Serial 0 marks an immediate-mode control, which has no scene object and is identified by
        // its panel and control index. If a nonzero serial finds no object, the path is left out
        // and the rectangle is still reported.
        if (f.current().widgetSerial != 0) {
            if (GameObject* o = e->objects().FindByPath("#" + std::to_string(f.current().widgetSerial)))
                j["path"] = ObjectPathOf(*o);
        } else {
            j["panel"] = f.current().guiId.owner;
            j["control"] = f.current().guiId.index;
        }
        out["focus"] = j;
        return true;
    });

    cmds.emplace_back("screen", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        UiService* ui = e->service<UiService>();
        if (!ui) return Fail(out, "no UI service");
        if (w.size() == 2) {
            int width = 0, height = 0;
            // Both numbers are checked before the size is set, so "800 0" or "800 x" leaves the
            // screen as it was.
            if (!ParseInt(w[0], width) || !ParseInt(w[1], height) || width < 1 || height < 1)
                return Fail(out, "usage: screen [WIDTH HEIGHT], both positive whole numbers");
            ui->SetScreenSize(width, height);
        } else if (!w.empty()) {
            return Fail(out, "usage: screen [WIDTH HEIGHT]");
        }
        out["width"] = ui->screenWidth();
        out["height"] = ui->screenHeight();
        return true;
    });

    cmds.emplace_back("gizmos", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        DebugDraw* dd = e->service<DebugDraw>();
        if (!dd) return Fail(out, "no debug-draw service");
        // Without a word the state is only read; a single word other than on or off falls through
        // to the usage error.
        if (w.size() == 1 && (w[0] == "on" || w[0] == "off")) {
            dd->SetEnabled(w[0] == "on");
        } else if (!w.empty()) {
            return Fail(out, "usage: gizmos [on|off]");
        }
        out["enabled"] = dd->enabled();
        Json shapes = Json::array();
        for (const DebugShape& s : dd->shapes()) {
            // A sphere uses a as its centre; any other kind is written as a line from a to b.
            if (s.kind == DebugShape::Kind::Sphere)
                shapes.push_back({{"shape", "sphere"},
                                  {"color", ColorJson(s.color)},
                                  {"center", VecJson(s.a)},
                                  {"radius", s.radius}});
            else
                shapes.push_back(
                    {{"shape", "line"}, {"color", ColorJson(s.color)}, {"from", VecJson(s.a)}, {"to", VecJson(s.b)}});
        }
        out["shapes"] = std::move(shapes);
        return true;
    });

    cmds.emplace_back("platform", [e](const std::vector<std::string>& w, std::string_view, Json& out) {
        PlatformService* p = e->service<PlatformService>();
        if (!p) return Fail(out, "no platform service");
        if (!w.empty()) return Fail(out, "usage: platform");
        out["quitRequested"] = p->quitRequested();
        out["fullScreen"] = p->fullScreen();
        out["wireframe"] = p->wireframe();
        out["links"] = p->openedLinks();
        return true;
    });

    return cmds;
}

}  // namespace eng
