// The windowed runner's pieces: the scene-to-frame view (no GL needed), the
// input bridge, the console overlay, and end-to-end offscreen screenshots of
// the `primeval` binary read back and checked region by region, a shot among them.
#include "support/pixels.h"
#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include "support/counting_new.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "app/console.h"
#include "app/console_overlay.h"
#include "app/game_setup.h"
#include "app/input_bridge.h"
#include "app/scene_view.h"
#include "app/ui_view.h"
#include "app/windowed.h"
#include "platform/engine/camera.h"
#include "platform/engine/model.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/services/render/model_registry.h"
#include "platform/services/render/rig.h"

namespace {

namespace fs = std::filesystem;

// Shared by the frame tests and the screenshot tests. Moving an object in this scene changes the
// positions and pixel boxes that both expect.
const std::string kScene = std::string(PRIMEVAL_TEST_DATA) + "/render/hunt_view.json";

// A temporary directory removed with everything in it.
using testsupport::TempDir;

// The exit code stays -1 unless the command ran and exited normally, so a failed start cannot pass
// for exit code 0 or 1.
struct RunResult {
    int exitCode = -1;
    bool signalled = false;
    std::string out, err;
};

// Runs the binary through the shell with `env` prefixed (e.g. "env -u DISPLAY").
RunResult RunPrimeval(const std::string& args, const std::string& env = "") {
    // Removed on return, so the error text has to be read into the result before then.
    TempDir tmp;
    const std::string errFile = tmp / "stderr.txt";
    // The arguments reach the shell as they are, so callers put quotes round their paths. Errors
    // go to a file while output comes through the pipe, so the program cannot block on a full
    // error pipe while only the output is being read.
    const std::string cmd = env + " '" + PRIMEVAL_BINARY + "' " + args + " 2>'" + errFile + "'";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Waits for the command to end, so the error file is complete when it is read below.
    const int status = pclose(p);
    r.signalled = WIFSIGNALED(status);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

// Pixels are stored row by row, three bytes each, without padding: pixel (2, 1) of a 320 wide
// image starts at (1 * 320 + 2) * 3 = 966.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Load(const std::string& path) {
        int comp = 0;
        // Asking for 3 channels makes the library convert whatever the PNG holds, so the size
        // computed below is right even for a picture with alpha. The returned buffer belongs to
        // the library and is freed after the copy.
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &comp, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
    using Rgb = testsupport::Rgb;
    // Mean colour over a pixel box, clipped to the image.
    Rgb Mean(int x0, int y0, int x1, int y1) const { return testsupport::Mean(rgb.data(), w, h, 3, x0, y0, x1, y1); }
    // Largest per-pixel colour difference from `o` over a box: one drawn
    // model changes some pixels a lot even where the box mean barely moves.
    float MaxDiff(const Image& o, int x0, int y0, int x1, int y1) const {
        // The box is clipped to this image and its width indexes both, so `o` must have the same
        // size. A pixel's difference is the sum over its three channels, from 0 to 765: (10, 10,
        // 10) against (30, 0, 10) gives 20 + 10 + 0 = 30.
        float best = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
                float d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::fabs(static_cast<float>(rgb[i + c]) - static_cast<float>(o.rgb[i + c]));
                best = std::max(best, d);
            }
        return best;
    }
};

// The clear colour is the scene's fog colour (0.70, 0.80, 0.88).
const Image::Rgb kClear{0.70f * 255, 0.80f * 255, 0.88f * 255};

// The binary has an exit code of its own for having no window or GL context. Tests ask this before
// other checks, so a machine without OpenGL skips them instead of failing.
bool NoGl(const RunResult& r) { return r.exitCode == app::kNoWindowExitCode; }

// The models under assets/models, loaded once for the whole program.
const eng::ModelRegistry& ShippedModels() {
    // Loaded on the first call, so a load error is reported in whichever test asks first. Sharing
    // one registry also means that model ids from Find can be compared with those in a frame
    // filled by a view on the same registry.
    static const eng::ModelRegistry models = [] {
        eng::ModelRegistry r;
        std::string error;
        EXPECT_TRUE(r.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", error)) << error;
        return r;
    }();
    return models;
}

// The game's engine, as the windowed runner makes it.
std::unique_ptr<eng::Engine> MakeEngine() {
    app::GameOptions g;
    g.echoLog = false;
    return app::CreateGameEngine(g);
}

}  // namespace

// ---- Model kinds and scene choice

TEST(SceneViewKinds, EveryModelTheShippedDataNamesIsAModelOrAPlainShape) {
    // A renamed or missing description would draw as a grey box; catch it here.
    const eng::ModelRegistry& models = ShippedModels();
    // Names may repeat here, once for each use in the data. That costs only a repeated lookup
    // below.
    std::vector<std::string> kinds;
    // A std::function because the lambda calls itself. It walks the whole JSON tree, so models on
    // nested children are found as well as those at the top level.
    std::function<void(const eng::Json&)> collect = [&](const eng::Json& j) {
        if (j.is_object()) {
            if (j.value("kind", "") == "Model" && j.contains("fields") && j["fields"].contains("kind"))
                kinds.push_back(j["fields"]["kind"].get<std::string>());
            for (const auto& [key, value] : j.items()) collect(value);
        } else if (j.is_array()) {
            for (const auto& value : j) collect(value);
        }
    };
    // Looks at the JSON files directly inside the two folders, not in subfolders.
    for (const char* folder : {"/templates", "/scenes"})
        for (const auto& e : fs::directory_iterator(std::string(PRIMEVAL_ASSETS) + folder))
            if (e.path().extension() == ".json") collect(eng::Json::parse(std::ifstream(e.path())));
    // Without this, a change in the data layout that made the walk find nothing would let the loop
    // below pass without checking anything.
    ASSERT_GT(kinds.size(), 5u);
    // Either lookup may succeed: a described model, or one of the plain shapes. MeshKind::Count is
    // the answer for a name that is no shape.
    for (const std::string& kind : kinds)
        EXPECT_TRUE(models.Find(kind) != eng::kNoModel || eng::MeshKindNamed(kind) != eng::MeshKind::Count) << kind;
    // Shows that both lookups can fail, without which the loop above would prove nothing. "Raptor"
    // also fixes that names are case-sensitive, as "raptor" is a real model.
    for (const char* bad : {"", "Raptor", "t-rex", "boxes"}) {
        EXPECT_EQ(models.Find(bad), eng::kNoModel) << bad;
        EXPECT_EQ(eng::MeshKindNamed(bad), eng::MeshKind::Count) << bad;
    }
}

// ---- Filling a frame from the scene

class SceneViewTest : public ::testing::Test {
protected:
    // The view is built before the scene is loaded, and one step runs before any Fill. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        engine = MakeEngine();
        view = std::make_unique<app::SceneView>(*engine, ShippedModels());
        std::string err;
        ASSERT_TRUE(engine->loader().LoadSceneFileNow(kScene, err)) << err;
        engine->Step(1.0 / 60);
    }
    // Returns the first match in the last filled frame, or null. The pointer leads into
    // frame.models, so it should not be kept across another Fill.
    const eng::RenderModel* ModelOf(const char* name) const {
        for (const eng::RenderModel& m : frame.models)
            if (m.model == ShippedModels().Find(name)) return &m;
        return nullptr;
    }
    // The view is made from the engine, so it is declared after it and destroyed before it.
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::SceneView> view;
    eng::RenderFrame frame;
};

TEST_F(SceneViewTest, FrameHoldsCameraLookTerrainWaterAndModels) {
    view->Fill(frame);
    EXPECT_TRUE(view->hasSceneCamera());
    EXPECT_FLOAT_EQ(frame.camera.fovYDeg, 60);
    EXPECT_NEAR(frame.camera.position.z, -12, 1e-4);
    // The scene's look, with its downward light turned towards the sun.
    EXPECT_FLOAT_EQ(frame.skyTop.b, 0.80f);
    EXPECT_GT(frame.sunDirection.y, 0);
    ASSERT_NE(frame.terrain, nullptr);
    EXPECT_EQ(frame.terrain->resolution, 65);
    EXPECT_EQ(frame.terrain->sizeX, 200);
    ASSERT_EQ(frame.water.size(), 1u);
    EXPECT_FLOAT_EQ(frame.water[0].center.y, -1.5f);
    ASSERT_EQ(frame.models.size(), 3u);  // raptor, tree, rifle; the canvas draws nothing here
    const eng::RenderModel* raptor = ModelOf("raptor");
    ASSERT_NE(raptor, nullptr);
    EXPECT_FALSE(raptor->firstPersonViewModel);
    EXPECT_NEAR(raptor->scale.x, 1.5f, 1e-5);
}

TEST_F(SceneViewTest, ModelUnderTheCameraIsTheViewModelInCameraSpace) {
    eng::GameObject* cam = engine->objects().Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    // Turned and moved after loading, so a view model placed in world space would miss the offsets
    // expected below. In camera space they do not depend on where the camera is.
    cam->transform().SetEulerAngles({20, 75, 0});  // the gun must follow the view, not the world
    cam->transform().SetPosition({10, 4, 3});
    view->Fill(frame);
    const eng::RenderModel* rifle = ModelOf("rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->firstPersonViewModel);
    EXPECT_NEAR(rifle->position.x, 0.2f, 1e-4);
    EXPECT_NEAR(rifle->position.y, -0.24f, 1e-4);
    EXPECT_NEAR(rifle->position.z, 0.62f, 1e-4);
    // A rotation and its negated quaternion are the same turn, so w may be 1 or -1 when the gun is
    // not turned against the camera.
    EXPECT_NEAR(std::fabs(rifle->rotation.w), 1.0f, 1e-4);
}

TEST_F(SceneViewTest, CreaturePoseFollowsMovementWithItsOwnClock) {
    eng::GameObject* raptor = engine->objects().Find("Raptor");
    ASSERT_NE(raptor, nullptr);
    // A second raptor standing still: same game time, different clock.
    eng::GameObject& other = engine->objects().Create("Raptor2");
    other.AddComponent<eng::Model>().kind = "raptor";
    view->Fill(frame);
    // Each pass moves the raptor 6 / 60 = 0.1 units before a step of 1/60 s, so 30 passes cover 3
    // units. Fill runs on every frame because speed is measured from the change between frames.
    for (int i = 0; i < 30; ++i) {
        eng::Vec3 p = raptor->transform().position();
        raptor->transform().SetPosition(p + eng::Vec3{0, 0, 6.0f / 60});  // 6 units a second
        engine->Step(1.0 / 60);
        view->Fill(frame);
    }
    // The three models of the scene and the second raptor.
    ASSERT_EQ(frame.models.size(), 4u);
    // Both raptors share one model id, so position tells them apart: the moving one has gone past
    // z = 1 and the other has not.
    const eng::RenderModel *moving = nullptr, *still = nullptr;
    for (const eng::RenderModel& m : frame.models)
        if (m.model == ShippedModels().Find("raptor")) (m.position.z > 1 ? moving : still) = &m;
    ASSERT_TRUE(moving && still);
    const eng::Rig& rig = ShippedModels().RigOf(moving->model);
    EXPECT_NEAR(moving->pose.speed, 6.0f, 0.5f);
    // No state machine: the gait follows speed.
    EXPECT_EQ(moving->pose.pose, eng::ModelPose::kByGait);
    EXPECT_EQ(eng::MotionOf(rig, moving->pose), eng::PoseMotion::Run);
    EXPECT_NEAR(still->pose.speed, 0.0f, 1e-4);
    EXPECT_EQ(eng::MotionOf(rig, still->pose), eng::PoseMotion::Idle);
    EXPECT_NE(moving->pose.time, still->pose.time);

    // Paused: the clock and the measured speed stand still.
    engine->SetTimeScale(0);
    // Copied before the next Fill, which rewrites the frame that `moving` points into.
    const float before = moving->pose.time;
    engine->Step(1.0 / 60);
    view->Fill(frame);
    // The model is looked up again by position, since the pointers from the earlier frame no
    // longer count.
    for (const eng::RenderModel& m : frame.models)
        if (m.model == ShippedModels().Find("raptor") && m.position.z > 1) {
            EXPECT_FLOAT_EQ(m.pose.time, before);
        }
}

TEST_F(SceneViewTest, UnknownKindDrawsAsBoxAndWarnsOnce) {
    // Throws away what loading has logged, so the count below covers only the two fills.
    engine->log().Drain();
    // Two objects drawn in two frames give four occasions to warn, but only one warning is wanted
    // for the kind.
    for (const char* name : {"OddA", "OddB"})
        engine->objects().Create(name).AddComponent<eng::Model>().kind = "unicorn";
    view->Fill(frame);
    view->Fill(frame);
    ASSERT_EQ(frame.meshes.size(), 2u);
    EXPECT_EQ(frame.meshes[0].kind, eng::MeshKind::Box);
    int warnings = 0;
    // The comparison adds 1 for each line that names the kind and 0 for the others.
    for (const eng::LogLine& l : engine->log().Drain()) warnings += l.text.find("unicorn") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SceneViewTest, SteadySceneFillsWithoutHeapAllocation) {
    // The first frames may allocate while buffers grow to the size of the scene. The same frame
    // object is reused, so its vectors can keep their capacity.
    for (int i = 0; i < 5; ++i) {
        engine->Step(1.0 / 60);
        view->Fill(frame);
    }
    // Only Fill lies between the two readings. The engine's step is left out, so this test
    // promises nothing about its allocations.
    const long long before = testsupport::AllocationCount();
    view->Fill(frame);
    view->Fill(frame);
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
}

// ---- A new creature kind: one model description, one template and its
// behaviour component, with nothing added to the renderer or the app.

namespace {

// The test creature's behaviour: it raises its alarm, which its state
// machine turns into the states "Graze", "Bolt" and "Down".
class CritterBrain : public eng::Component {
public:
    // 0, 1 and 2 stand for Graze, Bolt and Down. The values serve both as transition conditions in
    // the state machine and as indexes into the template's list of poses, so the two orders must
    // agree.
    int32_t alarm = 0;
    // Makes the member known under its name, so that data can set it like a field of any other
    // component.
    static void Describe(eng::TypeBuilder<CritterBrain>& t) { t.field("alarm", &CritterBrain::alarm); }
    void Update() override {
        // Written on every update, so a test changes the pose by setting `alarm` alone. The
        // parameter name has to match the one declared in the controller below.
        if (auto* anim = gameObject().GetComponent<eng::AnimatorComponent>()) anim->SetInteger("Alarm", alarm);
    }
};

// The pose names are the link to the state machine: they must be spelled like its states. Down is
// a fall lasting 0.5 seconds, the figure that the end of the test relies on.
const char* kCritterModel = R"({
  "colors": {"hide": "#8a6a4a"},
  "motion": {"stride": 0.9},
  "poses": {"Graze": "idle", "Bolt": "run", "Down": {"motion": "fall", "seconds": 0.5}},
  "bones": [
    {"name": "body", "at": [0, 0.6, 0], "role": "body", "color": "hide",
     "shapes": [{"shape": "ellipsoid", "radii": [0.2, 0.2, 0.4]}]},
    {"name": "leg_l", "parent": "body", "mirror": "leg_r", "at": [-0.12, -0.1, 0], "role": "thigh", "side": -1,
     "shapes": [{"shape": "limb", "from": [0, 0, 0], "to": [0, -0.5, 0], "radius": 0.04, "color": "hide"}]}
  ]
})";

// Every transition starts from AnyState, so each state can be reached from the others by the value
// of Alarm alone, without a fixed order.
const char* kCritterStates = R"({
  "parameters": [{"name": "Alarm", "type": "int", "default": 0}],
  "defaultState": "Graze",
  "states": [{"name": "Graze", "length": 1, "loop": true}, {"name": "Bolt", "length": 1, "loop": true},
             {"name": "Down", "length": 1}],
  "transitions": [
    {"from": "AnyState", "to": "Graze", "conditions": [{"param": "Alarm", "mode": "equals", "value": 0}]},
    {"from": "AnyState", "to": "Bolt", "conditions": [{"param": "Alarm", "mode": "equals", "value": 1}]},
    {"from": "AnyState", "to": "Down", "conditions": [{"param": "Alarm", "mode": "equals", "value": 2}]}
  ]
})";

// The same creature posed either by its current state (the default) or by
// its "Alarm" parameter read through the Model's own list of pose names.
std::string CritterTemplate(bool byParameter) {
    // The inserted text brings its own leading comma, so the template stays valid JSON when
    // nothing is inserted.
    const std::string poseFields = byParameter ? R"(, "poseFrom": "Alarm", "poses": ["Graze", "Bolt", "Down"])" : "";
    return R"({"name": "Critter", "components": [
      {"kind": "Model", "fields": {"kind": "critter")" +
           poseFields + R"(}},
      {"kind": "Animator", "fields": {"controller": "critter"}},
      {"kind": "CritterBrain"}]})";
}

}  // namespace

TEST(NewCreatureKind, ItsDescriptionTemplateAndBehaviourAreAllItNeeds) {
    // The comma expression registers the kind and yields true. Being static, it runs once even if
    // the test is repeated in one process, and it must run before a template naming the kind is
    // instantiated.
    static const bool registered = (eng::RegisterKind<CritterBrain>("CritterBrain"), true);
    (void)registered;
    // Both ways of choosing the pose go through the same expectations, so they must give the same
    // result.
    for (const bool byParameter : {false, true}) {
        SCOPED_TRACE(byParameter ? "posed by a parameter" : "posed by the current state");
        // A folder with nothing but the critter's files, so nothing from the shipped assets can
        // help it along. It is declared before the engine and therefore outlives it in each pass.
        TempDir assets;
        for (const char* folder : {"models", "anim", "templates", "scenes"})
            fs::create_directories(assets.path / folder);
        std::ofstream(assets / "models/critter.json") << kCritterModel;
        std::ofstream(assets / "anim/critter.json") << kCritterStates;
        std::ofstream(assets / "templates/Critter.json") << CritterTemplate(byParameter);
        // The list of scenes is empty because the critter is instantiated directly and no scene is
        // loaded.
        std::ofstream(assets / "scenes/build.json") << R"({"scenes": []})";

        app::GameOptions g;
        g.echoLog = false;
        g.assetsRoot = assets.path.string();
        auto engine = app::CreateGameEngine(g);
        eng::ModelRegistry models;
        std::string err;
        ASSERT_TRUE(models.LoadFolder(assets / "models", err)) << err;
        app::SceneView view(*engine, models);
        eng::GameObject* critter = engine->loader().Instantiate("Critter", {0, 0, 5}, eng::Quat::Identity(), &err);
        ASSERT_NE(critter, nullptr) << err;
        auto* brain = critter->GetComponent<CritterBrain>();
        ASSERT_NE(brain, nullptr);

        eng::RenderFrame frame;
        // Steps once, then fills, and returns a copy rather than a reference, so that results from
        // different frames can be compared. An empty frame gives a default model instead of an
        // invalid index.
        auto shown = [&] {
            engine->Step(1.0 / 60);
            view.Fill(frame);
            EXPECT_EQ(frame.models.size(), 1u);
            return frame.models.empty() ? eng::RenderModel{} : frame.models[0];
        };
        const eng::ModelId id = models.Find("critter");
        EXPECT_EQ(shown().model, id);
        EXPECT_EQ(shown().pose.pose, models.PoseIndex(id, "Graze"));
        // One step has to be enough for the whole chain: the brain's value, the animator's
        // parameter, the new state and the pose in the frame.
        brain->alarm = 1;
        EXPECT_EQ(shown().pose.pose, models.PoseIndex(id, "Bolt"));
        brain->alarm = 2;
        const eng::RenderModel fallen = shown();
        EXPECT_EQ(fallen.pose.pose, models.PoseIndex(id, "Down"));
        // 40 frames here and one more in the next call make 41 / 60 = 0.68 s, more than both the
        // 0.6 s expected below and the 0.5 s the fall takes.
        for (int i = 0; i < 40; ++i) shown();
        const eng::RenderModel lying = shown();
        EXPECT_GT(lying.pose.poseTime, fallen.pose.poseTime + 0.6f) << "the fall's clock starts with the pose";
        // After 0.68 s of a 0.5 s fall the progress must be exactly 1, so it has to stop at the
        // end and not run on.
        EXPECT_FLOAT_EQ(eng::DeathProgress(models.RigOf(id), lying.pose), 1.0f) << "flat after its 0.5 s";
    }
}

// The hostile enemy has no state machine: its clip player's clips name its poses.
TEST(ClipPlayerCreature, TheClipBeingFadedInNamesThePose) {
    app::GameOptions g;
    g.echoLog = false;
    auto engine = app::CreateGameEngine(g);
    eng::ModelRegistry models;
    std::string err;
    ASSERT_TRUE(models.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", err)) << err;
    app::SceneView view(*engine, models);
    eng::GameObject* enemy = engine->loader().Instantiate("enemy", {0, 0, 5}, eng::Quat::Identity(), &err);
    ASSERT_NE(enemy, nullptr) << err;
    auto* clips = enemy->GetComponent<eng::ClipAnimation>();
    ASSERT_NE(clips, nullptr);
    const eng::ModelId id = models.Find("enemy");
    eng::RenderFrame frame;
    // The value -100 marks an empty frame, so that a missing enemy shows up as a failed comparison
    // instead of an invalid index.
    auto pose = [&] {
        engine->Step(1.0 / 60);
        view.Fill(frame);
        return frame.models.empty() ? -100 : frame.models[0].pose.pose;
    };
    EXPECT_EQ(pose(), models.PoseIndex(id, "idle"));  // its default clip
    // The fade lasts a full second and the next call steps only 1/60 s, so the new clip has hardly
    // any weight when its pose is expected.
    clips->CrossFade("shoot", 1.0f);
    EXPECT_EQ(pose(), models.PoseIndex(id, "shoot"));  // at once, while the fade has barely begun
    EXPECT_EQ(eng::MotionOf(models.RigOf(id), frame.models[0].pose), eng::PoseMotion::Attack);
    clips->CrossFade("die", 0.1f);
    // 90 frames are 1.5 s, far past the 0.1 s fade, so the death has time to finish before its
    // progress is checked.
    for (int i = 0; i < 90; ++i) pose();
    EXPECT_EQ(pose(), models.PoseIndex(id, "die"));
    EXPECT_FLOAT_EQ(eng::DeathProgress(models.RigOf(id), frame.models[0].pose), 1.0f);
}

TEST(ProjectToScreen, CentreAboveAndBehind) {
    eng::RenderCamera cam;  // at the origin looking along +Z
    // At 90 degrees the half height seen equals the distance, as tan 45 is 1. At distance 10 a
    // point 10 up therefore lands on the top edge, y = 0. The 200 by 100 screen sees twice as far
    // sideways, so 5 to the right gives x = 100 + 5 / 20 * 100 = 125.
    cam.fovYDeg = 90;
    eng::Vec2 s;
    ASSERT_TRUE(app::ProjectToScreen(cam, 200, 100, {0, 0, 10}, s));
    EXPECT_FLOAT_EQ(s.x, 100);
    EXPECT_FLOAT_EQ(s.y, 50);
    // 45 degrees up at a 90 degree field of view is the top edge.
    ASSERT_TRUE(app::ProjectToScreen(cam, 200, 100, {0, 10, 10}, s));
    EXPECT_NEAR(s.y, 0, 1e-3);
    ASSERT_TRUE(app::ProjectToScreen(cam, 200, 100, {5, 0, 10}, s));
    EXPECT_GT(s.x, 100);  // +X is right
    // A point behind the camera has no place on screen, so callers must look at the result before
    // they use the coordinates.
    EXPECT_FALSE(app::ProjectToScreen(cam, 200, 100, {0, 0, -1}, s));
}

// ---- Input bridge

class InputBridgeTest : public ::testing::Test {
protected:
    eng::Input input;
    // Refers to `input`, which must therefore stay declared before it. In calls to Handle the
    // first flag says that the UI has the mouse and the second that it has the keyboard.
    app::InputBridge bridge{input};
    static eng::WindowEvent Key(const char* name, bool down) {
        eng::WindowEvent e;
        e.type = down ? eng::WindowEventType::KeyDown : eng::WindowEventType::KeyUp;
        e.key = name;
        return e;
    }
    // What the bridge has handled is read only after this call, so the tests send their events
    // first, then start a frame, then look at the input.
    void Frame() { input.BeginFrame(); }
};

TEST_F(InputBridgeTest, MovementKeysDriveTheAxes) {
    // Opposite keys cancel out, as with W and S, and two keys for the same direction still give 1
    // and not 2.
    const struct {
        std::vector<const char*> held;
        float horizontal, vertical;
    } rows[] = {
        {{"W"}, 0, 1},       {{"S"}, 0, -1},     {{"A"}, -1, 0},
        {{"D"}, 1, 0},       {{"Up"}, 0, 1},     {{"Left"}, -1, 0},
        {{"W", "S"}, 0, 0},  {{"W", "D"}, 1, 1}, {{"Down", "Right"}, 1, -1},
        {{"W", "Up"}, 0, 1},
    };
    for (const auto& row : rows) {
        // The whole row is pressed before the frame begins, so the keys count together.
        for (const char* k : row.held) bridge.Handle(Key(k, true), false, false);
        Frame();
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), row.horizontal) << row.held[0];
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), row.vertical) << row.held[0];
        EXPECT_TRUE(input.GetKey(row.held[0]));
        // Releasing the keys again keeps the rows independent, and the checks after it show that
        // nothing stays held.
        for (const char* k : row.held) bridge.Handle(Key(k, false), false, false);
        Frame();
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
    }
    // Releasing one of two keys for the same direction keeps it held.
    bridge.Handle(Key("W", true), false, false);
    bridge.Handle(Key("Up", true), false, false);
    bridge.Handle(Key("W", false), false, false);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
}

TEST_F(InputBridgeTest, MouseMotionWheelAndButtons) {
    eng::WindowEvent move;
    move.type = eng::WindowEventType::MouseMotion;
    // Sent twice below, this makes 20 pixels across and 8 down. At 0.1 per pixel the axes read 2.0
    // and -0.8, with the vertical sign turned round.
    move.x = 300, move.y = 200, move.dx = 10, move.dy = 4;
    bridge.Handle(move, false, false);
    bridge.Handle(move, false, false);  // summed over the frame
    eng::WindowEvent wheel;
    wheel.type = eng::WindowEventType::MouseWheel;
    wheel.dy = 1;
    bridge.Handle(wheel, false, false);
    eng::WindowEvent right;
    right.type = eng::WindowEventType::MouseButtonDown;
    // Window events number the right button 3, while the game asks for it as button 1. The left
    // button is 1 in events and 0 in the game.
    right.button = 3;
    right.x = 300, right.y = 200;
    bridge.Handle(right, false, false);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -0.8f);  // moving down turns the view down
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.1f);
    // Both spellings of the axis name must give the same value.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Scroll Wheel"), 0.1f);
    EXPECT_TRUE(input.GetButton(1));
    EXPECT_EQ(input.pointerPosition(), (eng::Vec2{300, 200}));
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);  // deltas last one frame

    // A left click lands where the pointer is, as a click the UI can route.
    eng::WindowEvent left = right;
    // The copy keeps the event type of `right`, a button press, so only the button and position
    // change.
    left.button = 1;
    left.x = 40, left.y = 30;
    bridge.Handle(left, false, false);
    Frame();
    ASSERT_EQ(input.clicksThisFrame().size(), 1u);
    EXPECT_EQ(input.clicksThisFrame()[0], (eng::Vec2{40, 30}));
}

TEST_F(InputBridgeTest, CapturedPointerReadsAsScreenCentreAndStillTurns) {
    bridge.SetScreenSize(800, 600);
    bridge.SetPointerCaptured(true);
    eng::WindowEvent move;
    move.type = eng::WindowEventType::MouseMotion;
    // The position in the corner is there to be ignored, while the motion of -20 must still turn
    // the view, by -2.0.
    move.x = 5, move.y = 5, move.dx = -20, move.dy = 0;
    bridge.Handle(move, true, false);  // captured: the UI cannot have the pointer
    eng::WindowEvent click;
    click.type = eng::WindowEventType::MouseButtonDown;
    click.button = 1;
    click.x = 5, click.y = 5;
    bridge.Handle(click, false, false);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), -2.0f);
    ASSERT_EQ(input.clicksThisFrame().size(), 1u);
    // The middle of the 800 by 600 screen, not the 5, 5 that the event carries.
    EXPECT_EQ(input.clicksThisFrame()[0], (eng::Vec2{400, 300}));

    // Freed to reach a panel: the pointer moves, the view stays.
    bridge.SetPointerCaptured(false);
    bridge.SetLookSuspended(true);
    // The event still carries dx = -20 from above, so a reading of 0 below shows that looking is
    // suspended and not that the mouse stood still.
    move.x = 120, move.y = 80;
    bridge.Handle(move, false, false);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input.pointerPosition(), (eng::Vec2{120, 80}));
}

TEST_F(InputBridgeTest, TheClickThatTakesTheMouseBackReachesNothing) {
    eng::WindowEvent down;
    down.type = eng::WindowEventType::MouseButtonDown;
    down.button = 1;
    down.x = 40, down.y = 30;
    eng::WindowEvent up = down;
    up.type = eng::WindowEventType::MouseButtonUp;
    // In this mode a press is used up by taking the mouse, so neither the button state nor the
    // list of clicks may show it.
    bridge.SetCaptureOnClick(true);
    bridge.Handle(down, false, false);
    Frame();
    EXPECT_FALSE(input.GetButton(0)) << "no shot from the capturing click";
    EXPECT_TRUE(input.clicksThisFrame().empty());
    bridge.SetCaptureOnClick(false);
    bridge.SetPointerCaptured(true);
    // The release belonging to the swallowed press arrives once the pointer is already captured.
    // It must leave nothing behind that spoils the next real click.
    bridge.Handle(up, false, false);
    Frame();
    // Captured: the next click fires.
    bridge.Handle(down, false, false);
    Frame();
    EXPECT_TRUE(input.GetButton(0));
    bridge.Handle(up, false, false);
    Frame();
    EXPECT_FALSE(input.GetButton(0));
}

TEST_F(InputBridgeTest, UiOwnershipAndFocusLoss) {
    // While the console has the keyboard, presses stay out of the game but a
    // release still arrives, so nothing sticks down.
    bridge.Handle(Key("W", true), false, false);
    Frame();
    // The last flag gives the keyboard to the UI: this press is dropped, but the release of W in
    // the next call goes through because W went down before.
    bridge.Handle(Key("Space", true), false, true);
    bridge.Handle(Key("W", false), false, true);
    Frame();
    EXPECT_FALSE(input.GetKey("Space"));
    EXPECT_FALSE(input.GetKey("W"));
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);

    eng::WindowEvent click;
    click.type = eng::WindowEventType::MouseButtonDown;
    click.button = 1;
    // Here the UI has the mouse, so the press must not become a click in the game.
    bridge.Handle(click, true, false);
    Frame();
    EXPECT_TRUE(input.clicksThisFrame().empty());

    // D is never released by an event in this test. Losing focus has to let go of it, or the
    // player would keep walking.
    bridge.Handle(Key("D", true), false, false);
    eng::WindowEvent lost;
    lost.type = eng::WindowEventType::FocusLost;
    bridge.Handle(lost, false, false);
    Frame();
    EXPECT_FALSE(input.GetKey("D"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
}

TEST_F(InputBridgeTest, FingersGoToTheTouchHandlerInPixels) {
    bridge.SetScreenSize(1000, 500);
    // Records the calls in order, so that the number, the phases and the positions can all be
    // checked afterwards.
    std::vector<std::tuple<int64_t, app::TouchPhase, eng::Vec2>> seen;
    bridge.SetTouchHandler([&](int64_t id, app::TouchPhase ph, eng::Vec2 p) { seen.emplace_back(id, ph, p); });
    eng::WindowEvent f;
    f.type = eng::WindowEventType::FingerDown;
    f.fingerId = 7;
    // Finger positions are fractions of the screen: 0.25 of 1000 and 0.5 of 500 both come to 250
    // pixels.
    f.x = 0.25f, f.y = 0.5f;
    bridge.Handle(f, false, false);
    f.type = eng::WindowEventType::FingerUp;
    bridge.Handle(f, false, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::get<0>(seen[0]), 7);
    EXPECT_EQ(std::get<1>(seen[0]), app::TouchPhase::Began);
    EXPECT_EQ(std::get<2>(seen[0]), (eng::Vec2{250, 250}));
    EXPECT_EQ(std::get<1>(seen[1]), app::TouchPhase::Ended);
}

// ---- Console overlay

TEST(ConsoleOverlay, RunsTheSameConsoleAndKeepsAnswers) {
    auto engine = MakeEngine();
    app::Console console(*engine, 1.0 / 60);
    app::ConsoleOverlay overlay(console);
    // The answer is returned and also kept in the scrollback, where each command adds two entries:
    // its echo with "> " in front and then the answer. Two commands thus make four entries, with
    // the answers at 1 and 3.
    app::Json a = overlay.Submit("frames 3");
    EXPECT_TRUE(a.value("ok", false));
    // The engine is new, so the count equals the frames the command ran. This shows that the
    // overlay drives the real console.
    EXPECT_EQ(engine->time().frameCount, 3);
    overlay.Submit("nonsense");
    ASSERT_EQ(overlay.scrollback().size(), 4u);
    EXPECT_EQ(overlay.scrollback()[0].text, "> frames 3");
    EXPECT_TRUE(overlay.scrollback()[1].ok);
    EXPECT_FALSE(overlay.scrollback()[3].ok);
    EXPECT_NE(overlay.scrollback()[3].text.find("unknown command"), std::string::npos);
}

// ---- The binary, offscreen

TEST(OffscreenScreenshot, DrawsSkyTerrainCreatureTreeGunAndText) {
    TempDir dir;
    const std::string full = dir / "full.png", bare = dir / "bare.png", end = dir / "end.png";
    const std::string script = dir / "shots.txt";
    {
        // The block closes the stream, so the script is completely written before the binary opens
        // it.
        std::ofstream s(script);
        // Takes the full picture, hides the creature, the tree, the text and the gun, and runs one
        // frame before taking the second. The two pictures then differ where those parts were.
        s << "screenshot " << full << "\n"
          << "set Raptor.active false\nset Tree.active false\nset Hud.active false\n"
          << "set \"Main Camera/Rifle.active\" false\n"
          << "frames 1\nscreenshot " << bare << "\n";
    }
    // The size given here must match the 320 by 240 used for the projection and the pixel boxes
    // below.
    RunResult r = RunPrimeval("--screenshot '" + end + "' --scene-file '" + kScene +
                              "' --size 320x240 --frames 5 --script '" + script + "'");
    if (NoGl(r)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The answers to the script's commands appear on standard output, and a screenshot answers
    // with its path.
    EXPECT_NE(r.out.find("\"path\""), std::string::npos) << r.out;

    Image a, b;
    ASSERT_TRUE(a.Load(full)) << full;
    ASSERT_TRUE(b.Load(bare)) << bare;
    ASSERT_TRUE(fs::exists(end));
    EXPECT_EQ(a.w, 320);
    EXPECT_EQ(a.h, 240);

    // Where each part should be, from the scene's own camera.
    auto engine = MakeEngine();
    std::string err;
    ASSERT_TRUE(engine->loader().LoadSceneFileNow(kScene, err)) << err;
    // A second engine in this process loads the same scene only to get its camera. It needs no GL,
    // because the view merely fills a frame.
    app::SceneView view(*engine, ShippedModels());
    eng::RenderFrame frame;
    view.Fill(frame);
    // Turns a world position into pixels of the pictures, and fails the test if the point is not
    // in view.
    auto at = [&](eng::Vec3 world) {
        eng::Vec2 s;
        EXPECT_TRUE(app::ProjectToScreen(frame.camera, 320, 240, world, s));
        return s;
    };
    const eng::Vec2 raptor = at({-3, 1.1f, 0});
    const eng::Vec2 tree = at({5, 4.0f, 8});
    // The boxes for raptor and tree are 16 pixels wide around a projected point, so they follow
    // the scene's camera. The others are fixed places in a 320 by 240 picture.
    const struct {
        const char* part;
        int x0, y0, x1, y1;
        bool removedInBare;
    } regions[] = {
        {"sky", 200, 2, 318, 30, false},
        {"terrain", 10, 200, 120, 236, false},
        {"raptor", int(raptor.x) - 8, int(raptor.y) - 8, int(raptor.x) + 8, int(raptor.y) + 8, true},
        {"tree", int(tree.x) - 8, int(tree.y) - 8, int(tree.x) + 8, int(tree.y) + 8, true},
        {"gun", 200, 170, 300, 238, true},
        {"text", 8, 6, 160, 40, true},
    };
    for (const auto& g : regions) {
        SCOPED_TRACE(g.part);
        // Being unlike the clear colour shows that something was drawn in the box at all, which
        // catches a missing sky or ground.
        EXPECT_GT(testsupport::ColourDistance(a.Mean(g.x0, g.y0, g.x1, g.y1), kClear), 12.0f)
            << "looks like the clear colour";
        // Sky and terrain stay in both pictures, so a difference is expected only for the parts
        // that the script hid.
        if (g.removedInBare) {
            EXPECT_GT(a.MaxDiff(b, g.x0, g.y0, g.x1, g.y1), 60.0f) << "same with the part removed";
        }
    }
    // The text is red on a blue sky.
    const Image::Rgb text = a.Mean(8, 6, 160, 40), sky = b.Mean(8, 6, 160, 40);
    // Compares red minus blue in the same box with and without the text. The sky behind it is the
    // same, so a rise must come from the letters.
    EXPECT_GT(text.r - text.b, sky.r - sky.b + 10);
}

TEST(OffscreenScreenshot, WithoutScriptWritesAfterTheFramesAtTheGivenSize) {
    TempDir dir;
    const std::string shot = dir / "shot.png";
    // Without a script the picture named on the command line is the only one, written after the
    // three frames.
    RunResult r = RunPrimeval("--screenshot '" + shot + "' --scene-file '" + kScene + "' --size 200x150 --frames 3");
    if (NoGl(r)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Image img;
    ASSERT_TRUE(img.Load(shot));
    EXPECT_EQ(img.w, 200);
    EXPECT_EQ(img.h, 150);
    // The box is the lowest third of the picture, rows 100 to 150, which ground should cover and
    // not the clear colour.
    EXPECT_GT(testsupport::ColourDistance(img.Mean(0, 100, 200, 150), kClear), 12.0f);
}

TEST(OffscreenScreenshot, BadRequestsFailWithAReason) {
    TempDir dir;
    // In these strings / binds tighter than +, so each path is joined to the folder before it is
    // added to the arguments.
    const struct {
        std::string args;
        int exitCode;
        const char* message;  // in stdout or stderr
    } rows[] = {
        {"--screenshot '" + dir / "missing/dir/x.png" + "' --scene-file '" + kScene + "' --size 64x64 --frames 1", 1,
         "cannot write"},
        {"--screenshot '" + dir / "x.png" + "' --scene-file '" + dir / "nope.json" + "' --size 64x64", 1, "error"},
        {"--screenshot '" + dir / "x.png" + "' --scene-file '" + kScene + "' --size 64x64 --script '" +
             dir / "none.txt" + "'",
         1, "cannot open script"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult r = RunPrimeval(row.args);
        // Comes before the other checks, because without a GL context the requests are never
        // reached and the exit code says nothing about them.
        if (NoGl(r)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.err;
        EXPECT_FALSE(r.signalled);
        EXPECT_EQ(r.exitCode, row.exitCode);
        // Both streams are searched, so a row need not say which one carries its message.
        EXPECT_NE((r.out + r.err).find(row.message), std::string::npos) << r.out << r.err;
    }
    // A screenshot command needs its path.
    {
        std::ofstream s(dir / "bad.txt");
        s << "screenshot\n";
    }
    RunResult r = RunPrimeval("--screenshot '" + dir / "y.png" + "' --scene-file '" + kScene +
                              "' --size 64x64 --frames 1 --script '" + dir / "bad.txt" + "'");
    // Each run is checked for a missing context on its own, as every one is a new process.
    if (NoGl(r)) GTEST_SKIP();
    EXPECT_EQ(r.exitCode, 1);
    // The usage text arrives on standard output as the command's answer, while the failed script
    // still makes the whole run exit with 1.
    EXPECT_NE(r.out.find("usage: screenshot"), std::string::npos) << r.out;
}

TEST(PlainStart, WithoutADisplaySaysSoOnceAndRunsTheDemo) {
    // Removing both variables leaves no display to find, even on a machine with a desktop, so the
    // start without a window is what gets tested.
    RunResult r = RunPrimeval("", "env -u DISPLAY -u WAYLAND_DISPLAY");
    // The demo's own outcome belongs to the demo; here it must start, and
    // anything wrong must come back as an error, never a crash.
    EXPECT_FALSE(r.signalled) << r.err;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err;
    int lines = 0;
    std::istringstream err(r.err);
    // Counts the error lines that mention a display. Exactly one means that the message is neither
    // missing nor repeated.
    for (std::string line; std::getline(err, line);) lines += line.find("display") != std::string::npos;
    EXPECT_EQ(lines, 1) << r.err;
    // Starting without arguments is a valid use, so the usage text must not appear.
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
}

TEST(OffscreenScreenshot, AShotChangesTheGunAndTheFlashButNotTheSky) {
    // The level as a player meets it: the rifle in hand, fired once between two
    // pictures. The flash's place comes from the widget list of the same frame.
    TempDir dir;
    const std::string before = dir / "before.png", after = dir / "after.png", end = dir / "end.png";
    const std::string script = dir / "shot.txt";
    {
        std::ofstream s(script);
        // One frame runs between the shot and the second picture, so the flash is shown. The
        // widget list is asked for with no further frame before the picture, so its rectangles
        // belong to what the picture shows.
        s << "load Tropical\nset Player.position [0, 1, 0]\nframes 5\n"
          << "screenshot " << before << "\n"
          << "call Player/CameraPivot/MainCamera/Weapons/Rifle:Weapon.Fire\nframes 1\nwidgets\n"
          << "screenshot " << after << "\n";
    }
    constexpr int kW = 640, kH = 360;
    RunResult r = RunPrimeval("--screenshot '" + end + "' --size " + std::to_string(kW) + "x" + std::to_string(kH) +
                              " --frames 1 --script '" + script + "'");
    if (NoGl(r)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    Image a, b;
    ASSERT_TRUE(a.Load(before)) << before;
    ASSERT_TRUE(b.Load(after)) << after;
    ASSERT_EQ(a.w, kW);
    ASSERT_EQ(b.h, kH);

    // The flash picture's rectangle on screen, as drawn after the shot.
    std::array<float, 4> flash{};
    // Kept apart from the rectangle, so that a flash that was never listed fails with a clear
    // message instead of as an empty box at 0, 0.
    bool found = false;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        // With exceptions turned off, a line that is not JSON becomes a discarded value. That is
        // not an object, so the next line skips it along with the answers to other commands.
        const eng::Json answer = eng::Json::parse(line, nullptr, false);
        if (!answer.is_object() || !answer.contains("widgets")) continue;
        for (const eng::Json& w : answer["widgets"])
            if (w.value("path", "").find("MuzzleFlash") != std::string::npos) {
                // The four numbers are left, top, width and height, which are turned into two
                // corners below for the pixel boxes.
                for (size_t i = 0; i < 4; ++i) flash[i] = w["rect"][i].get<float>();
                found = true;
            }
    }
    ASSERT_TRUE(found) << "no muzzle flash shown after the shot:\n" << r.out;
    const int fx = static_cast<int>(flash[0]), fy = static_cast<int>(flash[1]);
    const int fx1 = static_cast<int>(flash[0] + flash[2]), fy1 = static_cast<int>(flash[1] + flash[3]);
    // The flash sits at the muzzle: right of centre and below the horizon, on screen.
    EXPECT_GT(fx1, kW / 2);
    EXPECT_GT(fy1, kH / 2);
    EXPECT_LT(fx, kW);
    EXPECT_LT(fy, kH);

    // The flash is a bright warm spot where there was none.
    const Image::Rgb flashBefore = a.Mean(fx, fy, fx1, fy1), flashAfter = b.Mean(fx, fy, fx1, fy1);
    // The sum of the three channel means has to rise by more than 40, averaged over the whole
    // rectangle, so a few bright pixels in a large box are not enough.
    EXPECT_GT(flashAfter.r + flashAfter.g + flashAfter.b, flashBefore.r + flashBefore.g + flashBefore.b + 40)
        << "the flash region did not brighten";
    // At least one pixel must also change strongly, by more than 200 of the 765 possible, which a
    // slight brightening would not reach.
    EXPECT_GT(b.MaxDiff(a, fx, fy, fx1, fy1), 200.0f);
    // The gun in the lower right kicks back and up.
    const int gx0 = kW * 56 / 100, gy0 = kH * 65 / 100, gx1 = kW * 86 / 100, gy1 = kH;
    // At 640 by 360 the box runs from 358, 234 to 550, 360. Only some pixels change when the gun
    // moves, so the largest difference is used and not the mean.
    EXPECT_GT(b.MaxDiff(a, gx0, gy0, gx1, gy1), 120.0f) << "the gun did not move";
    // Far from both, the sky looks the same: a shot is not a flash of the whole screen.
    const int sx0 = kW * 16 / 100, sy0 = kH * 15 / 100, sx1 = kW * 29 / 100, sy1 = kH * 26 / 100;
    // The box runs from 102, 54 to 185, 93. Means are compared here, so small changes in single
    // pixels do not count but a tint over the whole screen would.
    EXPECT_LT(testsupport::ColourDistance(a.Mean(sx0, sy0, sx1, sy1), b.Mean(sx0, sy0, sx1, sy1)), 12.0f)
        << "the sky changed";
}
