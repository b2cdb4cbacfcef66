// bench_render: what a drawn frame of "Tropical" costs. The level at its
// largest wave (every creature of it out, tropical_wave.h) is drawn in a real
// window at 1280x720 along a fixed camera path, and each frame is timed from
// the start of the engine step to the end of the buffer swap, so the
// simulation, filling the frame, the driver's rasterising and the swap are
// all in it.
//
//   bench_render [--frames N] [--warmup N] [--size WxH] [--shadow-map N] [--passes]
//                [--screenshots DIR] [--smoke]
//                [--report FILE --machine TEXT --date YYYY-MM-DD]
//
// It needs a display: without one (no DISPLAY or WAYLAND_DISPLAY) it says so
// and exits 0, so a machine without X skips it; scripts/bench runs it under
// xvfb-run (Xvfb, Mesa's software renderer llvmpipe). --passes draws the path
// a second time with the renderer finishing and timing each pass
// (RendererConfig::timePasses); those frames are slower, since the passes no
// longer overlap, and are reported apart. --shadow-map sets the shadow map's
// size (0: no shadows), for seeing what the shadows cost. --screenshots writes the frames at
// a quarter, a half and three quarters of the path as PNGs, to look at.
// Heap allocations are counted while the path is drawn once more after the
// timed frames (alloc_counter.h), when every list has grown to its size.
// Timings are reported, not judged: the exit status is 1 only when the
// benchmark could not run.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/scene_view.h"
#include "app/ui_view.h"
#include "bench/alloc_counter.h"
#include "bench/tropical_wave.h"
#include "platform/engine/terrain.h"
#include "platform/services/render/png_writer.h"
#include "platform/services/render/renderer.h"
#include "platform/services/render/window.h"
#include "platform/services/ui/ui_service.h"

#ifndef PRIMEVAL_BUILD_TYPE
#define PRIMEVAL_BUILD_TYPE "unknown"
#endif
#ifndef PRIMEVAL_BUILD_FLAGS
#define PRIMEVAL_BUILD_FLAGS ""
#endif
#ifndef PRIMEVAL_COMPILER
#define PRIMEVAL_COMPILER "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60.0;
constexpr float kTargetMedianMs = 16.7f, kTargetP90Ms = 20.0f;

struct Options {
    int frames = 600, warmup = 60;
    int width = 1280, height = 720;
    int shadowMap = eng::RendererConfig{}.shadowMapSize;
    bool passes = false, smoke = false;
    std::string screenshots, report, machine, date;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--frames" && value(v)) o.frames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--warmup" && value(v)) o.warmup = std::max(0, std::atoi(v.c_str()));
        else if (a == "--size" && value(v)) {
            if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16)
                return false;
        } else if (a == "--shadow-map" && value(v)) o.shadowMap = std::max(0, std::atoi(v.c_str()));
        else if (a == "--passes") o.passes = true;
        else if (a == "--smoke") o.smoke = true;
        else if (a == "--screenshots" && value(o.screenshots)) {
        } else if (a == "--report" && value(o.report)) {
        } else if (a == "--machine" && value(o.machine)) {
        } else if (a == "--date" && value(o.date)) {
        } else return false;
    }
    if (o.smoke) {
        o.frames = std::min(o.frames, 5);
        o.warmup = std::min(o.warmup, 2);
    }
    return true;
}

// The camera path: one loop round the island's middle, 70 m out, at eye
// height over the ground, through the creatures' roaming ground. The view
// swings from along the loop to across the island and back twice a loop, so
// it sees both the near woods and the whole island out to the fog.
struct PathPose {
    eng::Vec3 position;
    eng::Quat rotation;
};

PathPose PoseOnPath(const eng::Terrain* terrain, double along) {
    constexpr float kRadius = 70, kEye = 1.7f, kTwoPi = 6.2831853f;
    const float a = static_cast<float>(along) * kTwoPi;
    const float x = kRadius * std::cos(a), z = kRadius * std::sin(a);
    const float ground = terrain ? std::max(terrain->HeightAt(x, z), terrain->waterLevel) : 0;
    // Walking anticlockwise, the tangent is (-sin, cos); the centre lies to the left.
    const float tangentYaw = std::atan2(-std::sin(a), std::cos(a));
    const float swing = 0.9f * std::sin(2 * a) * std::sin(2 * a);  // 0 along the loop, 0.9 rad towards the middle
    const float yaw = tangentYaw - swing;
    const float pitch = 0.06f * std::sin(3 * a) - 0.04f;
    PathPose p;
    p.position = {x, ground + kEye, z};
    p.rotation = eng::Quat::Euler({pitch * 57.29578f, yaw * 57.29578f, 0});
    return p;
}

struct FrameRecord {
    float ms = 0, renderCpuMs = 0, swapMs = 0;
    float threadCpuMs = 0;  // CPU the game's thread used over the frame: steadier than wall time on a busy machine
    int draws = 0, instances = 0;
    int64_t triangles = 0;
    std::array<float, eng::kRenderPassCount> passMs{}, passCpuMs{};
};

float Percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at)), hi = std::min(lo + 1, v.size() - 1);
    const double t = at - static_cast<double>(lo);
    return static_cast<float>(v[lo] * (1 - t) + v[hi] * t);
}

template <class F>
float Median(const std::vector<FrameRecord>& frames, F&& field) {
    std::vector<float> v;
    v.reserve(frames.size());
    for (const FrameRecord& f : frames) v.push_back(static_cast<float>(field(f)));
    return Percentile(std::move(v), 0.5);
}

class Bench {
public:
    explicit Bench(const Options& o) : o_(o) {}
    ~Bench() {
        std::error_code ec;
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
    }

    int Run() {
        std::string err;
        scratch_ = ScratchDir();
        if (scratch_.empty()) return Fail("cannot make a scratch folder");
        app::GameOptions g;
        g.prefsPath = scratch_ + "/prefs.json";
        g.echoLog = false;
        engine_ = app::CreateGameEngine(g);
        if (!models_.LoadFolder(app::DefaultAssetsRoot() + "/models", err)) return Fail(err);
        view_ = std::make_unique<app::SceneView>(*engine_, models_);

        eng::WindowConfig wc;
        wc.title = "Primeval Hunt - bench_render";
        wc.width = o_.width;
        wc.height = o_.height;
        wc.resizable = false;
        wc.vsync = false;  // the frame, not the display's refresh
        window_ = eng::Window::Open(wc, &err);
        if (!window_ || window_->IsOffscreen()) {
            if (o_.smoke) {
                std::printf("bench_render: skipped: no window could be opened (%s)\n", err.c_str());
                return 0;
            }
            return Fail("cannot open a window: " + err);
        }
        if (auto* ui = engine_->service<eng::UiService>()) ui->SetScreenSize(window_->Width(), window_->Height());

        bench::TropicalWave wave;
        if (!bench::SetUpTropicalLargestWave(*engine_, kDt, wave, err)) return Fail(err);
        wave_ = wave;
        camera_ = engine_->objects().FindWithTag("MainCamera");
        terrain_ = engine_->objects().FindFirst<eng::Terrain>();
        if (!camera_) return Fail("Tropical has no object tagged MainCamera");

        {
            eng::RendererConfig config;
            config.shadowMapSize = o_.shadowMap;
            eng::Renderer renderer(*window_, models_, config);
            if (!renderer.IsReady()) return Fail("cannot render: " + renderer.Error());
            device_ = renderer.DeviceName();
            DrawPath(renderer, o_.warmup, nullptr, "");
            DrawPath(renderer, o_.frames, &timed_, o_.screenshots);
            // The steady state: the same path again, its lists already grown
            // to the busiest view of it.
            bench::AllocationScope allocations;
            DrawPath(renderer, o_.frames, nullptr, "");
            allocations_ = allocations.count();
            allocsPerFrame_ = static_cast<double>(allocations_) / o_.frames;
        }
        if (o_.passes) {
            eng::RendererConfig config;
            config.timePasses = true;
            config.shadowMapSize = o_.shadowMap;
            eng::Renderer renderer(*window_, models_, config);
            if (!renderer.IsReady()) return Fail("cannot render: " + renderer.Error());
            DrawPath(renderer, std::min(o_.warmup, 10), nullptr, "");
            DrawPath(renderer, o_.frames, &passes_, "");
        }
        Print();
        if (!o_.report.empty() && !WriteReport(o_.report)) return Fail("cannot write " + o_.report);
        return 0;
    }

private:
    static std::string ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_render-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) return made;
        return {};
    }

    static double ThreadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    }

    int Fail(const std::string& why) {
        std::fprintf(stderr, "bench_render: %s\n", why.c_str());
        return 1;
    }

    // Draws `frames` frames along the whole path (the same poses whatever
    // the count divides it into), recording each into `out` when given.
    void DrawPath(eng::Renderer& renderer, int frames, std::vector<FrameRecord>* out, const std::string& shotDir) {
        if (out) {
            out->clear();
            out->reserve(static_cast<size_t>(frames));
        }
        frame_.drawUi = [this] {
            if (const auto* ui = engine_->service<eng::UiService>()) {
                const eng::Input& in = engine_->input();
                app::DrawUiItems(*ImGui::GetBackgroundDrawList(), ui->drawList(), {in.pointerPosition(), false});
            }
        };
        for (int i = 0; i < frames; ++i) {
            const Clock::time_point t0 = Clock::now();
            const double cpu0 = ThreadCpuMs();
            window_->PollEvents();
            engine_->Step(kDt);
            const PathPose pose = PoseOnPath(terrain_, static_cast<double>(i) / frames);
            camera_->transform().SetPosition(pose.position);
            camera_->transform().SetRotation(pose.rotation);
            view_->Fill(frame_);
            renderer.Render(frame_);
            const Clock::time_point t1 = Clock::now();
            window_->SwapBuffers();
            const Clock::time_point t2 = Clock::now();
            const double cpu1 = ThreadCpuMs();
            if (!shotDir.empty() && frames >= 4 && (i == frames / 4 || i == frames / 2 || i == 3 * frames / 4)) {
                // Read back after the timing: the copy is not part of a frame.
                renderer.ReadPixels(pixels_);
                const std::string path = shotDir + "/bench_render-" + std::to_string(4 * i / frames) + ".png";
                eng::WritePng(path, window_->Width(), window_->Height(), pixels_);
            }
            if (!out) continue;
            const eng::RenderStats& s = renderer.LastStats();
            FrameRecord r;
            r.ms = std::chrono::duration<float, std::milli>(t2 - t0).count();
            r.swapMs = std::chrono::duration<float, std::milli>(t2 - t1).count();
            r.threadCpuMs = static_cast<float>(cpu1 - cpu0);
            r.renderCpuMs = s.cpuMs;
            r.draws = s.drawCalls;
            r.instances = s.instances;
            r.triangles = s.triangles;
            r.passMs = s.passMs;
            r.passCpuMs = s.passCpuMs;
            out->push_back(r);
        }
    }

    std::vector<float> FrameTimes(const std::vector<FrameRecord>& frames) const {
        std::vector<float> v;
        for (const FrameRecord& f : frames) v.push_back(f.ms);
        return v;
    }

    void Print() const {
        const std::vector<float> ms = FrameTimes(timed_);
        std::printf("bench_render: %s\n", device_.c_str());
        std::printf("bench_render: %dx%d, wave %d (%d creatures), %zu frames, LP_NUM_THREADS=%s\n", window_->Width(),
                    window_->Height(), wave_.waveIndex + 1, wave_.creatures, timed_.size(), Threads().c_str());
        std::printf(
            "bench_render: frame median %.2f ms, p90 %.2f ms, max %.2f ms; render call %.2f ms, swap %.2f ms; "
            "game thread CPU %.2f ms; %.0f draws, %.0f triangles; %.3f allocations per frame\n",
            Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 1.0),
            Median(timed_, [](const FrameRecord& f) { return f.renderCpuMs; }),
            Median(timed_, [](const FrameRecord& f) { return f.swapMs; }),
            Median(timed_, [](const FrameRecord& f) { return f.threadCpuMs; }),
            Median(timed_, [](const FrameRecord& f) { return f.draws; }),
            Median(timed_, [](const FrameRecord& f) { return static_cast<double>(f.triangles); }), allocsPerFrame_);
        if (passes_.empty()) return;
        std::printf("bench_render: passes (each finished before the next; median ms):");
        for (size_t p = 0; p < eng::kRenderPassCount; ++p)
            std::printf(" %s %.2f", eng::RenderPassName(static_cast<eng::RenderPass>(p)),
                        Median(passes_, [p](const FrameRecord& f) { return f.passMs[p]; }));
        std::printf("; swap %.2f; whole frame %.2f\n", Median(passes_, [](const FrameRecord& f) { return f.swapMs; }),
                    Median(passes_, [](const FrameRecord& f) { return f.ms; }));
        std::printf("bench_render: passes, CPU of all threads (median ms):");
        for (size_t p = 0; p < eng::kRenderPassCount; ++p)
            std::printf(" %s %.2f", eng::RenderPassName(static_cast<eng::RenderPass>(p)),
                        Median(passes_, [p](const FrameRecord& f) { return f.passCpuMs[p]; }));
        std::printf("\n");
    }

    static std::string Threads() {
        const char* t = std::getenv("LP_NUM_THREADS");
        return t && *t ? t : "unset (llvmpipe's default: one per CPU)";
    }

    bool WriteReport(const std::string& path) const {
        std::ofstream out(path);
        if (!out) return false;
        const std::vector<float> ms = FrameTimes(timed_);
        const float median = Percentile(ms, 0.5), p90 = Percentile(ms, 0.9);
        char buf[1024];
        out << "## Drawn frame of Tropical (`bench_render`)\n\n";
        std::snprintf(buf, sizeof buf,
                      "\"Tropical\" at its largest wave (wave %d, all %d creatures out, the player out of their "
                      "reach), drawn in a %dx%d window along a fixed camera path (one loop 70 m round the "
                      "island's middle at eye height, looking along it and across the island), %zu timed frames "
                      "after %d warm-up frames. A frame is timed from the start of the engine step to the end of "
                      "the buffer swap.\n\n",
                      wave_.waveIndex + 1, wave_.creatures, window_->Width(), window_->Height(), timed_.size(),
                      o_.warmup);
        out << buf;
        out << "- Measured: " << o_.date << "\n";
        out << "- Machine: " << o_.machine << "\n";
        out << "- Driver: " << device_ << ", `LP_NUM_THREADS=" << Threads() << "`\n";
        out << "- Build: " << PRIMEVAL_COMPILER << ", CMAKE_BUILD_TYPE=" << PRIMEVAL_BUILD_TYPE << ", flags `"
            << PRIMEVAL_BUILD_FLAGS << "`\n\n";
        out << "| Figure | Target | Result | |\n|---|---|---|---|\n";
        auto row = [&](const char* figure, const char* target, float v, float limit) {
            std::snprintf(buf, sizeof buf, "| %s | %s | %.2f ms | %s |\n", figure, target, v,
                          v < limit ? "met" : "MISSED");
            out << buf;
        };
        row("Frame time, median", "< 16.7 ms", median, kTargetMedianMs);
        row("Frame time, 90th percentile", "< 20 ms", p90, kTargetP90Ms);
        std::snprintf(buf, sizeof buf,
                      "| Frame time, slowest | – | %.2f ms | – |\n"
                      "| … of which `Renderer::Render` returning (median) | – | %.2f ms | – |\n"
                      "| … of which the swap (median) | – | %.2f ms | – |\n"
                      "| CPU of the game's thread over a frame (median) | – | %.2f ms | – |\n"
                      "| Draw calls (median) | – | %.0f | – |\n"
                      "| Triangles, main pass (median) | – | %.0f | – |\n"
                      "| Heap allocations per frame (the path drawn again) | 0 | %.3f (%llu in %d frames) | %s |\n",
                      Percentile(ms, 1.0), Median(timed_, [](const FrameRecord& f) { return f.renderCpuMs; }),
                      Median(timed_, [](const FrameRecord& f) { return f.swapMs; }),
                      Median(timed_, [](const FrameRecord& f) { return f.threadCpuMs; }),
                      Median(timed_, [](const FrameRecord& f) { return f.draws; }),
                      Median(timed_, [](const FrameRecord& f) { return static_cast<double>(f.triangles); }),
                      allocsPerFrame_, static_cast<unsigned long long>(allocations_), o_.frames,
                      allocations_ == 0 ? "met" : "MISSED");
        out << buf;
        if (!passes_.empty()) {
            out << "\n### Where the time goes\n\nThe same path drawn again with the renderer finishing each pass "
                   "before the next (`RendererConfig::timePasses`), median milliseconds per frame; the passes "
                   "no longer overlap, so they add up to more than a frame above. CPU is what the whole process "
                   "used meanwhile, every thread (the rasteriser's included).\n\n| Pass | ms | CPU ms |\n|---|---|---|\n";
            for (size_t p = 0; p < eng::kRenderPassCount; ++p) {
                std::snprintf(buf, sizeof buf, "| %s | %.2f | %.2f |\n",
                              eng::RenderPassName(static_cast<eng::RenderPass>(p)),
                              Median(passes_, [p](const FrameRecord& f) { return f.passMs[p]; }),
                              Median(passes_, [p](const FrameRecord& f) { return f.passCpuMs[p]; }));
                out << buf;
            }
            std::snprintf(buf, sizeof buf, "| swap | %.2f | – |\n| whole frame, simulation included | %.2f | – |\n",
                          Median(passes_, [](const FrameRecord& f) { return f.swapMs; }),
                          Median(passes_, [](const FrameRecord& f) { return f.ms; }));
            out << buf;
        }
        return static_cast<bool>(out);
    }

    const Options& o_;
    std::string scratch_;  // this run's preferences; removed at the end
    std::unique_ptr<eng::Engine> engine_;
    eng::ModelRegistry models_;
    std::unique_ptr<app::SceneView> view_;
    std::unique_ptr<eng::Window> window_;
    eng::RenderFrame frame_;
    eng::GameObject* camera_ = nullptr;
    const eng::Terrain* terrain_ = nullptr;
    bench::TropicalWave wave_;
    std::string device_;
    std::vector<FrameRecord> timed_, passes_;
    std::vector<uint8_t> pixels_;
    uint64_t allocations_ = 0;
    double allocsPerFrame_ = 0;
};

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_render [--frames N] [--warmup N] [--size WxH] [--shadow-map N] [--passes] "
                     "[--screenshots DIR] "
                     "[--smoke] [--report FILE --machine TEXT --date YYYY-MM-DD]\n");
        return 2;
    }
    if (!HasDisplay()) {
        std::printf("bench_render: skipped: no display (DISPLAY is not set); run it under xvfb-run\n");
        return 0;
    }
    Bench bench(o);
    return bench.Run();
}
