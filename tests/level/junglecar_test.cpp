// The "JungleCar" level on the real assets: its wiring, and the headless
// drive script (get in, run over a deer, get out) played through the console.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/packages/touch/touch_controls.h"
#include "platform/services/ui/ui_service.h"

using namespace leveltest;
using app::Json;

namespace {

class JungleCarTest : public LevelTest {
protected:
    void SetUp() override {
        Boot(app::DefaultAssetsRoot());
        Run("load JungleCar");
    }
    // A finger down and up on a button of the touch controls on `controlsObject`.
    void Tap(const std::string& controlsObject, const std::string& button) {
        eng::GameObject* o = engine->objects().FindByPath(controlsObject);
        ASSERT_NE(o, nullptr) << controlsObject;
        auto* controls = o->GetComponent<touch::TouchControls>();
        ASSERT_NE(controls, nullptr) << controlsObject;
        eng::Vec2 centre{-1, -1};
        for (const auto& b : controls->buttons) {
            eng::ScreenRect r;
            if (b.name == button && engine->service<eng::UiService>()->ScreenRectOf(*b.object, r))
                centre = {r.x + r.w / 2, r.y + r.h / 2};
        }
        ASSERT_GE(centre.x, 0) << "no button " << button;
        ASSERT_TRUE(controls->OnTouch(5, touch::TouchPhase::Began, centre.x, centre.y));
        Run("frames 1");
        controls->OnTouch(5, touch::TouchPhase::Ended, centre.x, centre.y);
        Run("frames 2");
    }
    eng::Vec3 At(const std::string& obj) {
        Json p = Value(obj + ".position");
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
};

// The answers of the script's `get`, `pref get` and `find` lines, grouped
// under the text of the `echo` line before them.
using Sections = std::map<std::string, std::vector<Json>>;

Sections RunScript(app::Console& console, const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    Sections sections;
    std::string line, section = "start";
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Json answer = console.Execute(line);
        EXPECT_TRUE(answer.value("ok", false)) << line << " -> " << answer.dump();
        if (line.rfind("echo ", 0) == 0) section = line.substr(5);
        else if (line.rfind("get ", 0) == 0 || line.rfind("pref get ", 0) == 0)
            sections[section].push_back(answer["value"]);
        else if (line.rfind("find ", 0) == 0) sections[section].push_back(answer["objects"]);
    }
    return sections;
}

}  // namespace

TEST_F(JungleCarTest, HasTheLevelTheCarAndThePlayModeWiredToIt) {
    EXPECT_EQ(Run("find tag Waypoint")["objects"].size(), 20u);
    EXPECT_EQ(Run("find tag DeerWaypoint")["objects"].size(), 10u);
    EXPECT_GE(Run("find tag Deer")["objects"].size(), 3u);
    EXPECT_GE(Value("WaveSpawner:WaveSpawner.waves").size(), 3u);
    Json players = Value("PlayMode:PlayManager.players");
    ASSERT_EQ(players.size(), 4u);
    EXPECT_EQ(players[2], Value("PlayMode:VehicleDoor.player")) << "slot 2 is the body kept with the car";
    EXPECT_EQ(Value("PlayMode:PlayManager.j"), false);
    bool killsDeer = false;
    const Json jeep = Run("inspect Jeep");
    for (const Json& c : jeep["object"]["components"]) killsDeer |= c["kind"] == "GameOverVehicle";
    EXPECT_TRUE(killsDeer);
    Run("frames 2");
    // On foot: the rig and its controls shown, the car, its camera and pedals hidden.
    EXPECT_TRUE(Value("Player.active").get<bool>());
    EXPECT_TRUE(Value("Canvas/GamePlayPanel/TouchControls.active").get<bool>());
    for (const char* hidden : {"Jeep", "VehicleCamera", "Canvas/GamePlayPanel/VehicleControls"})
        EXPECT_FALSE(Value(std::string(hidden) + ".active").get<bool>()) << hidden;
    // The hidden car waits where the player stands.
    const eng::Vec3 player = At("Player"), car = At("Jeep");
    EXPECT_LT(eng::Length(player - car), 1e-3f);
}

// A touch player gets in with the on-foot "DRIVE" button and out with the
// car's "OUT"; each set of controls shows only in its own mode.
TEST_F(JungleCarTest, TheDriveAndOutButtonsSwitchTheMode) {
    Run("frames 2");
    Tap("Canvas/GamePlayPanel/GetIn", "GetIn");
    EXPECT_TRUE(Value("PlayMode:PlayManager.j").get<bool>());
    EXPECT_TRUE(Value("Jeep.active").get<bool>());
    EXPECT_FALSE(Value("Canvas/GamePlayPanel/GetIn.active").get<bool>());
    EXPECT_TRUE(Value("Canvas/GamePlayPanel/VehicleControls.active").get<bool>());
    Tap("Canvas/GamePlayPanel/VehicleControls", "GetOut");
    EXPECT_FALSE(Value("PlayMode:PlayManager.j").get<bool>());
    EXPECT_TRUE(Value("Canvas/GamePlayPanel/GetIn.active").get<bool>());
    EXPECT_FALSE(Value("Canvas/GamePlayPanel/VehicleControls.active").get<bool>());
}

TEST_F(JungleCarTest, DriveScriptRunsOverADeerThatPaysOnceAndGetsOutWhereTheCarStands) {
    Sections s = RunScript(*console, std::string(PRIMEVAL_TEST_DATA) + "/level/scripts/junglecar_drive.txt");
    ASSERT_EQ(s["on foot"].size(), 1u);
    EXPECT_EQ(s["on foot"][0], false);

    ASSERT_EQ(s["in the car"].size(), 3u);
    EXPECT_EQ(s["in the car"][0], true) << "the use key beside the jeep gets in";
    EXPECT_EQ(s["in the car"][1], false);
    EXPECT_EQ(s["in the car"][2], true);

    ASSERT_EQ(s["after the hit"].size(), 3u);
    EXPECT_EQ(s["after the hit"][0], 4) << "the car's touch";
    EXPECT_EQ(s["after the hit"][1], 500);
    EXPECT_EQ(s["after the hit"][2], 1);

    ASSERT_EQ(s["reward paid once"].size(), 3u);
    EXPECT_TRUE(s["reward paid once"][0].empty()) << "removed 4.4 s after it died";
    EXPECT_EQ(s["reward paid once"][1], 500);
    EXPECT_EQ(s["reward paid once"][2], 1);

    ASSERT_EQ(s["stopped"].size(), 1u);
    EXPECT_LT(std::abs(s["stopped"][0].get<double>()), 0.3);

    ASSERT_EQ(s["out of the car"].size(), 5u);
    EXPECT_EQ(s["out of the car"][0], false);
    EXPECT_EQ(s["out of the car"][1], true);
    EXPECT_EQ(s["out of the car"][2], false);
    const Json& car = s["out of the car"][3];
    const Json& body = s["out of the car"][4];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(car[i].get<double>(), body[i].get<double>(), 0.05) << i;
    EXPECT_GT(car[0].get<double>(), 15) << "the car moved down the track before the player got out";
}

TEST_F(JungleCarTest, GettingOutFacesTheWayTheCarPoints) {
    Run("call PlayMode:PlayManager.FPSOn true");
    Run("frames 2");
    Run("input axis Vertical 1");
    Run("input axis Horizontal -1");
    Run("seconds 3");
    Run("input axis Vertical 0");
    Run("input axis Horizontal 0");
    Run("input key Space down");
    Run("seconds 2");
    const double carYaw = Value("Jeep.rotation")[1].get<double>();
    Run("call PlayMode:VehicleDoor.Use");
    Run("frames 3");
    EXPECT_FALSE(Value("PlayMode:PlayManager.j").get<bool>());
    // The rig's look takes up the heading the body was given in the car.
    const double playerYaw = Value("Player.rotation")[1].get<double>();
    EXPECT_NEAR(std::remainder(playerYaw - carYaw, 360.0), 0, 1.0);
    EXPECT_GT(std::abs(std::remainder(carYaw - 90, 360.0)), 20) << "the car turned on the way";
}

// A lap of the loop, steered toward the boards ahead as a player would: the
// jeep keeps to the track, stays on its wheels and comes round to the start.
TEST_F(JungleCarTest, ALapOfTheTrackStaysUprightOnTheTrack) {
    std::vector<eng::Vec3> boards;
    for (int i = 1; i <= 28; ++i) boards.push_back(At("TrackLoop/Track" + std::to_string(i)));
    Run("call PlayMode:PlayManager.FPSOn true");
    Run("frames 2");
    Run("input axis Vertical 0.8");
    size_t next = 1;
    int lapped = 0;
    float worstTilt = 0, worstOffTrack = 0;
    for (int step = 0; step < 600 && lapped < 28; ++step) {
        const eng::Vec3 car = At("Jeep");
        const Json rot = Value("Jeep.rotation");
        const float yaw = rot[1].get<float>();
        worstTilt = std::max({worstTilt, std::abs(std::remainder(rot[0].get<float>(), 360.0f)),
                              std::abs(std::remainder(rot[2].get<float>(), 360.0f))});
        float nearest = 1e9f;
        for (const eng::Vec3& b : boards)
            nearest = std::min(nearest, eng::Length(eng::Vec3{b.x - car.x, 0, b.z - car.z}));
        worstOffTrack = std::max(worstOffTrack, nearest);
        const eng::Vec3 to = boards[next] - car;
        if (std::hypot(to.x, to.z) < 8) {
            next = (next + 1) % boards.size();
            ++lapped;
        }
        const eng::Vec3 aim = boards[(next + 1) % boards.size()] - car;
        const float wanted = std::atan2(aim.x, aim.z) * 180 / eng::kPi;
        const float turn = std::clamp(std::remainder(wanted - yaw, 360.0f) / 20.0f, -1.0f, 1.0f);
        Run("input axis Horizontal " + std::to_string(turn));
        Run("seconds 0.1");
    }
    EXPECT_EQ(lapped, 28) << "stopped short after board " << next;
    EXPECT_LT(worstTilt, 20) << "degrees of pitch or roll";
    // Board centres are 12 units apart along the loop: 7.5 from the nearest
    // keeps the car within 4.5 of the centre line, on the 7-unit-wide boards
    // give or take a wheel.
    EXPECT_LT(worstOffTrack, 7.5f);
    EXPECT_LE(Value("Jeep:VehicleController.speed").get<float>(), 20.05f) << "the speed limit holds";
    EXPECT_GE(Value("Jeep:VehicleController.wheelsOnGround").get<int>(), 3);
}

// The car's second view: V or the "VIEW" button hands the main camera to the
// follow camera, which swings round behind the driven jeep and looks at it;
// V again gives the view back to the chase camera. The choice holds over
// getting out and in, and on foot the player's camera is the only one.
TEST_F(JungleCarTest, TheViewSwitchTradesTheChaseCameraForTheFollowCameraAndBack) {
    const auto mainCamera = [&]() -> std::string {
        eng::GameObject* c = engine->objects().FindWithTag("MainCamera");
        return c ? c->name() : "";
    };
    Run("frames 2");
    EXPECT_EQ(mainCamera(), "MainCamera") << "on foot: the rig's camera";
    EXPECT_EQ(engine->objects().CountWithTag("MainCamera"), 1u);
    // Placed straight behind its target along +Z, so it settles behind the car.
    const Json offset = Value("FollowCam:FollowCamera.offset");
    EXPECT_NEAR(offset[0].get<double>(), 0, 1e-3);
    EXPECT_GT(offset[2].get<double>(), 5);

    Run("call PlayMode:PlayManager.FPSOn true");
    Run("frames 2");
    EXPECT_EQ(mainCamera(), "VehicleCamera");
    // Drive off and into the bend, then switch with the touch button.
    Run("input axis Vertical 1");
    Run("seconds 2");
    Run("input axis Horizontal -0.35");
    Run("seconds 1.5");
    Tap("Canvas/GamePlayPanel/VehicleControls", "View");
    EXPECT_TRUE(Value("VehicleCamera:ChaseCameraSwitch.following").get<bool>());
    EXPECT_EQ(mainCamera(), "FollowCam");
    EXPECT_EQ(engine->objects().CountWithTag("MainCamera"), 1u);
    Run("input axis Horizontal 0");
    Run("seconds 5");

    const eng::Transform& cam = engine->objects().Find("FollowCam")->transform();
    const eng::Transform& car = engine->objects().Find("Jeep")->transform();
    const eng::Vec3 aimedAt = engine->objects().FindByPath("Jeep/FollowPoint")->transform().position();
    eng::Vec3 back = cam.position() - car.position();
    back.y = 0;
    eng::Vec3 carForward = car.forward();
    carForward.y = 0;
    EXPECT_GT(eng::Dot(eng::Normalize(back), -eng::Normalize(carForward)), 0.97f) << "behind the car";
    EXPECT_LT(eng::AngleBetween(cam.forward(), aimedAt - cam.position()), 1.0f) << "looking at it";
    EXPECT_GT(Value("Jeep:VehicleController.speed").get<float>(), 5) << "still driving";

    // Out and in again: on foot only the rig's camera, back in the follow view.
    Run("call PlayMode:VehicleDoor.Use");
    Run("frames 2");
    EXPECT_EQ(mainCamera(), "MainCamera");
    EXPECT_EQ(engine->objects().CountWithTag("MainCamera"), 1u);
    Run("call PlayMode:VehicleDoor.Use");
    Run("frames 2");
    EXPECT_EQ(mainCamera(), "FollowCam");

    // The key switches back.
    Run("input key V down");
    Run("frames 1");
    Run("input key V up");
    Run("frames 1");
    EXPECT_FALSE(Value("VehicleCamera:ChaseCameraSwitch.following").get<bool>());
    EXPECT_EQ(mainCamera(), "VehicleCamera");
    EXPECT_EQ(engine->objects().CountWithTag("MainCamera"), 1u);
}

namespace {

bool Overlap(const eng::ScreenRect& a, const eng::ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// In the car the radar used to lie over the "<" steer button, and the
// crosshair's ticks stayed over the jeep. At the common screen sizes every
// car control and the radar are on the screen and apart, and the HUD's
// corners (health, coins, pause) stay on a 4:3 screen too.
TEST_F(JungleCarTest, InTheCarTheRadarAndTheControlsLieApartOnScreenAndTheCrosshairIsGone) {
    const std::string panel = "Canvas/GamePlayPanel/";
    Run("frames 2");
    EXPECT_TRUE(Active(panel + "CrosshairTicks"));
    Run("call PlayMode:PlayManager.FPSOn true");
    Run("frames 2");
    EXPECT_FALSE(Active(panel + "Crosshair"));
    EXPECT_FALSE(Active(panel + "CrosshairTicks"));

    auto* ui = engine->service<eng::UiService>();
    const std::vector<std::string> apart = {"Radar",
                                            "VehicleControls/SteerLeft",
                                            "VehicleControls/SteerRight",
                                            "VehicleControls/Accelerate",
                                            "VehicleControls/Brake",
                                            "VehicleControls/HandBrake",
                                            "VehicleControls/GetOut",
                                            "VehicleControls/View",
                                            "PauseButton"};
    const std::vector<std::string> onScreen = {"HealthBar", "KillCounter", "CoinText"};
    for (const auto& size : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
        // Plain copies: clang 14 cannot capture structured bindings in a lambda.
        const int w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ui->SetScreenSize(w, h);
        Run("frames 1");
        auto rectOf = [&](const std::string& name, eng::ScreenRect& r) {
            const eng::GameObject* o = engine->objects().FindByPath(panel + name);
            return o && ui->ScreenRectOf(*o, r);
        };
        auto inside = [&](const eng::ScreenRect& r) {
            return r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= w + 0.5f && r.y + r.h <= h + 0.5f;
        };
        std::vector<eng::ScreenRect> rects(apart.size());
        for (size_t i = 0; i < apart.size(); ++i) ASSERT_TRUE(rectOf(apart[i], rects[i])) << apart[i];
        for (size_t i = 0; i < apart.size(); ++i) {
            EXPECT_TRUE(inside(rects[i])) << apart[i];
            for (size_t j = i + 1; j < apart.size(); ++j)
                EXPECT_FALSE(Overlap(rects[i], rects[j])) << apart[i] << " and " << apart[j];
        }
        for (const std::string& name : onScreen) {
            eng::ScreenRect r;
            ASSERT_TRUE(rectOf(name, r)) << name;
            EXPECT_TRUE(inside(r)) << name;
        }
    }
    Run("call PlayMode:PlayManager.FPSOn false");
    Run("frames 2");
    EXPECT_TRUE(Active(panel + "CrosshairTicks"));
}
