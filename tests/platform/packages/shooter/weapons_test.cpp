// Guns, melee, reloading and grenades of the rig, fired through the engine's
// input at targets that stand in for creature templates.
#include "rig_fixture.h"

#include "platform/engine/camera.h"

namespace shootertest {
namespace {

// Neither lookup is checked, so the name must belong to a loaded object that carries a HitCounter.
HitCounter& CounterOf(eng::Engine& e, const char* name) { return *e.objects().Find(name)->GetComponent<HitCounter>(); }

// Positions in the rig's weaponOrder, the same numbers that currentWeaponIndex reports.
constexpr int kPistol = 1, kGrenade = 2, kRifle = 3, kShotgun = 4;

TEST_F(RigTest, EachShotThatHitsACreatureCallsItsHitInterfaceOnce) {
    struct Case {
        const char* name;
        int weapon;
        bool colliderOnChild;  // the hit reaches the receiver through its rigid body's object
    };
    static const Case kCases[] = {
        {"pistol, receiver on the hit object", kPistol, false},
        {"pistol, receiver on the rigid body's object", kPistol, true},
        {"rifle", kRifle, false},
        {"shotgun: many pellets, one hit per shot", kShotgun, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Loading again for each case starts its counter from zero, which the exact count of three
        // below relies on.
        LoadScene(Json::array({TargetObject("Raptor", {0, 0, 8}, c.colliderOnChild)}));
        // The height comes from the ground at that spot, since the template position only says 0.
        engine->objects().Find("Raptor")->transform().SetPosition({0, GroundAt(0, 8), 8});
        Equip(c.weapon);
        HitCounter& counter = CounterOf(*engine, "Raptor");
        const int fired = weapon().shotsFired;
        for (int i = 0; i < 3; ++i) {
            Click();
            // Waits a little beyond the fire interval so that the next click is not refused for
            // coming too early.
            Seconds(weapon().fireInterval + 0.05);
        }
        EXPECT_EQ(weapon().shotsFired - fired, 3);
        EXPECT_EQ(counter.hits, 3);
        // Pellets of one shot add up into that shot's single hit.
        EXPECT_GE(counter.damage, 3 * weapon().damage);
        // With 10 damage and 8 pellets, say, three shots must total between 30 and 240: at least
        // one pellet each, at most all of them. A gun with one pellet has to match exactly.
        EXPECT_LE(counter.damage, 3 * weapon().damage * static_cast<float>(weapon().pellets));
    }
}

TEST_F(RigTest, ShotsLeaveBloodOnCreaturesAndSparksElsewhere) {
    // The shipped rig names the effect templates; each lands where the shot
    // does, facing back along the surface.
    LoadScene(Json::array({TargetObject("Raptor", {0, 0, 8})}));
    engine->objects().Find("Raptor")->transform().SetPosition({0, GroundAt(0, 8), 8});
    Equip(kPistol);
    Click();
    std::vector<eng::GameObject*> blood, sparks;
    // Blood and sparks share this tag, so the same search finds both and the names tell them
    // apart.
    engine->objects().FindAllWithTag("NoHitMark", blood);
    ASSERT_EQ(blood.size(), 1u);
    EXPECT_EQ(blood[0]->name(), "BloodSplash");
    EXPECT_LT(std::fabs(blood[0]->transform().position().z - 8), 1.0f);
    look().horizontal = 40;
    look().vertical = -30;  // down at the ground beside it
    Frames(2);
    // Gives the pistol time to fire again. The blood splash must still exist afterwards, as the
    // next search expects two objects with the sparks second.
    Seconds(0.4);
    Click();
    engine->objects().FindAllWithTag("NoHitMark", sparks);
    ASSERT_EQ(sparks.size(), 2u);
    EXPECT_EQ(sparks[1]->name(), "HitSparks");
    const eng::Vec3 at = sparks[1]->transform().position();
    EXPECT_NEAR(at.y, GroundAt(at.x, at.z), 0.1f);
    // The effect's forward axis should point away from the ground; above 0.9 means within about 26
    // degrees of straight up.
    EXPECT_GT((sparks[1]->transform().rotation() * eng::Vec3::Forward()).y, 0.9f);
}

TEST_F(RigTest, ShotsPastTheCreatureDoNotReachIt) {
    LoadScene(Json::array({TargetObject("Raptor", {0, 0, 8})}));
    engine->objects().Find("Raptor")->transform().SetPosition({0, GroundAt(0, 8), 8});
    Equip(kPistol);
    // At a distance of 8, turning 40 degrees moves the aim about 6.7 to the side.
    look().horizontal = 40;  // aim beside it
    Frames(2);
    Click();
    Seconds(0.4);
    // Shows that the miss was a real shot and not a click that was refused.
    EXPECT_EQ(weapon().shotsFired, 1);
    EXPECT_EQ(CounterOf(*engine, "Raptor").hits, 0);
    // Hitting the same target once the aim is back shows that the earlier zero came from the aim
    // alone.
    look().horizontal = 0;
    Frames(2);
    Click();
    EXPECT_EQ(CounterOf(*engine, "Raptor").hits, 1);
}

TEST_F(RigTest, ShotsLowerTheHitPointsOfCharacterDamage) {
    Json npc = TargetObject("Guard", {0, 0, 6}, false, "Untagged");
    npc["components"].push_back({{"kind", "CharacterDamage"}, {"fields", {{"hitPoints", 100}}}});
    npc["components"].push_back({{"kind", "FakeNpc"}});
    LoadScene(Json::array({npc}));
    engine->objects().Find("Guard")->transform().SetPosition({0, GroundAt(0, 6), 6});
    Equip(kPistol);
    auto& damage = *engine->objects().Find("Guard")->GetComponent<shooter::CharacterDamage>();
    Click();
    EXPECT_FLOAT_EQ(damage.hitPoints, 100 - weapon().damage);
    EXPECT_EQ(damage.lastAttacker.get(), &player());
    EXPECT_GT(engine->objects().Find("Guard")->GetComponent<FakeAi>()->attackedTime, 0) << "the NPC learns it was hit";
    // With the first click this makes five shots for 100 hit points, so the pistol must do at
    // least 20 a shot for the guard to die.
    for (int i = 0; i < 4; ++i) {
        Seconds(0.3);
        Click();
    }
    EXPECT_TRUE(damage.dead);
    EXPECT_FALSE(engine->objects().Find("Guard")->GetComponent<FakeAi>()->enabled()) << "a dead NPC's controller stops";
}

TEST_F(RigTest, ReloadRefillsTheMagazineFromTheReserve) {
    LoadScene();
    Equip(kPistol);
    for (int i = 0; i < 3; ++i) {
        Click();
        Seconds(0.3);
    }
    // Three shots out of a full magazine of 12.
    EXPECT_EQ(weapon().ammoInMagazine, 9);
    Tap("R");
    EXPECT_TRUE(weapon().reloading);
    Click();
    EXPECT_EQ(weapon().ammoInMagazine, 9) << "no shots while reloading";
    Seconds(weapon().reloadTime + 0.1);
    EXPECT_FALSE(weapon().reloading);
    EXPECT_EQ(weapon().ammoInMagazine, 12);
    // The three missing rounds come out of the reserve, so 48 becomes 45.
    EXPECT_EQ(weapon().reserveAmmo, 45);
}

TEST_F(RigTest, AnEmptyMagazineReloadsWhenFiredAndAnEmptyReserveCannotReload) {
    LoadScene();
    Equip(kPistol);
    weapon().ammoInMagazine = 0;
    weapon().reserveAmmo = 5;
    // The click finds no round to fire and starts the reload instead. The reserve holds fewer
    // rounds than the magazine takes, so all 5 move over and none are left.
    Click();
    EXPECT_TRUE(weapon().reloading);
    Seconds(weapon().reloadTime + 0.1);
    EXPECT_EQ(weapon().ammoInMagazine, 5);
    EXPECT_EQ(weapon().reserveAmmo, 0);
    Click();
    // The magazine has room after that shot, so only the empty reserve can be what stops this
    // reload.
    Tap("R");
    EXPECT_FALSE(weapon().reloading);
    EXPECT_EQ(weapon().ammoInMagazine, 4);
}

TEST_F(RigTest, ThrowingAGrenadeUsesOneAndItsBlastHurtsCreaturesNearby) {
    LoadScene(Json::array({TargetObject("Near", {0, 0, 3}), TargetObject("Far", {0, 0, 40})}));
    for (const char* n : {"Near", "Far"}) {
        eng::Transform& t = engine->objects().Find(n)->transform();
        // Keeps x and z and changes only the height, so the distances of 3 and 40 from the
        // template still hold.
        t.SetPosition({t.position().x, GroundAt(t.position().x, t.position().z), t.position().z});
    }
    look().vertical = -60;  // throw it down just ahead
    Frames(2);
    auto& grenades = *weapons().offhandGrenade;
    ASSERT_EQ(grenades.ammo, 3);
    Tap("G");
    EXPECT_EQ(grenades.ammo, 2);
    EXPECT_TRUE(weapons().offhandThrowing);
    EXPECT_EQ(weapons().currentWeaponIndex, kRifle) << "an off-hand throw keeps the gun in hand";
    auto thrown = engine->objects().FindAll<shooter::ThrownGrenade>();
    ASSERT_EQ(thrown.size(), 1u);
    // Waits just past the fuse, by which time the grenade must have gone off and removed itself.
    Seconds(grenades.fuseTime + 0.2);
    EXPECT_TRUE(engine->objects().FindAll<shooter::ThrownGrenade>().empty());
    EXPECT_EQ(CounterOf(*engine, "Near").hits, 1);
    EXPECT_EQ(CounterOf(*engine, "Far").hits, 0);
}

TEST_F(RigTest, TheGrenadeEntryThrowsUntilNoneAreLeft) {
    LoadScene();
    Equip(kGrenade);
    auto& grenades = *weapons().offhandGrenade;
    // Five clicks for three grenades: the last two must throw nothing. Waiting out the throw
    // interval each time leaves the empty supply as the only reason for a refusal.
    for (int i = 0; i < 5; ++i) {
        Click();
        Seconds(grenades.throwInterval + 0.1);
    }
    EXPECT_EQ(grenades.ammo, 0);
    EXPECT_EQ(grenades.thrownCount, 3);
    // The off-hand key draws on the same supply, so it cannot throw either.
    Tap("G");
    EXPECT_EQ(grenades.thrownCount, 3);
}

TEST_F(RigTest, TheMeleeKeyStrikesWithTheKnifeAfterItsSwingDelay) {
    LoadScene(Json::array({TargetObject("Raptor", {0, 0, 1.4f})}));
    engine->objects().Find("Raptor")->transform().SetPosition({0, GroundAt(0, 1.4f), 1.4f});
    Frames(2);
    Tap("F");
    // Checked straight after the key press, so a strike that landed at once would fail here.
    EXPECT_EQ(CounterOf(*engine, "Raptor").hits, 0) << "the strike lands after the swing";
    Seconds(0.25);
    EXPECT_EQ(CounterOf(*engine, "Raptor").hits, 1);
    EXPECT_EQ(weapons().currentWeaponIndex, kRifle);
}

TEST_F(RigTest, SwitchingWeaponsWaitsForTheReadyTimeAndSkipsWeaponsNotCarried) {
    LoadScene();
    EXPECT_FALSE(weapons().SelectWeapon(kShotgun)) << "not carried in the template";
    Tap("2");  // second carried weapon: the pistol
    EXPECT_EQ(weapons().currentWeaponIndex, kPistol);
    EXPECT_TRUE(weapons().isSwitching());
    // The switch is still under way, so this click must not fire; the same click after the ready
    // time does.
    Click();
    EXPECT_EQ(weapon().shotsFired, 0);
    Seconds(weapon().readyTime);
    Click();
    EXPECT_EQ(weapon().shotsFired, 1);
    // The armoury's gun lock: carry only gun 1 (the shotgun) and start with it.
    // It runs when the level is created, before the rig's first frame.
    LoadScene(Json::array(), 40, {}, /*settleFrames=*/0);
    // Entries below 3 keep their flags. From 3 on, only index 4 stays carried, which is gun 1
    // counted from an offset of 3, so the rifle at 3 is dropped.
    for (int i = 3; i < static_cast<int>(weapons().weaponOrder.size()); ++i)
        weapons().weaponOrder[static_cast<size_t>(i)]->carried = (i == 1 + 3);
    weapons().startingWeaponIndex = 1 + 3;
    // The first frame picks the starting weapon, so the flags and the index have to be set before
    // it.
    Frames(1);
    EXPECT_EQ(weapons().currentWeaponIndex, kShotgun);
    EXPECT_FALSE(weapons().SelectWeapon(kRifle));
}

TEST_F(RigTest, ZoomNeedsAZoomableWeaponAndNarrowsTheView) {
    LoadScene();
    Equip(kPistol);
    const float fov = camera().GetComponent<eng::Camera>()->fieldOfView;
    Key("Z", true);
    // A second lets the view finish narrowing before it is compared, within one degree.
    Seconds(1);
    EXPECT_TRUE(fps().zoomed);
    EXPECT_NEAR(camera().GetComponent<eng::Camera>()->fieldOfView, weapon().zoomFieldOfView, 1);
    Key("Z", false);
    Seconds(1);
    EXPECT_FALSE(fps().zoomed);
    EXPECT_NEAR(camera().GetComponent<eng::Camera>()->fieldOfView, fov, 1);
    Equip(kGrenade);
    // The key is held just as before, so only the grenade entry can be what keeps the zoom off.
    Key("Z", true);
    Frames(2);
    EXPECT_FALSE(fps().zoomed);
}

}  // namespace
}  // namespace shootertest
