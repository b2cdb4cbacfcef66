// The game window and its OpenGL 3.3 core context, and the raw input events
// the input layer reads. Backed by SDL2; callers never see SDL or GL types.
//
// Offscreen windows render into a framebuffer object of the requested size
// and need no display: they use SDL's "offscreen" video driver (EGL) and fall
// back to a surfaceless Mesa EGL context, so screenshots work in CI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct WindowConfig {
    std::string title = "Primeval Hunt";
    int width = 1280, height = 720;
    bool offscreen = false;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
};

enum class WindowEventType : uint8_t {
    KeyDown,
    KeyUp,
    MouseMotion,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    FingerDown,
    FingerUp,
    FingerMotion,
    Resized,
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    Quit,
    // Game controllers (SDL's game-controller layout): `key` is SDL's
    // standard name of the button or axis ("a", "dpup", "leftx", ...);
    // an axis value is in `x`, -1..1 (triggers 0..1).
    PadButtonDown,
    PadButtonUp,
    PadAxis,
    // A controller plugged in or pulled out; `pads` is how many are open now.
    PadAdded,
    PadRemoved,
};

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    std::string key;      // SDL key name: "W", "Space", "Left Shift", "Escape", "F11"
    bool repeat = false;  // key auto-repeat
    int button = 0;       // 1 left, 2 middle, 3 right
    // Mouse: window pixels, origin top left; motion deltas in dx, dy; wheel
    // steps in dx (right) and dy (away from the user). Fingers: x, y
    // normalised 0..1 and their motion in dx, dy.
    float x = 0, y = 0, dx = 0, dy = 0;
    int64_t fingerId = 0;
    float pressure = 0;
    int width = 0, height = 0;  // Resized: the new drawable size
    int pads = 0;               // PadAdded / PadRemoved: controllers open
};

class UiLayer;

class Window {
public:
    // Opens the window and makes its context current. Returns null and sets
    // `error` when no context can be had (no display and no EGL, no GL 3.3).
    static std::unique_ptr<Window> Open(const WindowConfig& config, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Close();
    bool IsOpen() const;
    bool IsOffscreen() const { return offscreen_; }
    // How the context was made: "sdl", "sdl-offscreen" or "egl-surfaceless".
    const char* BackendName() const;

    // Drains pending events into a list that stays valid until the next call.
    // Also feeds them to the attached UI layer.
    const std::vector<WindowEvent>& PollEvents();
    void SwapBuffers();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Offscreen only: re-creates the render target at a new size.
    void Resize(int width, int height);

    void SetFullscreen(bool on);
    bool IsFullscreen() const { return fullscreen_; }
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    // Hides the cursor and reports unbounded relative motion (mouse look).
    void SetRelativeMouse(bool on);
    void SetTitle(const std::string& title);

    // The framebuffer the renderer draws into: 0 for an on-screen window.
    uint32_t FramebufferId() const { return fbo_; }

    // For the UI glue: SDL_Window* and SDL_GLContext, null for the EGL path.
    void* NativeWindow() const { return window_; }
    void* NativeContext() const { return context_; }
    void AttachUi(UiLayer* ui) { ui_ = ui; }

private:
    Window() = default;
    bool OpenSdl(const WindowConfig& config, std::string& error);
    bool OpenEgl(const WindowConfig& config, std::string& error);
    bool CreateOffscreenTarget(int width, int height);
    void DestroyOffscreenTarget();
    void UpdateDrawableSize();

    struct EglState;
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<EglState> egl_;
    bool sdlVideo_ = false;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    int width_ = 0, height_ = 0;
    uint32_t fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    std::vector<WindowEvent> events_;
    UiLayer* ui_ = nullptr;
    bool sdlPads_ = false;
    std::vector<void*> pads_;  // SDL_GameController*, open ones
};

}  // namespace eng
