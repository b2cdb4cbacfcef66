// The player rig as the game and its cameras expect to find it: the object
// arrangement of the template, and every value they read or write.
#include "rig_fixture.h"

namespace shootertest {
namespace {

// Checks the rig after LoadScene has stepped its 30 settling frames, so it sees what the running
// components leave behind and not just what the template says. Kinds are looked up by their
// registered names, so a renamed kind fails here even though the code still compiles.
TEST_F(RigTest, RigTemplateHasTheArrangementTheCamerasAndNpcsRelyOn) {
    LoadScene();
    eng::GameObject& p = player();
    EXPECT_EQ(p.tag(), "Player");
    // As a scene root, the player has the same local and world pose.
    EXPECT_EQ(p.transform().parent(), nullptr);
    for (const char* kind : {"FpsPlayer", "FpsMovement", "Aiming", "FpsInput", "CharacterController", "WorldRecenter"})
        EXPECT_NE(p.GetComponent(kind), nullptr) << kind;

    // The walk goes upward from the tagged camera, so the object between it and the player can
    // have any name.
    eng::GameObject& cam = camera();
    // Must stop the test on failure, because the next line dereferences the parent.
    ASSERT_NE(cam.transform().parent(), nullptr);
    eng::GameObject& pivot = cam.transform().parent()->gameObject();
    // Compares addresses, so the pivot has to be a direct child: an extra object between the two
    // fails. The required chain is player, pivot, camera, weapon object, which lets a turn of the
    // pivot carry both the view and the guns.
    EXPECT_EQ(pivot.transform().parent(), &p.transform());
    EXPECT_NE(pivot.GetComponent("MouseLook"), nullptr);
    EXPECT_NE(pivot.GetComponent("CameraBob"), nullptr);
    EXPECT_NE(cam.GetComponent("Camera"), nullptr);

    // Follows the player's own reference instead of searching by name, which also proves that the
    // reference resolves once the scene is loaded.
    eng::GameObject* weaponObj = fps().weaponObj.get();
    ASSERT_NE(weaponObj, nullptr);
    EXPECT_EQ(weaponObj->transform().parent(), &cam.transform());
    EXPECT_NE(weaponObj->GetComponent("WeaponsManager"), nullptr);
    EXPECT_NE(weaponObj->GetComponent("GunSway"), nullptr);

    // The package's own three first, then the armoury's guns in armoury order.
    std::vector<std::string> names;
    for (const auto& w : weapons().weaponOrder) names.push_back(w->gameObject().name());
    // Order matters as much as content, because Equip takes a list index. Knife is 0, Pistol 1,
    // Rifle 3 and Sniper 5, the numbers the shot feedback tests use; a gun inserted earlier would
    // shift them.
    EXPECT_EQ(names, (std::vector<std::string>{"Knife", "Pistol", "Grenade", "Rifle", "Shotgun", "Sniper", "Minigun",
                                               "Magnum"}));
    EXPECT_NE(weapons().weaponOrder[2]->GetComponent<shooter::GrenadeWeapon>(), nullptr);
    // No Equip call has been made, so this is the weapon the rig starts with: index 3, the Rifle.
    EXPECT_EQ(weapons().currentWeaponIndex, 3);
    // Only the weapon in hand is shown.
    for (size_t i = 0; i < weapons().weaponOrder.size(); ++i)
        EXPECT_EQ(weapons().weaponOrder[i]->gameObject().activeSelf(), i == 3) << names[i];
}

// Apart from the last check, this asks the type registry and not the loaded objects, so kinds such
// as WaterZone can be listed although the scene places none.
TEST_F(RigTest, EveryValueTheGameReadsIsDeclaredOnTheRig) {
    LoadScene();
    struct Case {
        const char* kind;
        const char* value;
    };
    // Roles the level state, cameras, NPCs, armoury and level props read or write.
    static const Case kCases[] = {
        {"FpsPlayer", "hitPoints"},
        {"FpsPlayer", "zoomed"},
        {"FpsPlayer", "rootDetached"},
        {"FpsPlayer", "weaponObj"},
        {"FpsPlayer", "dead"},
        {"FpsPlayer", "ApplyDamage"},
        {"FpsPlayer", "UseObject"},
        {"FpsMovement", "leanPos"},
        {"FpsMovement", "leanAmt"},
        {"FpsMovement", "strafeInput"},
        {"FpsMovement", "cameraHeight"},
        {"FpsMovement", "cameraDampTime"},
        {"FpsMovement", "fallingDistance"},
        {"FpsMovement", "jumping"},
        {"FpsMovement", "moving"},
        {"FpsMovement", "crouched"},
        {"FpsMovement", "prone"},
        {"FpsMovement", "swimming"},
        {"FpsMovement", "sprinting"},
        {"FpsMovement", "mainObj"},
        {"FpsMovement", "bodyCapsule"},
        {"FpsMovement", "capsuleHeight"},
        {"FpsMovement", "leanPoint"},
        {"FpsMovement", "leanCollider"},
        {"FpsMovement", "dropTime"},
        {"Aiming", "camPositionBob"},
        {"Aiming", "camAngleBob"},
        {"Aiming", "sprintStrafeRoll"},
        {"Aiming", "walkStrafeRoll"},
        {"Aiming", "lookRoll"},
        {"Aiming", "slowMotionLookRoll"},
        {"Aiming", "swimLookRoll"},
        {"Aiming", "rollReturnSpeed"},
        {"Aiming", "swimRollReturnSpeed"},
        {"Aiming", "sideSway"},
        {"Aiming", "raise"},
        {"Aiming", "jumpAmount"},
        {"MouseLook", "horizontal"},
        {"MouseLook", "vertical"},
        {"MouseLook", "horizontalDelta"},
        {"MouseLook", "recoilX"},
        {"MouseLook", "recoilY"},
        {"MouseLook", "horizontalRotation"},
        {"MouseLook", "verticalRotation"},
        {"MouseLook", "baseRotation"},
        {"MouseLook", "thirdPerson"},
        {"MouseLook", "idleOrbit"},
        {"MouseLook", "playerMovedTime"},
        {"CameraBob", "animPosition"},
        {"CameraBob", "animAngles"},
        {"FpsInput", "controls"},
        {"WorldRecenter", "recenterTime"},
        {"ThirdPersonBody", "switchTime"},
        {"WeaponsManager", "weaponOrder"},
        {"WeaponsManager", "startingWeaponIndex"},
        {"WeaponsManager", "switchTime"},
        {"WeaponsManager", "offhandThrowing"},
        {"WeaponsManager", "currentWeaponIndex"},
        {"GunSway", "localSide"},
        {"GunSway", "localRaise"},
        {"Weapon", "carried"},
        {"Weapon", "shotStartTime"},
        {"Weapon", "silentShots"},
        {"Weapon", "firstPersonZoom"},
        {"Weapon", "meleeSwingDelay"},
        {"Weapon", "releaseTime"},
        {"Weapon", "readyTime"},
        {"Weapon", "ammoInMagazine"},
        {"Weapon", "reserveAmmo"},
        {"GrenadeWeapon", "ammo"},
        {"PlayerMover", "movingTime"},
        {"WaterZone", "viewUnderwater"},
        {"CharacterDamage", "hitPoints"},
        {"CreatureAttackDamage", "damagePerBeat"},
        {"CreatureAttackDamage", "range"},
        {"CreatureAttackDamage", "attackAnimState"},
    };
    for (const Case& c : kCases) {
        const eng::TypeInfo* t = eng::TypeRegistry::Global().Find(c.kind);
        // Ends the whole test at the first unknown kind, since the type is dereferenced next; a
        // missing value only fails its own row.
        ASSERT_NE(t, nullptr) << c.kind;
        // Either form passes, so a field that becomes an operation of the same name goes unnoticed
        // here.
        EXPECT_TRUE(t->FindField(c.value) || t->FindOp(c.value)) << c.kind << "." << c.value;
    }
    // And the rig's instances read back as data (the console's `get`).
    const eng::FieldInfo* hp = fps().type().FindField("hitPoints");
    // The descriptor holds no instance, so it needs the address of the component whose type
    // supplied it. Nothing in this scene has hurt the player, hence the full 100.
    EXPECT_EQ(hp->save(&fps()), 100.0);
}

}  // namespace
}  // namespace shootertest
