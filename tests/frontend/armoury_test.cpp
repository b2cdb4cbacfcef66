// The armoury: the ring of guns, ownership, buying, the level buttons, and
// the level's gun lock that carries the chosen gun.
#include "frontend_fixture.h"

using namespace frontendtest;

namespace {

const char* const kGuns[] = {"Rifle", "Shotgun", "Sniper", "Minigun", "Magnum"};
constexpr int kGunCount = 5;

class ArmouryTest : public FrontendTest {
protected:
    int Current() { return Value(std::string(kArmoury) + ".current").get<int>(); }
    void Call(const std::string& op) { Run(std::string("call ") + kArmoury + "." + op); }
    // The showcase model on show, or -1 when not exactly one is.
    int ShownModel() {
        int shown = -1, count = 0;
        for (int i = 0; i < kGunCount; ++i)
            if (Active(std::string("Showcase/") + kGuns[i])) {
                shown = i;
                ++count;
            }
        return count == 1 ? shown : -1;
    }
    std::string PriceLine() { return Value("Canvas/Armoury/Price:Text.text").get<std::string>(); }
    int Coins() { return Value("ScoreManager:ScoreManager.score").get<int>(); }
};

}  // namespace

TEST_F(ArmouryTest, FreshInstallOwnsGunZeroButAStartedLevelMeansNoFreeGun) {
    OpenArmoury();
    EXPECT_EQ(Pref("currentWeapon0"), 1);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(ShownModel(), 0);
    EXPECT_EQ(Value("Canvas/Armoury/GunName:Text.text"), "ASSAULT RIFLE");
    EXPECT_EQ(PriceLine(), "GUN OWNED");
    EXPECT_TRUE(Active("Canvas/Armoury/PlayGunButton"));
    EXPECT_TRUE(Active("Canvas/Armoury/Unlocked"));
    EXPECT_FALSE(Active("Canvas/Armoury/BuyButton"));
    EXPECT_FALSE(Active("Canvas/Armoury/Locked"));
    // The stat sliders take gun 0's values as they are.
    EXPECT_FLOAT_EQ(Value("Canvas/Armoury/Stats/DamageRow/DamageSlider:Slider.value").get<float>(), 30);
    EXPECT_FLOAT_EQ(Value("Canvas/Armoury/Stats/AmmoRow/AmmoSlider:Slider.value").get<float>(), 30);

    // Once a level was started ("currentWeapon" exists) gun 0 is not handed out again.
    Boot();
    Run("pref delete currentWeapon0");
    Run("pref set currentWeapon 2");
    OpenArmoury();
    EXPECT_EQ(Pref("currentWeapon0"), nullptr);
    EXPECT_EQ(PriceLine(), "PRICE: 0");
    EXPECT_TRUE(Active("Canvas/Armoury/BuyButton"));
    EXPECT_TRUE(Active("Canvas/Armoury/Locked"));
    EXPECT_FALSE(Active("Canvas/Armoury/PlayGunButton"));
}

TEST_F(ArmouryTest, RingWrapsAtBothEndsAndTheLastQuickPressDecidesTheModel) {
    OpenArmoury();
    Call("preVehicle");
    EXPECT_EQ(Current(), kGunCount - 1);
    EXPECT_EQ(ShownModel(), 0);  // the model follows 0.005 s later
    Frames(1);
    EXPECT_EQ(ShownModel(), kGunCount - 1);
    EXPECT_EQ(Value("Canvas/Armoury/GunName:Text.text"), "MAGNUM");
    Call("nextVehicle");
    Frames(1);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(ShownModel(), 0);
    Call("nextVehicle");
    Call("nextVehicle");
    Call("preVehicle");
    Frames(1);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(ShownModel(), 1);
    EXPECT_EQ(PriceLine(), "PRICE: 200");
    EXPECT_FLOAT_EQ(Value("Canvas/Armoury/Stats/DamageRow/DamageSlider:Slider.value").get<float>(), 75);
}

TEST_F(ArmouryTest, BuyingWithExactlyThePriceOwnsTheGunAndOneCoinShortChangesNothing) {
    Run("pref set HightScore 199");
    OpenArmoury();
    Call("nextVehicle");  // gun 1 costs 200
    Frames(1);
    Run("click Canvas/Armoury/BuyButton");
    EXPECT_TRUE(Active("Canvas/Armoury/NotEnough"));
    Frames(1);
    EXPECT_EQ(Coins(), 199);
    EXPECT_EQ(Pref("currentWeapon1"), nullptr);
    EXPECT_EQ(PriceLine(), "PRICE: 200");

    Run("call ScoreManager:ScoreManager.AddScore 1");
    Call("BuyObject");
    EXPECT_FALSE(Active("Canvas/Armoury/NotEnough"));  // a successful buy hides the message
    EXPECT_EQ(Pref("currentWeapon1"), 1);
    EXPECT_EQ(Coins(), 0);
    // The next refresh shows the gun as owned; the store saves the new balance.
    Frames(1);
    EXPECT_EQ(PriceLine(), "GUN OWNED");
    EXPECT_FALSE(Active("Canvas/Armoury/BuyButton"));
    EXPECT_TRUE(Active("Canvas/Armoury/PlayGunButton"));
    EXPECT_EQ(Value("Canvas/CoinBar/Coins:Text.text"), "0");
    EXPECT_EQ(Pref("HightScore"), 0);
}

TEST_F(ArmouryTest, LevelButtonsSaveTheGunOnShowAndAMissingLevelLeavesTheArmouryRunning) {
    // Each button reaches its level once the build list holds it; until then
    // the armoury keeps running and the log says why.
    const std::pair<const char*, const char*> buttons[] = {{"PlayTropical", "Tropical"},
                                                           {"PlayJungle", "Jungle"},
                                                           {"PlayJungleCar", "JungleCar"},
                                                           {"PlayDesert", "Desert"},
                                                           {"PlayTropicalStorm", "TropicalStorm"}};
    for (const auto& [op, scene] : buttons) {
        SCOPED_TRACE(op);
        OpenArmoury();
        for (int i = 0; i < 4; ++i) Call("nextVehicle");
        Frames(1);
        // The level buttons sit behind the play button, shown for owned guns only.
        EXPECT_FALSE(console->Execute("click Canvas/Armoury/PlayGunButton").value("ok", true));
        Call(op);
        EXPECT_EQ(Pref("currentWeapon"), 4);
        Frames(1);
        if (engine->loader().HasScene(scene)) {
            EXPECT_EQ(Scene(), scene);
            continue;
        }
        EXPECT_EQ(LogCount(std::string("Scene '") + scene +
                           "' couldn't be loaded because it has not been added to the build list or does not exist"),
                  1u);
        EXPECT_EQ(Scene(), "Inventory");
        Call("preVehicle");
        Frames(1);
        EXPECT_EQ(ShownModel(), 3);  // still live
    }
    EXPECT_TRUE(engine->loader().HasScene("TropicalStorm"));
}

TEST_F(ArmouryTest, CarriedGunReachesTheLevelAndTheArmouryReopensOnGunZero) {
    Run("pref set HightScore 5000");
    OpenArmoury();
    for (int i = 0; i < 4; ++i) Call("nextVehicle");
    Call("BuyObject");
    Frames(1);
    Run("click Canvas/Armoury/PlayGunButton");
    Run("click Canvas/Armoury/LevelSelect/LevelSelectBox/TropicalButton");
    EXPECT_EQ(Pref("currentWeapon"), 4);
    Frames(1);
    ASSERT_EQ(Scene(), "Tropical");
    Run("call GameManager:GameMaster.OnGun");
    Frames(1);
    ASSERT_EQ(Scene(), "Inventory");
    SetActive("Canvas/Menu", false);
    Frames(3);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(ShownModel(), 0);
    EXPECT_EQ(Coins(), 2500);
}

// The shared level template's gun lock equips the rig before its first frame.
TEST_F(ArmouryTest, GunLockCarriesExactlyTheSavedGunIntoTheLevelAndStartsOnIt) {
    struct Case {
        const char* saved;  // "currentWeapon", or nullptr for absent
        int carried;        // armoury gun expected in hand
        bool warns;
    };
    const Case cases[] = {{nullptr, 0, false}, {"1", 1, false}, {"4", 4, false}, {"5", 0, true}, {"-1", 0, true}};
    const std::string weapons = "Player/CameraPivot/MainCamera/Weapons";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "absent");
        Boot();
        Run("pref delete currentWeapon");
        if (c.saved) Run(std::string("pref set currentWeapon ") + c.saved);
        Run("load Tropical");  // its first frame has run: the rig has started
        EXPECT_EQ(Value("GameManager:GunLockManagemnt.currentWeapon"), c.carried);
        EXPECT_EQ(Value("GameManager:GunLockManagemnt.firstWeapon")["name"], "Weapons");
        EXPECT_EQ(Value(weapons + ":WeaponsManager.startingWeaponIndex"), c.carried + 3);
        for (int i = 0; i < kGunCount; ++i)
            EXPECT_EQ(Value(weapons + "/" + kGuns[i] + ":Weapon.carried"), i == c.carried) << kGuns[i];
        EXPECT_EQ(LogCount(std::string("GunLockManagemnt: the level has no gun ") + (c.saved ? c.saved : "") +
                           "; carrying gun 0"),
                  c.warns ? 1u : 0u);
        EXPECT_EQ(Value(weapons + ":WeaponsManager.currentWeaponIndex"), c.carried + 3);
    }
}

TEST_F(ArmouryTest, ListsThatDoNotMatchTheGunsAreReportedAndSkipped) {
    std::string err;
    ASSERT_TRUE(engine->loader().AddObjects(Json::parse(R"([
        {"name": "GunA"}, {"name": "GunB"},
        {"name": "Price", "components": [{"kind": "Text"}]},
        {"name": "Short", "components": [{"kind": "WeaponSwitch", "fields": {
            "weapon": ["GunA", "GunB"], "prices": [0], "gameObjectNames": ["A", "B"], "priceText": "Price",
            "damagesValues": [1, 2], "rangeValues": [1, 2], "powerValues": [1, 2], "speedValues": [1, 2],
            "ammoValues": [1, 2, 3]}}]},
        {"name": "Empty", "components": [{"kind": "WeaponSwitch"}]}])"),
                                            "inline", err))
        << err;
    Run("pref set currentWeapon 0");  // no free gun: the price line shows
    Frames(2);
    const std::string where = ": object 'Short': component 'WeaponSwitch': field '";
    EXPECT_EQ(LogCount(where + "prices' has 1 entries, 'weapon' has 2"), 1u);
    EXPECT_EQ(LogCount(where + "ammoValues' has 3 entries, 'weapon' has 2"), 1u);
    EXPECT_EQ(LogCount(": object 'Empty': component 'WeaponSwitch': field 'weapon' lists no gun"), 1u);
    // Gun 1 has no price: the line shows 0 rather than reading past the list.
    Run("call Short:WeaponSwitch.nextVehicle");
    Frames(1);
    EXPECT_EQ(Value("Price:Text.text"), "PRICE: 0");
    // An empty ring stays on 0.
    Run("call Empty:WeaponSwitch.nextVehicle");
    Run("call Empty:WeaponSwitch.preVehicle");
    Frames(1);
    EXPECT_EQ(Value("Empty:WeaponSwitch.current"), 0);
}
