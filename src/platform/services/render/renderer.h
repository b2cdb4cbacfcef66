// The forward renderer: draws a RenderFrame (sky, terrain, water, props,
// creatures, first-person guns, then the immediate-mode UI) into its
// window's framebuffer, and reads the result back for screenshots.
//
// Every model of the ModelRegistry it is given is uploaded once at start-up
// into one GPU buffer and drawn instanced per mesh, so a frame allocates
// nothing once its scratch lists have grown to the scene's size. Models added
// to the registry later are not seen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/render/render_types.h"

namespace eng {

class ModelRegistry;
class Window;
class UiLayer;

// The parts of a frame, in the order they are drawn, for where the time
// goes (RendererConfig::timePasses).
enum class RenderPass : uint8_t {
    Prepare,
    Shadow,
    Terrain,
    Models,
    Undergrowth,
    Sky,
    Water,
    Rain,
    ViewModels,
    Ui,
    Count
};
inline constexpr size_t kRenderPassCount = static_cast<size_t>(RenderPass::Count);
// "prepare" (culling, posing, the instance upload), "shadow", "terrain", ...
const char* RenderPassName(RenderPass pass);

struct RenderStats {
    int drawCalls = 0;      // instanced draws, all passes
    int instances = 0;      // part instances drawn in the main pass
    int64_t triangles = 0;  // main pass
    int culledModels = 0;   // models outside the view and the shadow volume
    float cpuMs = 0;        // time spent in Render, including GPU waits
    // With RendererConfig::timePasses: wall milliseconds of each pass, the
    // driver made to finish its work before the next one starts. Zero otherwise.
    std::array<float, kRenderPassCount> passMs{};
    // The same passes in CPU milliseconds of the whole process, all threads
    // (the software rasteriser's included): the work a pass costs, which a
    // busy machine stretches far less than its wall time.
    std::array<float, kRenderPassCount> passCpuMs{};
};

struct RendererConfig {
    // Texels a side; 0 turns shadows off. 1024 over the 60 m the shadows
    // cover is 6 cm a texel; 2048 looks the same and costs the software
    // rasteriser three times as much.
    int shadowMapSize = 1024;
    // Finish the GPU's work after every pass and time it (RenderStats::passMs).
    // Slower overall, since passes no longer overlap: for finding where a
    // frame's time goes, never for play.
    bool timePasses = false;
};

class Renderer {
public:
    // Needs the window's context current. Check IsReady(): shaders may fail
    // on a driver without GL 3.3, with the reason in Error().
    // `models` is read here only; RenderModel::model ids index it.
    Renderer(Window& window, const ModelRegistry& models, const RendererConfig& config = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool IsReady() const { return ready_; }
    const std::string& Error() const { return error_; }

    // Draws one frame into the window's framebuffer (not yet swapped).
    void Render(const RenderFrame& frame);
    // RGBA8 of the window's framebuffer, top row first; width * height * 4.
    std::vector<uint8_t> ReadPixels() const;
    void ReadPixels(std::vector<uint8_t>& rgba) const;

    const RenderStats& LastStats() const { return stats_; }
    // The driver, as it names itself: "llvmpipe (LLVM 15.0.6, 256 bits); 4.5 (Core Profile) Mesa 22.3.6".
    const std::string& DeviceName() const { return deviceName_; }
    UiLayer& Ui() { return *ui_; }
    // Game-facing UI queries, forwarded from the UI layer.
    bool UiWantsMouse() const;
    bool UiWantsKeyboard() const;

private:
    struct Impl;
    Window& window_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<UiLayer> ui_;
    RenderStats stats_;
    bool ready_ = false;
    bool timePasses_ = false;
    std::string error_;
    std::string deviceName_;
};

}  // namespace eng
