// Dear ImGui glue: one ImGui context on a Window, fed with its SDL events and
// drawn with the OpenGL3 backend after the 3D scene. ImGui keeps its context
// in a global, so only one UiLayer may exist at a time.
#pragma once

namespace eng {

class Window;

class UiLayer {
public:
    // Requires the window's GL context to be current.
    explicit UiLayer(Window& window);
    ~UiLayer();
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;

    bool IsReady() const { return ready_; }
    // Opens an ImGui frame; widgets may be issued until EndFrame.
    void BeginFrame();
    // Renders the frame's widgets into the currently bound framebuffer.
    void EndFrame();

    // Takes an SDL_Event*; the window calls this for every polled event.
    void ProcessEvent(const void* sdlEvent);
    // True while ImGui has the pointer over a widget or a text field focused;
    // the game should then ignore that input.
    bool WantsMouse() const;
    bool WantsKeyboard() const;

private:
    Window& window_;
    bool ready_ = false;
    bool sdlBackend_ = false;
    bool inFrame_ = false;
    unsigned long long lastTicks_ = 0;
};

}  // namespace eng
