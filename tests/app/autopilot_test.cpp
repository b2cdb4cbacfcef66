// The autopilot plays through the player's own controls: what it does with
// the weapons it carries, and what its sight ray takes for a clear view.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include "platform/services/physics/physics_service.h"
#include "support/game_fixture.h"

namespace {

const std::string kWeapons = "Player/CameraPivot/MainCamera/Weapons";

class AutopilotTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        Boot(PRIMEVAL_ASSETS, 5);
        Run("load Tropical");
    }
    void Ammo(const std::string& weapon, int magazine, int reserve) {
        Run("set " + kWeapons + "/" + weapon + ":Weapon.ammoInMagazine " + std::to_string(magazine));
        Run("set " + kWeapons + "/" + weapon + ":Weapon.reserveAmmo " + std::to_string(reserve));
    }
    int InHand() { return Value(kWeapons + ":WeaponsManager.currentWeaponIndex").get<int>(); }
    void Drive(app::Autopilot& pilot, int frames) {
        for (int f = 0; f < frames; ++f) {
            pilot.Drive();
            engine->Step(kFrameDt);
        }
    }
};

constexpr int kPistol = 1, kRifle = 3;  // entries of the rig's weapon order

// Seed 5's long soak stalled with the rifle in hand empty and the pistol still
// loaded: the refill for "every gun dry" never came, and the autopilot kept
// pulling an empty trigger. It now changes guns through the keys a player
// presses, the number key or, with those turned off, the next-weapon key.
TEST_F(AutopilotTest, TakesUpACarriedGunWithRoundsWhenTheOneInHandHasNone) {
    const struct {
        const char* what;
        int rifleMagazine, rifleReserve, pistolMagazine, pistolReserve;
        bool numberKeys;
        const char* nextKey;
        int inHand;  // after a second of driving
    } cases[] = {
        {"rifle dry, pistol loaded", 0, 0, 12, 48, true, "N", kPistol},
        {"rifle dry, pistol has only its reserve", 0, 0, 0, 10, true, "N", kPistol},
        {"number keys off: the next-weapon key, rebound", 0, 0, 12, 48, false, "K", kPistol},
        {"rifle's magazine empty, reserve left: reload, keep it", 0, 30, 12, 48, true, "N", kRifle},
        {"every gun dry: nothing better to take up", 0, 0, 0, 0, true, "N", kRifle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Run("load Tropical");
        ASSERT_EQ(InHand(), kRifle);
        Ammo("Rifle", c.rifleMagazine, c.rifleReserve);
        Ammo("Pistol", c.pistolMagazine, c.pistolReserve);
        Run(std::string("set Player:FpsInput.numberKeysSelectWeapon ") + (c.numberKeys ? "true" : "false"));
        Run(std::string("set Player:FpsInput.nextWeaponKey \"") + c.nextKey + "\"");
        app::Autopilot pilot(*engine);
        Drive(pilot, 60);
        EXPECT_EQ(InHand(), c.inHand);
        if (c.inHand == kRifle && c.rifleReserve > 0) {
            // It reloaded instead (a second is not enough to finish, or is).
            EXPECT_TRUE(Value(kWeapons + "/Rifle:Weapon.reloading").get<bool>() ||
                        Value(kWeapons + "/Rifle:Weapon.ammoInMagazine").get<int>() > 0);
        }
    }
}

// A target far off in plain view. From where the camera settles, the straight
// line to it leaves through the rig's own lean sphere, which is not in the way
// of the player's view: the autopilot takes the target up and shoots, rather
// than walking toward it as if it were hidden.
TEST_F(AutopilotTest, ItsSightRayLooksPastThePlayersOwnColliders) {
    std::string err;
    ASSERT_TRUE(
        engine->loader().LoadSceneFileNow(std::string(PRIMEVAL_TEST_DATA) + "/app/scenes/SightField.json", err))
        << err;
    Frames(60);  // the rig settles on the ground
    eng::GameObject* player = engine->objects().FindWithTag("Player");
    eng::GameObject* camera = engine->objects().FindWithTag("MainCamera");
    ASSERT_TRUE(player && camera);
    {
        const eng::Vec3 eye = camera->transform().position();
        const auto hit = eng::Physics::Raycast(*engine, eye, eng::Normalize(eng::Vec3{0, 2, 80} - eye), 100);
        ASSERT_TRUE(hit && hit->object && hit->object->transform().IsChildOf(player->transform()))
            << "the rig is not across the line of sight: the fixture shows nothing";
    }
    app::SkillProfile reach;  // exact and instant, and fires at the target's distance
    reach.fireRange = 150;
    reach.stopRange = 100;
    app::Autopilot pilot(*engine, reach);
    Drive(pilot, 60);
    EXPECT_GT(pilot.shots(), 0);
}

}  // namespace
