/*
 * Runs the game either in a window against the wall clock or offscreen at a fixed time step.
 * RunWindowed builds one WindowedRunner, whose Run creates the engine, console, input bridge,
 * window and renderer in that order, loads the first scene and enters one of two loops. Both loops
 * step the engine before they render, so a frame shows the step just made. Script lines and lines
 * typed in the overlay share one Console. The helper methods use the members without null checks,
 * so they work only once Run has set these up.
 */
#include "app/windowed.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/console.h"
#include "app/console_overlay.h"
#include "app/focus_pause.h"
#include "app/game_setup.h"
#include "app/input_bridge.h"
#include "app/scene_view.h"
#include "app/ui_view.h"
#include "platform/services/render/png_writer.h"
#include "platform/services/render/renderer.h"
#include "platform/services/render/window.h"
#include "platform/packages/touch/touch_controls.h"
#include "platform/services/ui/debug_draw.h"
#include "platform/services/ui/platform_service.h"
#include "platform/services/ui/ui_service.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxFrameSeconds = 0.1;  // a stall (a load, a breakpoint) must not fling bodies
constexpr long long kDefaultScreenshotFrames = 30;
// Accepts only text that is wholly a number from 0 to 600: "5s" stops strtod before the end, and
// an empty string never moves it. "inf" and "nan" do parse, so isfinite turns them away. `out` is
// written even when the result is false.
bool ToSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && end != text.c_str() && std::isfinite(out) && out >= 0 && out <= 600;
}

// Frame times over one second of wall time, printed with --stats.
class FrameStats {
public:
    // Times are summed for averaging, but only the newest RenderStats is kept, so the printed draw
    // and triangle counts describe the last frame alone.
    void Add(double frameMs, const eng::RenderStats& r) {
        ++frames_;
        sumMs_ += frameMs;
        maxMs_ = std::max(maxMs_, frameMs);
        renderMs_ += r.cpuMs;
        last_ = r;
    }
    // Call after Add. The second is checked only between frames, so a window can run longer:
    // frames of 300 ms print after the fourth, at 1.2 s. The fps figure comes from the average
    // frame time, 16 ms giving 62.5, and the 1e-3 floor prevents a division by zero.
    void MaybePrint(Clock::time_point now) {
        if (now - since_ < std::chrono::seconds(1) || frames_ == 0) return;
        const double avg = sumMs_ / static_cast<double>(frames_);
        std::fprintf(stderr, "stats: frame %.2f ms avg, %.2f ms max, %.1f fps; render %.2f ms; %d draws, %lld tris\n",
                     avg, maxMs_, 1000.0 / std::max(avg, 1e-3), renderMs_ / static_cast<double>(frames_),
                     last_.drawCalls, static_cast<long long>(last_.triangles));
        frames_ = 0;
        sumMs_ = maxMs_ = renderMs_ = 0;
        since_ = now;
    }

private:
    // Starts with the runner, not with the first frame, so a startup longer than a second makes
    // the first frame print alone.
    Clock::time_point since_ = Clock::now();
    long long frames_ = 0;
    double sumMs_ = 0, maxMs_ = 0, renderMs_ = 0;
    eng::RenderStats last_;
};

// Owns everything for one run. The console commands, the touch handler and the draw callback
// capture `this`, so the object must stay where it was built.
class WindowedRunner {
public:
    explicit WindowedRunner(const RunOptions& o) : o_(o), offscreen_(!o.screenshot.empty()) {}

    // Returns the exit code: 1 when the models, first scene or script cannot be loaded,
    // kNoWindowExitCode when the window or the renderer fails.
    int Run() {
        GameOptions g;
        g.assetsRoot = o_.assetsRoot;
        g.prefsPath = o_.prefsPath;
        g.seed = o_.seed;
        g.useDesktop = !offscreen_;
        engine_ = CreateGameEngine(g);
        {
            // Every model description under assets/models; a bad one stops
            // the game here, naming the file and field.
            std::string err;
            const std::string assets = o_.assetsRoot.empty() ? DefaultAssetsRoot() : o_.assetsRoot;
            if (!models_.LoadFolder(assets + "/models", err)) {
                std::cerr << "error: " << err << "\n";
                return 1;
            }
        }
        view_ = std::make_unique<SceneView>(*engine_, models_);
        console_ = std::make_unique<Console>(*engine_, o_.dt);
        // The words exclude the command name, so a single path means size 1. It renders afresh so
        // that the picture shows what earlier lines changed, without the overlay.
        console_->AddCommand("screenshot", [this](const std::vector<std::string>& w, std::string_view, Json& out) {
            if (w.size() != 1) {
                out["error"] = "usage: screenshot PATH.png";
                return false;
            }
            std::string err;
            if (!Screenshot(w[0], /*renderFirst=*/true, err)) {
                out["error"] = err;
                return false;
            }
            out["path"] = w[0];
            out["size"] = Json::array({window_->Width(), window_->Height()});
            return true;
        });
        // On screen this only sets a deadline and returns at once, so the answer names the frame
        // where the wait began. Offscreen it names the frame reached after the steps.
        console_->AddCommand("wait", [this](const std::vector<std::string>& w, std::string_view, Json& out) {
            double seconds = 0;
            if (w.size() != 1 || !ToSeconds(w[0], seconds)) {
                out["error"] = "usage: wait SECONDS (at most 600)";
                return false;
            }
            // The time is rounded up to whole steps: 1 s at a dt of 0.3 plays 4. Taking off 1e-9
            // keeps a quotient such as 3.0000000000000004 at 3 steps instead of 4.
            if (offscreen_) {
                // Offscreen there is no wall clock to wait on: play the time out.
                const auto n = static_cast<long long>(std::ceil(seconds / o_.dt - 1e-9));
                for (long long i = 0; i < n; ++i) {
                    engine_->Step(o_.dt);
                    RenderFrameNow(false);
                }
            } else {
                scriptResumeAt_ =
                    Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            }
            out["frame"] = engine_->time().frameCount;
            return true;
        });
        overlay_ = std::make_unique<ConsoleOverlay>(*console_);
        bridge_ = std::make_unique<InputBridge>(engine_->input());
        bridge_->SetSettings(&engine_->settings());
        bridge_->SetGamepad(&engine_->gamepad());
        focusPause_ = std::make_unique<FocusPause>(*engine_);
        // Fingers go to the scene's on-screen controls, looked up per touch
        // because a scene load replaces them; a full-screen ad over them
        // takes new touches.
        bridge_->SetTouchHandler([this](int64_t id, TouchPhase phase, eng::Vec2 p) {
            auto* controls = engine_->objects().FindFirst<touch::TouchControls>();
            if (!controls || !controls->enabled()) return;
            // Only new touches are held back. Moved and Ended still pass, so a finger that was
            // down before the screen was covered can be lifted.
            if (const auto* ui = engine_->service<eng::UiService>();
                ui && ui->screenCovered() && phase == TouchPhase::Began)
                return;
            const touch::TouchPhase tp = phase == TouchPhase::Began   ? touch::TouchPhase::Began
                                         : phase == TouchPhase::Ended ? touch::TouchPhase::Ended
                                                                      : touch::TouchPhase::Moved;
            controls->OnTouch(static_cast<int32_t>(id), tp, p.x, p.y);
        });

        eng::WindowConfig wc;
        wc.width = o_.width;
        wc.height = o_.height;
        wc.offscreen = offscreen_;
        wc.vsync = !o_.stats;  // --stats measures the frame, not the display's refresh
        std::string err;
        window_ = eng::Window::Open(wc, &err);
        if (!window_) {
            std::cerr << "primeval: cannot open a window: " << err << "\n";
            return kNoWindowExitCode;
        }
        renderer_ = std::make_unique<eng::Renderer>(*window_, models_);
        if (!renderer_->IsReady()) {
            std::cerr << "primeval: cannot render: " << renderer_->Error() << "\n";
            return kNoWindowExitCode;
        }
        // Must come after the window opens and before the first scene loads, so the UI service
        // already has the window's own size by then.
        SetScreenSize(window_->Width(), window_->Height());

        if (!LoadFirstScene(err)) {
            std::cerr << "error: " << err << "\n";
            return 1;
        }
        if (!engine_->loader().activeSceneName().empty())
            window_->SetTitle("Primeval Hunt - " + engine_->loader().activeSceneName());
        return offscreen_ ? RunOffscreen() : RunOnScreen();
    }

private:
    // A scene file wins over a scene name, and a name over the build list. LoadedSceneIsWhole runs
    // only after a load that succeeded, and a false result ends the run.
    bool LoadFirstScene(std::string& err) {
        if (!o_.sceneFile.empty())
            return engine_->loader().LoadSceneFileNow(o_.sceneFile, err) && LoadedSceneIsWhole(*engine_, err);
        // A plain start opens the first scene of the build list: the splash.
        std::string scene = o_.scene;
        if (scene.empty() && !engine_->loader().sceneNames().empty()) scene = engine_->loader().sceneNames().front();
        if (scene.empty()) return true;  // an empty world still opens, with the console to load one
        return engine_->loader().LoadSceneNow(scene, err) && LoadedSceneIsWhole(*engine_, err);
    }

    void SetScreenSize(int w, int h) {
        if (auto* ui = engine_->service<eng::UiService>()) ui->SetScreenSize(w, h);
        bridge_->SetScreenSize(w, h);
    }

    // An immediate-mode panel with controls needs a visible pointer.
    bool PanelWantsPointer() const {
        // Serial 0 is what tells a panel's item apart here, so a button that belongs to a scene
        // object does not free the mouse. The list dates from the last Step.
        const auto* ui = engine_->service<eng::UiService>();
        if (!ui) return false;
        for (const eng::UiDrawItem& it : ui->drawList())
            if (it.objectSerial == 0 && (it.kind == eng::UiDrawKind::Button || it.kind == eng::UiDrawKind::Slider))
                return true;
        return false;
    }

    void DrawUi(bool withOverlay) {
        // The background list lies beneath all Dear ImGui windows. Within it later shapes cover
        // earlier ones, so the widgets land on top of the debug shapes.
        ImDrawList& dl = *ImGui::GetBackgroundDrawList();
        const auto w = static_cast<float>(window_->Width()), h = static_cast<float>(window_->Height());
        if (const auto* debug = engine_->service<eng::DebugDraw>(); debug && debug->enabled())
            DrawDebugShapes(dl, debug->shapes(), view_->camera(), w, h);
        if (const auto* ui = engine_->service<eng::UiService>()) {
            const eng::Input& in = engine_->input();
            DrawUiItems(dl, ui->drawList(), {in.pointerPosition(), in.GetButton(0)});
        }
        if (withOverlay) overlay_->Draw(w, h);
    }

    // Neither steps the engine nor swaps, so the loops, offscreen waits and screenshots can share
    // it.
    void RenderFrameNow(bool withOverlay) {
        view_->Fill(frame_);
        const auto* platform = engine_->service<eng::PlatformService>();
        frame_.wireframe = platform && platform->wireframe();
        // The callback stays in the reused frame_ from one call to the next, so it reads this
        // choice from a member. Capturing the argument instead would freeze the first call's
        // value.
        overlayInFrame_ = withOverlay;
        if (!frame_.drawUi) frame_.drawUi = [this] { DrawUi(overlayInFrame_); };
        renderer_->Render(frame_);
    }

    // With renderFirst false it saves whatever was rendered last, so a frame must have been drawn
    // before.
    bool Screenshot(const std::string& path, bool renderFirst, std::string& err) {
        if (renderFirst) RenderFrameNow(/*withOverlay=*/false);
        renderer_->ReadPixels(pixels_);
        if (!eng::WritePng(path, window_->Width(), window_->Height(), pixels_)) {
            err = "cannot write " + path;
            return false;
        }
        return true;
    }

    // The caller sets frameStart_ before its step, so the time counted covers step, render and
    // swap. The frame cap's sleep is not in it.
    void RenderAndCount(bool withOverlay) {
        RenderFrameNow(withOverlay);
        if (!offscreen_) window_->SwapBuffers();
        if (o_.stats) {
            const Clock::time_point t1 = Clock::now();
            stats_.Add(std::chrono::duration<double, std::milli>(t1 - frameStart_).count(), renderer_->LastStats());
            stats_.MaybePrint(t1);
        }
    }

    // A positive seconds option beats the frame count and is rounded up: 2 s at a dt of 0.3 plays
    // 7 frames. A negative count stands for "not set" and becomes 30 frames without a script, or
    // none with one.
    int RunOffscreen() {
        long long frames = o_.frames;
        if (o_.seconds > 0) frames = static_cast<long long>(std::ceil(o_.seconds / o_.dt));
        if (frames < 0) frames = o_.script.empty() ? kDefaultScreenshotFrames : 0;
        for (long long i = 0; i < frames && !QuitRequested(); ++i) {
            frameStart_ = Clock::now();
            engine_->Step(o_.dt);
            RenderAndCount(false);
        }
        // A failed script line does not stop the run: the PNG is still written and only the exit
        // code turns to 1.
        bool allOk = true;
        std::string err;
        if (!o_.script.empty()) {
            if (!RunScript(allOk, err)) {
                std::cerr << "error: " << err << "\n";
                return 1;
            }
            if (frames == 0) RenderFrameNow(false);  // the script's state, drawn once
        }
        if (!Screenshot(o_.screenshot, /*renderFirst=*/false, err)) {
            std::cerr << "error: " << err << "\n";
            return 1;
        }
        return allOk ? 0 : 1;
    }

    // Runs the script to its end in one go, `wait` stepping the game from inside Execute. False
    // means only that the file did not open; a failing line clears allOk, which the caller must
    // first set to true.
    bool RunScript(bool& allOk, std::string& err) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (o_.script != "-") {
            file.open(o_.script);
            if (!file) {
                err = "cannot open script " + o_.script;
                return false;
            }
            in = &file;
        }
        std::string line;
        while (!QuitRequested() && std::getline(*in, line)) {
            Json answer = console_->Execute(line);
            if (answer.is_null()) continue;
            // The indent of -1 keeps each answer on one line. The replace handler substitutes
            // invalid UTF-8, on which dump would otherwise throw, and the flush lets a program
            // reading the pipe see each answer at once.
            std::cout << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n" << std::flush;
            if (!answer.value("ok", false)) allOk = false;
        }
        return true;
    }

    // On screen a script runs alongside play: its lines run between frames
    // until a `wait`, which lets the game run on for that long.
    bool OpenScript() {
        if (o_.script == "-") {
            script_ = &std::cin;
            return true;
        }
        scriptFile_.open(o_.script);
        if (!scriptFile_) {
            std::cerr << "error: cannot open script " << o_.script << "\n";
            return false;
        }
        script_ = &scriptFile_;
        return true;
    }

    // The deadline is tested again before each line, so a `wait` that has just run ends the loop
    // until a later frame. At the end of the script the pointer is cleared and the game plays on.
    void RunScriptUntilWait() {
        std::string line;
        while (script_ && Clock::now() >= scriptResumeAt_ && !QuitRequested()) {
            if (!std::getline(*script_, line)) {
                script_ = nullptr;
                return;
            }
            Json answer = console_->Execute(line);
            if (!answer.is_null())
                std::cout << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n" << std::flush;
        }
    }

    bool QuitRequested() const {
        if (console_->quitRequested()) return true;
        const auto* platform = engine_->service<eng::PlatformService>();
        return platform && platform->quitRequested();
    }

    // Acts on the first press only, so holding a key down does not toggle again and again.
    void HandleHotKey(const eng::WindowEvent& e) {
        if (e.type != eng::WindowEventType::KeyDown || e.repeat) return;
        auto* platform = engine_->service<eng::PlatformService>();
        if (e.key == "`") {
            overlay_->Toggle();
            if (overlay_->isOpen()) bridge_->ReleaseAll();
        } else if (e.key == "F11") {
            // The platform service holds the full-screen flag, and RunOnScreen copies it to the
            // window after the step. Toggling just the window would be undone by that copy.
            if (platform) platform->ToggleFullScreen();
            else window_->ToggleFullscreen();
        } else if (e.key == "F3") {
            // The debug view: every component's markers (an NPC's eye, aim and
            // width, where its drawDebugGizmos is set), drawn over the scene.
            if (auto* debug = engine_->service<eng::DebugDraw>()) debug->SetEnabled(!debug->enabled());
        } else if (e.key == "F4") {
            if (platform) platform->SetWireframe(!platform->wireframe());
        } else if (e.key == "Escape" && !overlay_->isOpen()) {
            pointerFreed_ = !pointerFreed_;
        }
    }

    int RunOnScreen() {
        bool running = true;
        bool focused = true;
        Clock::time_point last = Clock::now();
        const Clock::time_point started = last;
        long long frameCount = 0;
        if (!o_.script.empty() && !OpenScript()) return 1;
        while (running && window_->IsOpen()) {
            frameStart_ = Clock::now();
            // Both answers are read once before polling, so all events of this frame are judged
            // alike, even if one of them opens the console.
            const bool uiMouse = renderer_->UiWantsMouse();
            const bool uiKeys = renderer_->UiWantsKeyboard() || overlay_->isOpen();
            // Set before polling because the click it concerns arrives with the events.
            // pointerFreed_ is left out of the conditions, unlike in `capture` below, since that
            // same click clears it.
            bridge_->SetCaptureOnClick(focused && engine_->timeScale() > 0 && !engine_->loader().isSceneLoadPending() &&
                                       !bridge_->pointerCaptured() && !uiMouse && !overlay_->isOpen() &&
                                       !PanelWantsPointer());
            for (const eng::WindowEvent& e : window_->PollEvents()) {
                switch (e.type) {
                    case eng::WindowEventType::Quit: running = false; break;
                    case eng::WindowEventType::Resized: SetScreenSize(e.width, e.height); break;
                    case eng::WindowEventType::FocusLost:
                    case eng::WindowEventType::Minimized:
                        focused = false;
                        focusPause_->Lost();
                        break;
                    case eng::WindowEventType::FocusGained:
                        focused = true;
                        focusPause_->Gained();
                        break;
                    case eng::WindowEventType::PadRemoved:
                        // Pulled out mid-game: the player has lost the controls.
                        focusPause_->PadRemoved();
                        break;
                    case eng::WindowEventType::MouseButtonDown:
                        // A click in the window takes the mouse back for looking.
                        if (!uiMouse && !overlay_->isOpen()) pointerFreed_ = false;
                        break;
                    default: break;
                }
                // A hot key does not use up its event: Escape or F3 still goes on to the bridge.
                // The backquote is the exception, press and release alike, so it never becomes
                // game input.
                HandleHotKey(e);
                if (e.key == "`") continue;
                bridge_->Handle(e, uiMouse, uiKeys);
            }

            // Worked out after the events, which may have changed the focus, the overlay or
            // pointerFreed_. A time scale of 0 or a pending load gives the mouse back.
            const bool playing = engine_->timeScale() > 0 && !engine_->loader().isSceneLoadPending();
            const bool capture = focused && playing && !pointerFreed_ && !overlay_->isOpen() && !PanelWantsPointer();
            bridge_->SetLookSuspended(playing && pointerFreed_);
            if (capture != bridge_->pointerCaptured()) {
                window_->SetRelativeMouse(capture);
                bridge_->SetPointerCaptured(capture);
            }

            const Clock::time_point now = Clock::now();
            // A 2 s stall counts as 0.1 s, so the game falls behind the clock instead of leaping
            // ahead. The floor of 0.0001 s keeps the step above zero when two readings coincide.
            const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, kMaxFrameSeconds);
            last = now;
            engine_->Step(dt);

            if (auto* platform = engine_->service<eng::PlatformService>();
                platform && platform->fullScreen() != window_->IsFullscreen())
                window_->SetFullscreen(platform->fullScreen());
            if (QuitRequested()) break;

            RenderAndCount(true);
            // The player's frame cap (30 or 60 a second saves battery); with
            // "unlimited" the display's refresh alone paces the loop.
            if (const double minFrame = engine_->settings().MinFrameSeconds(); minFrame > 0 && !o_.stats)
                std::this_thread::sleep_until(
                    frameStart_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minFrame)));
            // Typed lines wait until here because the overlay is drawn inside Render, and a line
            // such as `screenshot` renders a frame itself.
            overlay_->RunQueued();
            RunScriptUntilWait();
            ++frameCount;
            if (o_.frames > 0 && frameCount >= o_.frames) break;
            if (o_.seconds > 0 && std::chrono::duration<double>(Clock::now() - started).count() >= o_.seconds) break;
        }
        if (!o_.screenshot.empty()) {
            std::string err;
            if (!Screenshot(o_.screenshot, true, err)) std::cerr << "error: " << err << "\n";
        }
        window_->SetRelativeMouse(false);
        return 0;
    }

    const RunOptions& o_;
    const bool offscreen_;
    // Members are destroyed from last to first, so the renderer goes before its window, and the
    // view, console and bridge go before the engine they were built on. Keep this order.
    std::unique_ptr<eng::Engine> engine_;
    eng::ModelRegistry models_;  // before the view and the renderer, which read it
    std::unique_ptr<SceneView> view_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<ConsoleOverlay> overlay_;
    std::unique_ptr<InputBridge> bridge_;
    std::unique_ptr<FocusPause> focusPause_;
    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::Renderer> renderer_;
    eng::RenderFrame frame_;
    bool overlayInFrame_ = false;
    std::ifstream scriptFile_;
    // Borrowed, not owned: points at std::cin or scriptFile_, and is null without a script or
    // after its end.
    std::istream* script_ = nullptr;
    Clock::time_point scriptResumeAt_{};
    std::vector<uint8_t> pixels_;
    FrameStats stats_;
    Clock::time_point frameStart_ = Clock::now();
    bool pointerFreed_ = false;
};

}  // namespace

// A variable that is set but empty counts as missing. Nothing is connected to here, so opening the
// window can still fail afterwards.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

int RunWindowed(const RunOptions& options) {
    WindowedRunner runner(options);
    return runner.Run();
}

}  // namespace app
