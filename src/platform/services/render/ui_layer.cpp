/*
 * Ties one ImGui context to a window for the layer's whole life: the constructor builds the
 * context, font and backends and then registers with the window, and the destructor undoes this. A
 * frame runs BeginFrame, widgets, EndFrame, while SDL events come in from the window through
 * ProcessEvent. An on-screen window with the SDL backend takes its size and clock from that
 * backend; otherwise BeginFrame supplies both.
 */
#include "platform/services/render/ui_layer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/services/render/window.h"

namespace eng {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

unsigned long long NowMicros() {
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

UiLayer::UiLayer(Window& window) : window_(window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // layout lives in code, not in a file beside the binary
    ImGui::StyleColorsDark();
    // Sized for a 720p screen; bigger windows scale the text up.
    const float scale = std::max(1.0f, static_cast<float>(window.Height()) / 720.0f);
    // The error_code overload does not throw, so a failed lookup just selects ImGui's built-in
    // font.
    std::error_code ec;
    if (std::filesystem::exists(kFontPath, ec)) {
        io.Fonts->AddFontFromFileTTF(kFontPath, 18.0f * scale);
    } else {
        ImFontConfig config;
        config.SizePixels = 13.0f * 1.5f * scale;
        io.Fonts->AddFontDefault(&config);
    }
    // Multiplies the style's current sizes, so it must run once per context: a 1080-pixel-high
    // window has scale 1.5 and gets 1.875.
    ImGui::GetStyle().ScaleAllSizes(1.25f * scale);
    if (window.NativeWindow() != nullptr) {
        sdlBackend_ =
            ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.NativeWindow()), window.NativeContext());
    }
    ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    lastTicks_ = NowMicros();
    window_.AttachUi(this);
}

UiLayer::~UiLayer() {
    // Detached first, so the window cannot pass an event to a layer being torn down.
    window_.AttachUi(nullptr);
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void UiLayer::BeginFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (sdlBackend_ && !window_.IsOffscreen()) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        // Offscreen targets have their own size; time still advances.
        const unsigned long long now = NowMicros();
        // ImGui needs a positive time step, so two frames within one microsecond still advance
        // 0.0001 s; 16000 microseconds give 0.016 s.
        io.DeltaTime = std::max(1e-4f, static_cast<float>(now - lastTicks_) * 1e-6f);
        lastTicks_ = now;
        io.DisplaySize = ImVec2(static_cast<float>(window_.Width()), static_cast<float>(window_.Height()));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    ImGui::NewFrame();
    inFrame_ = true;
}

void UiLayer::EndFrame() {
    if (!inFrame_) return;
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    inFrame_ = false;
}

void UiLayer::ProcessEvent(const void* sdlEvent) {
    if (sdlBackend_) ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

bool UiLayer::WantsMouse() const { return ImGui::GetIO().WantCaptureMouse; }
bool UiLayer::WantsKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace eng
