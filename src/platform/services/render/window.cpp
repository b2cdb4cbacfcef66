/*
 * Opens an OpenGL 3.3 core context, on screen or offscreen, and turns SDL's event queue into the
 * engine's own events. Open tries SDL first and falls back to surfaceless EGL for offscreen use
 * only; a failed attempt releases what it took, so the next starts afresh. Offscreen drawing goes
 * to a framebuffer object owned here, while on-screen drawing goes to the SDL window's own
 * buffers. The handles double as state: a null or zero handle means that piece does not exist, and
 * the other methods and Close test for it.
 */
#include "platform/services/render/window.h"

#include <SDL.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/services/render/gl.h"
#include "platform/services/render/ui_layer.h"

namespace eng {

// Exists only on the EGL path, so a non-null `egl_` also marks which backend is in use. The
// defaults let Close tell how far a partly finished OpenEgl came.
struct Window::EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }

// Needs a current context, since it asks the driver. Version 4.0 passes on its major number alone,
// and 3.2 fails.
bool HasGl33() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 3 || (major == 3 && minor >= 3);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string* error) {
    // Both open paths fill in this same object. If neither succeeds, its destructor runs Close
    // again, which finds nothing left to release.
    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = config.offscreen;
    std::string sdlError, eglError;
    if (w->OpenSdl(config, sdlError)) return w;
    if (config.offscreen && w->OpenEgl(config, eglError)) return w;
    // The EGL reason is added only when that fallback was tried, that is for an offscreen request.
    if (error != nullptr) {
        *error = "no OpenGL 3.3 context: " + sdlError;
        if (config.offscreen) *error += "; EGL fallback: " + eglError;
    }
    return nullptr;
}

bool Window::OpenSdl(const WindowConfig& config, std::string& error) {
    // Offscreen needs no display; honour an explicit driver choice otherwise.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // The hint is process-wide, so an on-screen open resets it; otherwise a driver picked by
        // an earlier offscreen open would still apply.
        if (config.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Recorded at once, because Close reads this flag to decide whether to shut the subsystem
    // down, and each failure below goes through Close.
    sdlVideo_ = true;
    // Controllers only for a window a player sits at; without the subsystem
    // the game still runs on keyboard, mouse and touch.
    if (!config.offscreen) sdlPads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // High-DPI windows can have more pixels than their nominal size: 1280x720 may be drawn at
    // 2560x1440. UpdateDrawableSize therefore reads the size back instead of trusting the config.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen && !config.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.width, config.height, flags);
    if (window == nullptr) {
        error = std::string("SDL window: ") + SDL_GetError();
        Close();
        return false;
    }
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (context_ == nullptr || !HasGl33()) {
        // The message is built before Close, whose SDL calls could replace the text SDL_GetError
        // returns.
        error = std::string("SDL GL 3.3 core context: ") + (context_ == nullptr ? SDL_GetError() : "version too old");
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window, context_);
    // An interval of -1 asks for adaptive sync, which swaps at once when a frame misses the
    // refresh. Drivers without it refuse, and ordinary sync is requested instead.
    if (!config.offscreen && config.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    fullscreen_ = config.fullscreen && !config.offscreen;
    if (config.offscreen) {
        if (!CreateOffscreenTarget(config.width, config.height)) {
            error = "offscreen framebuffer incomplete";
            Close();
            return false;
        }
    } else {
        UpdateDrawableSize();
    }
    return true;
}

bool Window::OpenEgl(const WindowConfig& config, std::string& error) {
    egl_ = std::make_unique<EglState>();
    EglState& e = *egl_;
    // The surfaceless platform needs no display server. Where it is unavailable, the default
    // display is tried.
    e.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (e.display == EGL_NO_DISPLAY) e.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, &major, &minor)) {
        error = "eglInitialize failed";
        // Only the record is dropped here rather than calling Close, since there is no initialised
        // display to terminate.
        egl_.reset();
        return false;
    }
    // EGL creates OpenGL ES contexts by default, so desktop OpenGL has to be bound before the
    // context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        Close();
        return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig eglConfig = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the separate check of `count`.
    const bool haveConfig = eglChooseConfig(e.display, configAttribs, &eglConfig, 1, &count) && count > 0;
    const EGLint contextAttribs[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Surfaceless drivers may offer no config at all; a config-less context
    // still works with EGL_KHR_no_config_context.
    e.context = eglCreateContext(e.display, haveConfig ? eglConfig : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (e.context == EGL_NO_CONTEXT) {
        error = "eglCreateContext (3.3 core) failed";
        Close();
        return false;
    }
    if (haveConfig) {
        // The pbuffer only gives the context something to be current on, so its 16x16 size is
        // unrelated to the render size. Without a config no pbuffer is made, and the context is
        // made current with no surface.
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        e.surface = eglCreatePbufferSurface(e.display, eglConfig, pbufferAttribs);
    }
    if (!eglMakeCurrent(e.display, e.surface, e.surface, e.context) || !HasGl33()) {
        error = "eglMakeCurrent failed or GL older than 3.3";
        Close();
        return false;
    }
    // Set before the target is built, so from here on Resize, SwapBuffers and the other methods
    // take their offscreen branch.
    offscreen_ = true;
    if (!CreateOffscreenTarget(config.width, config.height)) {
        error = "offscreen framebuffer incomplete";
        Close();
        return false;
    }
    return true;
}

Window::~Window() { Close(); }

// Releases everything in dependency order: GL objects while their context still exists, the
// context before its window, and controllers before their subsystem. Handles and flags are cleared
// as they go, so it can run after a half-finished open and again from the destructor without
// releasing anything twice.
void Window::Close() {
    DestroyOffscreenTarget();
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(Sdl(window_));
    window_ = nullptr;
    if (egl_) {
        EglState& e = *egl_;
        // A context that is still current is not really destroyed until it is released, so it is
        // unbound first.
        eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (e.surface != EGL_NO_SURFACE) eglDestroySurface(e.display, e.surface);
        if (e.context != EGL_NO_CONTEXT) eglDestroyContext(e.display, e.context);
        eglTerminate(e.display);
        egl_.reset();
    }
    for (void* pad : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    pads_.clear();
    if (sdlPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    sdlPads_ = false;
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlVideo_ = false;
}

bool Window::IsOpen() const { return context_ != nullptr || egl_ != nullptr; }

const char* Window::BackendName() const {
    // Tested before `offscreen_`, which is true on the EGL path as well.
    if (egl_) return "egl-surfaceless";
    return offscreen_ ? "sdl-offscreen" : "sdl";
}

// Replaces any earlier target, so its contents are lost and `fbo_` may change. The new framebuffer
// is left bound. If it is incomplete the ids are kept, and a later Close or rebuild deletes them.
bool Window::CreateOffscreenTarget(int width, int height) {
    DestroyOffscreenTarget();
    // A zero-sized renderbuffer would make the framebuffer incomplete, so a request for 0x720
    // becomes 1x720.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    GLuint ids[2];
    glGenRenderbuffers(2, ids);
    colorRb_ = ids[0];
    depthRb_ = ids[1];
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    fbo_ = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    // One packed buffer serves both depth and stencil, so a single attachment point covers the
    // two.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return complete;
}

void Window::DestroyOffscreenTarget() {
    // Zero means no target exists. Returning here also keeps Close from making GL calls when no
    // context was ever created.
    if (fbo_ == 0) return;
    const GLuint fbo = fbo_;
    glDeleteFramebuffers(1, &fbo);
    const GLuint rbs[2] = {colorRb_, depthRb_};
    glDeleteRenderbuffers(2, rbs);
    fbo_ = colorRb_ = depthRb_ = 0;
}

// Offscreen the target is rebuilt at exactly the given size. On screen the size is a request in
// window units, and `width_` and `height_` are then read back in pixels.
void Window::Resize(int width, int height) {
    if (offscreen_) {
        CreateOffscreenTarget(width, height);
    } else if (window_ != nullptr) {
        SDL_SetWindowSize(Sdl(window_), width, height);
        UpdateDrawableSize();
    }
}

void Window::UpdateDrawableSize() {
    // Offscreen sizes are left alone, because there they describe the framebuffer object and not
    // the SDL window.
    if (window_ != nullptr && !offscreen_) SDL_GL_GetDrawableSize(Sdl(window_), &width_, &height_);
}

void Window::SetFullscreen(bool on) {
    if (window_ == nullptr || offscreen_) return;
    // The flag changes only if SDL accepts the switch, so it keeps matching the real state after a
    // refusal.
    if (SDL_SetWindowFullscreen(Sdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    UpdateDrawableSize();
}

void Window::SetRelativeMouse(bool on) {
    if (window_ != nullptr && !offscreen_) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void Window::SetTitle(const std::string& title) {
    if (window_ != nullptr) SDL_SetWindowTitle(Sdl(window_), title.c_str());
}

void Window::SwapBuffers() {
    if (window_ != nullptr && !offscreen_) SDL_GL_SwapWindow(Sdl(window_));
}

// The returned list is a member that the next call clears, so callers must finish with it before
// polling again. Without SDL video, as on the EGL path, it is empty.
const std::vector<WindowEvent>& Window::PollEvents() {
    events_.clear();
    if (!sdlVideo_) return events_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The UI sees each event first, including those dropped below. It does not consume them,
        // so the game gets the event too and has to ask the UI whether to ignore it.
        if (ui_ != nullptr) ui_->ProcessEvent(&e);
        WindowEvent out;
        // In this switch `break` leads to the push at the bottom, while `continue` goes on to the
        // next SDL event and drops this one.
        switch (e.type) {
            case SDL_QUIT: out.type = WindowEventType::Quit; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
                // Named from the keysym, so the name follows the user's keyboard layout and not
                // the key's physical place.
                out.key = SDL_GetKeyName(e.key.keysym.sym);
                out.repeat = e.key.repeat != 0;
                break;
            case SDL_MOUSEMOTION:
                out.type = WindowEventType::MouseMotion;
                out.x = static_cast<float>(e.motion.x);
                out.y = static_cast<float>(e.motion.y);
                out.dx = static_cast<float>(e.motion.xrel);
                out.dy = static_cast<float>(e.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.type =
                    e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::MouseButtonDown : WindowEventType::MouseButtonUp;
                out.button = e.button.button;
                out.x = static_cast<float>(e.button.x);
                out.y = static_cast<float>(e.button.y);
                break;
            case SDL_MOUSEWHEEL:
                out.type = WindowEventType::MouseWheel;
                // The precise values keep the fractions that touchpads and smooth wheels report,
                // where the integer fields would lose them.
                out.dx = e.wheel.preciseX;
                out.dy = e.wheel.preciseY;
                // With natural scrolling SDL reports reversed values; negating them gives one sign
                // convention whatever the system setting.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                    out.dx = -out.dx;
                    out.dy = -out.dy;
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                out.type = e.type == SDL_FINGERDOWN ? WindowEventType::FingerDown
                           : e.type == SDL_FINGERUP ? WindowEventType::FingerUp
                                                    : WindowEventType::FingerMotion;
                out.fingerId = static_cast<int64_t>(e.tfinger.fingerId);
                // Touch positions and movements are fractions of the window, so 0.5 is its middle,
                // unlike the mouse's window coordinates.
                out.x = e.tfinger.x;
                out.y = e.tfinger.y;
                out.dx = e.tfinger.dx;
                out.dy = e.tfinger.dy;
                out.pressure = e.tfinger.pressure;
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                // Sent for every controller present at start too.
                SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
                if (pad == nullptr) continue;
                // Opening a controller that is already open returns the same pointer, so this
                // check keeps it from being listed, and later closed by Close, twice.
                if (std::find(pads_.begin(), pads_.end(), pad) == pads_.end()) pads_.push_back(pad);
                out.type = WindowEventType::PadAdded;
                out.pads = static_cast<int>(pads_.size());
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which);
                // A device that was never opened here has no controller to find, and its removal
                // goes unreported.
                if (pad == nullptr) continue;
                // Taken off the list before closing, so Close cannot meet the stale pointer and
                // the count sent out is the number remaining.
                std::erase(pads_, static_cast<void*>(pad));
                SDL_GameControllerClose(pad);
                out.type = WindowEventType::PadRemoved;
                out.pads = static_cast<int>(pads_.size());
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const char* name =
                    SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
                if (name == nullptr) continue;
                out.type =
                    e.type == SDL_CONTROLLERBUTTONDOWN ? WindowEventType::PadButtonDown : WindowEventType::PadButtonUp;
                out.key = name;
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                const char* name =
                    SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
                if (name == nullptr) continue;
                out.type = WindowEventType::PadAxis;
                out.key = name;
                // The raw range is lopsided: 32767 gives 1, but -32768 gives slightly less than -1
                // and is clamped.
                out.x = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                break;
            }
            case SDL_WINDOWEVENT:
                // This event follows size changes made by the program as well as by the user. The
                // size is refreshed before it is copied, so the event carries the new pixels.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    UpdateDrawableSize();
                    out.type = WindowEventType::Resized;
                    out.width = width_;
                    out.height = height_;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    out.type = WindowEventType::FocusGained;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    out.type = WindowEventType::FocusLost;
                } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    out.type = WindowEventType::Minimized;
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    out.type = WindowEventType::Restored;
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    // Closing the last window usually makes SDL send SDL_QUIT too, so one batch
                    // can hold two Quit events.
                    out.type = WindowEventType::Quit;
                } else {
                    continue;
                }
                break;
            default: continue;
        }
        events_.push_back(std::move(out));
    }
    return events_;
}

}  // namespace eng
