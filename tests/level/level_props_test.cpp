// The small level components: the play mode between on foot and the car,
// the level-lock signs, the grenade count and the self-removing effect.
#include "level_fixture.h"

#include <optional>

#include "level/destrydino.h"
#include "level/env_locking.h"
#include "level/grenade_text.h"
#include "level/play_manager.h"
#include "platform/packages/shooter/grenade_weapon.h"
#include "platform/services/ui/text.h"

using namespace leveltest;

namespace {

// The tolerance only absorbs rounding: a pose that is copied passes, one that is eased towards its
// goal or lags a frame behind would not.
bool Near(eng::Vec3 a, eng::Vec3 b) { return eng::Length(a - b) < 1e-4f; }
// Compares the angle between the two rotations rather than their components, which leaves room for
// the rounding of the Euler conversions.
bool SameFacing(eng::Quat a, eng::Quat b) { return eng::AngleBetween(a, b) < 0.1f; }

// Seven bare objects stand in for the two sides of the switch, and one PlayManager drives them. A
// test changes a pose, a mode or an active flag, runs a frame and then looks at the objects,
// because the component does its work during the frame.
class PlayManagerTest : public LevelTest {
protected:
    eng::GameObject* crosshair = nullptr;
    eng::GameObject* gun = nullptr;
    eng::GameObject* body = nullptr;
    eng::GameObject* car = nullptr;
    eng::GameObject* carCam = nullptr;
    eng::GameObject* carControls = nullptr;
    eng::GameObject* footControls = nullptr;
    level::PlayManager* mode = nullptr;

    void SetUp() override {
        LevelTest::SetUp();
        LoadFixture();
        crosshair = &engine->objects().Create("Crosshair");
        gun = &engine->objects().Create("Gun");
        body = &engine->objects().Create("Body");
        car = &engine->objects().Create("Car");
        carCam = &engine->objects().Create("CarCam");
        carControls = &engine->objects().Create("CarControls");
        footControls = &engine->objects().Create("FootControls");
        mode = &engine->objects().Create("PlayMode").AddComponent<level::PlayManager>();
        // The order matters: the body has to be in slot 2, the slot whose object trades places
        // with the vehicle. The other two are only shown and hidden.
        mode->players = {crosshair, gun, body};
        mode->vehicle = car;
        mode->vehicleCam = carCam;
        mode->vehicleCanvess = carControls;
        mode->FPSCanves = footControls;
        // One frame lets the component impose its starting state. The first test expects the
        // on-foot state right after it, without having called any mode method.
        Frames(1);
    }

    // All seven objects are checked, so a switch that forgets one of them fails with that object's
    // name.
    void ExpectOnFoot() {
        for (auto* o : {crosshair, gun, body, footControls}) EXPECT_TRUE(o->activeSelf()) << o->name();
        for (auto* o : {car, carCam, carControls}) EXPECT_FALSE(o->activeSelf()) << o->name();
    }
    void ExpectDriving() {
        for (auto* o : {crosshair, gun, body, footControls}) EXPECT_FALSE(o->activeSelf()) << o->name();
        for (auto* o : {car, carCam, carControls}) EXPECT_TRUE(o->activeSelf()) << o->name();
    }
};

TEST_F(PlayManagerTest, SwitchesToTheCarAndBackWhereTheCarStands) {
    ExpectOnFoot();
    // On foot the hidden car follows the body every frame.
    body->transform().SetPosition({5, 1, 3});
    body->transform().SetRotation(eng::Quat::Euler(0, 30, 0));
    Frames(1);
    EXPECT_TRUE(Near(car->transform().position(), {5, 1, 3}));
    EXPECT_TRUE(SameFacing(car->transform().rotation(), eng::Quat::Euler(0, 30, 0)));

    // Despite its name, FPSOn(true) selects the car and hides the on-foot group; false goes back
    // on foot.
    Run("call PlayMode:PlayManager.FPSOn true");
    Frames(1);
    ExpectDriving();
    // Driving, the hidden body rides with the car.
    car->transform().SetPosition({40, 2, -12});
    // Pitch and roll are set as well as yaw, so the facing check after the switch back shows that
    // the whole rotation is handed over and not just the heading.
    car->transform().SetRotation(eng::Quat::Euler(3, 135, -2));
    Frames(1);
    EXPECT_TRUE(Near(body->transform().position(), {40, 2, -12}));

    Run("call PlayMode:PlayManager.FPSOn false");
    Frames(1);
    ExpectOnFoot();
    // The player gets out where the car was left, not at {5, 1, 3} where the drive began.
    EXPECT_TRUE(Near(body->transform().position(), {40, 2, -12}));
    EXPECT_TRUE(SameFacing(body->transform().rotation(), eng::Quat::Euler(3, 135, -2)));
    // ...and the car, hidden again, stays with the body from then on.
    for (eng::Vec3 p : {eng::Vec3{41, 2, -12}, eng::Vec3{45, 2, -10}}) {
        // Two different places in a row show that the car keeps following and was not just moved
        // once at the switch.
        body->transform().SetPosition(p);
        Frames(1);
        EXPECT_TRUE(Near(car->transform().position(), p));
    }
    // VehicleOn changes nothing.
    Run("call PlayMode:PlayManager.VehicleOn");
    Frames(1);
    ExpectOnFoot();
}

TEST_F(PlayManagerTest, PutsBackWhatOthersShowOrHideOnTheNextFrame) {
    // One object from the car's side and two from the on-foot side are put in the wrong state,
    // with no mode call afterwards. They come right only if the component sets the flags again in
    // later frames, not just when the mode changes.
    car->SetActive(true);
    footControls->SetActive(false);
    gun->SetActive(false);
    Frames(1);
    ExpectOnFoot();
    mode->FPSOn(true);
    Frames(1);
    // The same disturbance while driving: one object that should show is hidden and one that
    // should be hidden is shown.
    carCam->SetActive(false);
    body->SetActive(true);
    Frames(1);
    ExpectDriving();
}

TEST_F(PlayManagerTest, WithoutASlotTwoItStillSwitchesAndSaysWhatIsMissing) {
    // Leaves out the body, so index 2 does not exist and there is no object to keep with the
    // vehicle.
    mode->players = {crosshair, gun};
    const eng::Vec3 carAt = car->transform().position();
    // Moves the body away from the car, so that following it by mistake would show up as a changed
    // car position.
    body->transform().SetPosition({9, 0, 9});
    mode->FPSOn(true);
    // Three frames, yet one message is expected below: the report must not repeat with every
    // frame.
    Frames(3);
    EXPECT_FALSE(crosshair->activeSelf());
    EXPECT_TRUE(car->activeSelf());
    EXPECT_TRUE(Near(car->transform().position(), carAt));
    EXPECT_EQ(LogCount("PlayManager on 'PlayMode': players needs at least 3 objects (slot 2 is kept with the vehicle)"),
              1u);
}

TEST_F(LevelTest, EnvLockingShowsUnlockedOnlyForExactlyOne) {
    struct Case {
        const char* name;
        // An optional keeps an absent key apart from a stored 0. Both must read as locked.
        std::optional<int> value;  // none: the key is absent
        bool unlocked;
    };
    const Case cases[] = {{"absent", std::nullopt, false},
                          {"zero", 0, false},
                          {"one", 1, true},
                          {"two", 2, false},
                          {"minus one", -1, false}};
    LoadFixture();
    auto& signs = engine->objects().Create("Signs").AddComponent<level::EnvLocking>();
    eng::GameObject* locked1 = &engine->objects().Create("JungleLocked");
    eng::GameObject* unlocked1 = &engine->objects().Create("JungleUnlocked");
    eng::GameObject* locked2 = &engine->objects().Create("MountLocked");
    eng::GameObject* unlocked2 = &engine->objects().Create("MountUnlocked");
    signs.JungleLocked = locked1;
    signs.JungleUnlocked = unlocked1;
    signs.MountLocked = locked2;
    signs.MountUnlocked = unlocked2;
    signs.setStringValue1 = "JungleOpen";
    signs.setStringValue2 = "MountOpen";
    // All 25 pairs are tried, so a sign that reads the other sign's key is caught, for example at
    // "one / zero".
    for (const Case& first : cases)
        for (const Case& second : cases) {
            SCOPED_TRACE(std::string(first.name) + " / " + second.name);
            for (auto [key, c] : {std::pair{"JungleOpen", &first}, std::pair{"MountOpen", &second}}) {
                // Preferences outlast a pass, so an absent key has to be deleted. The pass "absent
                // / minus one" leaves MountOpen at -1, and the next one, "zero / absent", needs it
                // gone.
                if (c->value) engine->prefs().SetInt(key, *c->value);
                else engine->prefs().DeleteKey(key);
            }
            // Something else shows both signs; the next frame puts them right.
            for (auto* o : {locked1, unlocked1, locked2, unlocked2}) o->SetActive(true);
            Frames(1);
            EXPECT_EQ(locked1->activeSelf(), !first.unlocked);
            EXPECT_EQ(unlocked1->activeSelf(), first.unlocked);
            EXPECT_EQ(locked2->activeSelf(), !second.unlocked);
            EXPECT_EQ(unlocked2->activeSelf(), second.unlocked);
        }
}

TEST_F(LevelTest, EnvLockingWithAnEmptyKeyShowsLockedAndSaysSoOnce) {
    LoadFixture();
    engine->prefs().SetInt("", 1);
    auto& signs = engine->objects().Create("Signs").AddComponent<level::EnvLocking>();
    eng::GameObject* locked = &engine->objects().Create("Locked");
    eng::GameObject* unlocked = &engine->objects().Create("Unlocked");
    signs.JungleLocked = locked;
    signs.JungleUnlocked = unlocked;
    // Only the second key is given. One missing name is enough for the message, and the Mount
    // signs are left unset as well.
    signs.setStringValue2 = "MountOpen";
    // More than one frame, so that a message logged in each of them would be counted three times.
    Frames(3);
    EXPECT_TRUE(locked->activeSelf());
    EXPECT_FALSE(unlocked->activeSelf());
    EXPECT_EQ(LogCount("EnvLocking on 'Signs': setStringValue1 and setStringValue2 must name preference keys"), 1u);
}

TEST_F(LevelTest, GrenadeTextFollowsTheCountAfterAThrow) {
    LoadFixture();
    auto& grenades = engine->objects().Create("Grenades").AddComponent<shooter::GrenadeWeapon>();
    grenades.ammo = 3;
    eng::GameObject& label = engine->objects().Create("GrenadeLabel");
    auto& text = label.AddComponent<eng::Text>();
    auto& shows = label.AddComponent<level::GrenadeText>();
    // The field names read crosswise: grenade takes the text to write to, and grenadeText takes
    // the weapon whose ammo is shown.
    shows.grenade = &text;
    shows.grenadeText = &grenades;
    Frames(1);
    EXPECT_EQ(text.text, "3");
    // Stops here if the throw was refused, since the count of 2 expected next depends on it.
    ASSERT_EQ(Run("call Grenades:GrenadeWeapon.Throw")["result"], true);
    Frames(1);
    EXPECT_EQ(text.text, "2");
    grenades.ammo = 0;  // and a count set from outside
    Frames(1);
    EXPECT_EQ(text.text, "0");
}

TEST_F(LevelTest, DestrydinoRemovesItsObjectSixSecondsAfterItsFirstFrame) {
    LoadFixture();
    Frames(1);
    eng::GameObject& fx = engine->objects().Create("Sparks");
    fx.AddComponent<level::destrydino>();
    // The reference fx must not be used once the object is removed. The ObjectRef can still be
    // asked, and turns false then.
    const eng::ObjectRef ref(&fx);
    Frames(1);  // its first frame
    const double firstFrame = engine->time().time;
    // It asks again every frame; the first request stands.
    while (engine->time().time < firstFrame + 5.95) {
        // Stops at 5.95 s or at most one frame later, so the extra 0.1 s below ends past the six
        // seconds.
        Frames(1);
        ASSERT_TRUE(ref) << "removed early at " << engine->time().time - firstFrame;
    }
    Run("seconds 0.1");
    // If each frame's request restarted the wait, the object would still be here.
    EXPECT_FALSE(ref);
}

}  // namespace
