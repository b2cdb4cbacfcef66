// End-to-end rendering in an offscreen window: a frame with sky, terrain, a
// dinosaur, a tree and UI is drawn, read back and saved as a PNG, and the
// regions where each should appear are checked by colour.
#include "support/pixels.h"
#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include "support/counting_new.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "platform/services/render/png_writer.h"
#include "platform/services/render/model_registry.h"
#include "platform/services/render/renderer.h"
#include "platform/services/render/ui_draw.h"
#include "platform/services/render/window.h"

using namespace eng;

namespace {

constexpr int kWidth = 320, kHeight = 240;

using testsupport::ColourDistance;
using testsupport::Rgb;

// Mean colour of a pixel rectangle [x0, x1) x [y0, y1) of a frame read back.
Rgb Mean(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) {
    return testsupport::Mean(px.data(), kWidth, kHeight, 4, x0, y0, x1, y1);
}

// A temporary directory removed with everything in it.
using testsupport::TempDir;

// The offscreen window and renderer shared by a test; skips when the machine
// has no way to make a GL 3.3 context at all.
class OffscreenRender : public ::testing::Test {
protected:
    void SetUp() override {
        WindowConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.offscreen = true;
        std::string error;
        window = Window::Open(config, &error);
        if (!window) GTEST_SKIP() << "no OpenGL 3.3 context can be created here: " << error;
        std::string modelError;
        ASSERT_TRUE(registry.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", modelError)) << modelError;
        renderer = std::make_unique<Renderer>(*window, registry);
        ASSERT_TRUE(renderer->IsReady()) << renderer->Error();
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    // Gently rolling grass at y around 0, a dinosaur 9 m ahead facing across
    // the view, a tree to the left and a UI rectangle with text.
    RenderFrame Scene() {
        heights.assign(static_cast<size_t>(65) * 65, 0.0f);
        for (int r = 0; r < 65; ++r)
            for (int c = 0; c < 65; ++c)
                heights[static_cast<size_t>(r) * 65 + c] = 0.3f * std::sin(static_cast<float>(c) * 0.3f) + 1.5f;
        terrain = {65, 200, 200, {-100, -1.5f, -100}, heights.data(), 1};
        models.clear();
        RenderModel dino;
        dino.model = registry.Find("raptor");
        dino.position = {0, 0, 6};
        dino.rotation = Quat::Euler(0, 90, 0);
        dino.scale = {1.6f, 1.6f, 1.6f};
        models.push_back(dino);
        RenderModel tree;
        tree.model = registry.Find("tree");
        tree.position = {-9, 0, 14};
        models.push_back(tree);
        RenderFrame f;
        f.camera.position = {0, 1.6f, -3};
        f.camera.rotation = Quat::Euler(4, 0, 0);
        f.terrain = &terrain;
        f.models = models;
        f.drawUi = [] {
            ImDrawList* dl = ImGui::GetForegroundDrawList();
            dl->AddRectFilled({250, 8}, {312, 30}, IM_COL32(230, 20, 20, 255));
            dl->AddText({254, 10}, IM_COL32_WHITE, "Hunt");
        };
        return f;
    }

    ModelRegistry registry;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<float> heights;
    RenderTerrain terrain;
    std::vector<RenderModel> models;
};

}  // namespace

TEST_F(OffscreenRender, DrawsSkyTerrainDinosaurAndUiWhereExpected) {
    const RenderFrame frame = Scene();
    renderer->Render(frame);
    const std::vector<uint8_t> px = renderer->ReadPixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(kWidth) * kHeight * 4);

    TempDir dir;
    const std::string path = (dir.path / "frame.png").string();
    ASSERT_TRUE(WritePng(path, kWidth, kHeight, px));
    int w = 0, h = 0, channels = 0;
    stbi_uc* loaded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(std::memcmp(loaded, px.data(), px.size()), 0) << "the PNG holds exactly the pixels read back";
    stbi_image_free(loaded);

    const Rgb fog{frame.fog.r * 255, frame.fog.g * 255, frame.fog.b * 255};
    const Rgb sky = Mean(px, 100, 2, 220, 20);       // top rows, clear of the UI
    const Rgb ground = Mean(px, 40, 215, 280, 238);  // bottom rows
    const Rgb dino = Mean(px, 150, 118, 170, 132);   // the raptor's flank, centre of the view
    const Rgb skyBehindDino = Mean(px, 150, 40, 170, 60);
    const Rgb ui = Mean(px, 300, 22, 310, 28);  // a corner of the red rectangle, below the text

    EXPECT_GT(sky.b, sky.r + 20) << "sky is blue";
    EXPECT_GT(ColourDistance(sky, fog), 10) << "sky is drawn, not just the clear colour";
    EXPECT_GT(ground.g, ground.b + 20) << "terrain is green or brown, not sky";
    EXPECT_GT(ground.r, ground.b) << "terrain is green or brown, not sky";
    EXPECT_GT(ColourDistance(dino, skyBehindDino), 80) << "a creature stands in the centre";
    EXPECT_GT(ColourDistance(dino, ground), 30) << "the creature differs from the grass around it";
    EXPECT_GT(ui.r, 180);
    EXPECT_LT(ui.g, 80);
}

TEST_F(OffscreenRender, WireframeAndEmptyFramesDifferFromTheFilledScene) {
    RenderFrame frame = Scene();
    renderer->Render(frame);
    const std::vector<uint8_t> filled = renderer->ReadPixels();
    frame.wireframe = true;
    renderer->Render(frame);
    const std::vector<uint8_t> wire = renderer->ReadPixels();
    // Lines leave the sky showing through the ground.
    EXPECT_GT(Mean(wire, 40, 215, 280, 238).b, Mean(filled, 40, 215, 280, 238).b + 20);

    RenderFrame empty;
    empty.camera = frame.camera;
    renderer->Render(empty);
    const std::vector<uint8_t> sky = renderer->ReadPixels();
    EXPECT_GT(Mean(sky, 40, 215, 280, 238).b, Mean(sky, 40, 215, 280, 238).r) << "no terrain: sky and fog only";
}

TEST_F(OffscreenRender, ViewModelGunAppearsInTheLowerRight) {
    RenderFrame frame;
    frame.camera.rotation = Quat::Euler(-30, 0, 0);  // looking up at open sky
    RenderModel gun;
    gun.model = registry.Find("rifle");
    gun.firstPersonViewModel = true;
    gun.position = ViewModelRestOffset();
    std::vector<RenderModel> models{gun};
    renderer->Render(frame);
    const std::vector<uint8_t> before = renderer->ReadPixels();
    frame.models = models;
    renderer->Render(frame);
    const std::vector<uint8_t> after = renderer->ReadPixels();
    EXPECT_GT(ColourDistance(Mean(after, 200, 170, 300, 235), Mean(before, 200, 170, 300, 235)), 60);
    EXPECT_LT(ColourDistance(Mean(after, 10, 10, 100, 80), Mean(before, 10, 10, 100, 80)), 3) << "upper left stays sky";
    EXPECT_GT(renderer->LastStats().drawCalls, 1);
}

TEST_F(OffscreenRender, ResizedTargetReadsBackAtTheNewSize) {
    window->Resize(64, 48);
    renderer->Render(Scene());
    EXPECT_EQ(renderer->ReadPixels().size(), 64u * 48u * 4u);
}

TEST(Png, RowsFlipAndBadSizesAreRefused) {
    std::vector<uint8_t> px{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};  // 1 x 3
    FlipRows(px, 1, 3);
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[4], 2);
    EXPECT_EQ(px[8], 1);
    TempDir dir;
    EXPECT_FALSE(WritePng((dir.path / "a.png").string(), 2, 3, px)) << "too few bytes for 2 x 3";
    EXPECT_FALSE(WritePng((dir.path / "missing" / "a.png").string(), 1, 3, px));
    EXPECT_TRUE(WritePng((dir.path / "a.png").string(), 1, 3, px));
}

TEST_F(OffscreenRender, CloudsCoverTheSkyAndTheGroundTakesTheLevelsPalette) {
    RenderFrame frame = Scene();
    frame.drawUi = nullptr;
    frame.camera.rotation = Quat::Euler(-50, 0, 0);  // looking up at the sky
    frame.clouds = 0;
    renderer->Render(frame);
    const Rgb clear = Mean(renderer->ReadPixels(), 0, 0, kWidth, kHeight / 2);
    frame.clouds = 1;
    frame.cloudColor = {0.4f, 0.4f, 0.4f, 1};
    renderer->Render(frame);
    const Rgb overcast = Mean(renderer->ReadPixels(), 0, 0, kWidth, kHeight / 2);
    EXPECT_GT(ColourDistance(clear, overcast), 40) << "an overcast sky hides the blue";
    EXPECT_LT(overcast.b, clear.b - 30);

    // Every ground colour red: whatever mix of grass, earth, sand and rock
    // the ground shows, it is red.
    frame = Scene();
    frame.drawUi = nullptr;
    const Color red{0.8f, 0.1f, 0.1f, 1};
    frame.ground = {red, red, red, red, red, red, red, red, red, red};
    renderer->Render(frame);
    const Rgb ground = Mean(renderer->ReadPixels(), 40, 215, 280, 238);
    EXPECT_GT(ground.r, ground.g + 60);
    EXPECT_GT(ground.r, ground.b + 60);
}

TEST_F(OffscreenRender, ASteadyFrameDrawsWithoutHeapAllocation) {
    // The scene with sparse undergrowth drawn once (the driver compiles its
    // shaders then, which allocates), then with dense undergrowth and a
    // wider view turning round and back: far more is in view than at
    // first, and every per-frame list changes size, yet they had their
    // room from the start.
    RenderFrame frame = Scene();
    frame.drawUi = nullptr;
    frame.undergrowth = 0.1f;
    renderer->Render(frame);
    const Quat ahead = frame.camera.rotation;
    const long long before = testsupport::AllocationCount();
    frame.undergrowth = 1;
    frame.camera.fovYDeg = 110;
    for (int i = 0; i < 6; ++i) {
        frame.camera.rotation = Quat::Euler(4.0f + 10.0f * static_cast<float>(i % 3), 60.0f * static_cast<float>(i), 0);
        renderer->Render(frame);
    }
    frame.camera.rotation = ahead;
    renderer->Render(frame);
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    EXPECT_GT(renderer->LastStats().triangles, 0);
}

TEST_F(OffscreenRender, UndergrowthIsOneDrawOnTheGroundAndFollowsItsDensity) {
    RenderFrame frame = Scene();
    frame.drawUi = nullptr;
    frame.undergrowth = 0;
    renderer->Render(frame);
    const RenderStats bare = renderer->LastStats();
    const std::vector<uint8_t> barePx = renderer->ReadPixels();
    frame.undergrowth = 1;
    renderer->Render(frame);
    const RenderStats dense = renderer->LastStats();
    const std::vector<uint8_t> densePx = renderer->ReadPixels();
    frame.undergrowth = 0.25f;
    renderer->Render(frame);
    const RenderStats sparse = renderer->LastStats();

    EXPECT_EQ(dense.drawCalls, bare.drawCalls + 1) << "every tuft in one draw";
    // Only the tufts that survive the thinning and may be in view are
    // counted (and drawn): a thousand or so in this view.
    EXPECT_GT(dense.triangles, bare.triangles + 1500);
    EXPECT_GT(sparse.triangles - bare.triangles, 0);
    // A quarter the tufts in all; the sparser grid's cells are larger, so
    // a little more of it is kept at the edge of the view.
    EXPECT_LT((sparse.triangles - bare.triangles) * 2, dense.triangles - bare.triangles) << "a quarter the density";
    // Tufts out of view are left out: looking down at the feet draws a
    // fraction of what looking across the ground does.
    const Quat ahead = frame.camera.rotation;
    frame.camera.rotation = Quat::Euler(85, 0, 0);
    frame.undergrowth = 0;
    renderer->Render(frame);
    const int64_t groundDown = renderer->LastStats().triangles;
    frame.undergrowth = 1;
    renderer->Render(frame);
    const int64_t tuftsDown = renderer->LastStats().triangles - groundDown;
    frame.camera.rotation = ahead;
    EXPECT_GT(tuftsDown, 0) << "the tufts underfoot";
    EXPECT_LT(tuftsDown * 2, dense.triangles - bare.triangles) << "only the blocks round the feet";
    // Tufts are the grass's own colours, so count the pixels they change.
    int changed = 0;
    for (int y = 180; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(static_cast<int>(densePx[i + c]) - static_cast<int>(barePx[i + c]));
            if (d > 12) ++changed;
        }
    EXPECT_GT(changed, kWidth * (kHeight - 180) / 50) << "tufts stand on the grass in front of the eye";
    EXPECT_LT(ColourDistance(Mean(densePx, 100, 2, 220, 20), Mean(barePx, 100, 2, 220, 20)), 3)
        << "the sky stays clear";
}
