/*
 * Runs the armoury: `current` selects a gun, and lists parallel to `weapon` supply its name, price
 * and stats. Start counts the guns and builds their ownership keys, which the other methods rely
 * on. Update then refreshes texts, buttons and sliders from `current` every frame, so browsing and
 * buying only change state and never touch those widgets, apart from the NotEnough notice. The gun
 * models are the exception: the Switch routine changes them after a short delay. A gun is owned
 * when its preference key exists, and playing a level stores the current gun as the one to carry.
 */
#include "frontend/weapon_switch.h"

#include <charconv>
#include <cstring>

#include "frontend/menu_manager.h"
#include "level/pref_keys.h"
#include "level/score_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/ui/canvas.h"

namespace frontend {

namespace {

// A reference that resolves to nothing is skipped, so a scene may leave optional widgets unset.
void SetShown(const eng::ObjectRef& obj, bool shown) {
    if (eng::GameObject* o = obj.get()) o->SetActive(shown);
}

// Bounds-checked lookup into a per-gun list. The sign is tested before the cast, since a negative
// index would become a huge size_t. The pointer is good only while the list is not resized.
template <class V>
const V* Entry(const std::vector<V>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

void SetSlider(const eng::Ref<eng::Slider>& slider, const std::vector<float>& values, int32_t i) {
    eng::Slider* s = slider.get();
    const float* v = Entry(values, i);
    // When the list is too short for this gun, the slider keeps the value of the one shown before.
    if (s && v) s->SetValue(*v);
}

void SetText(const eng::Ref<eng::Text>& text, std::string_view value) {
    eng::Text* t = text.get();
    // Called every frame from Update, so the text is assigned only when it differs.
    if (t && t->text != value) t->text.assign(value.data(), value.size());
}

}  // namespace

void WeaponSwitch::Describe(eng::TypeBuilder<WeaponSwitch>& t) {
    t.field("weapon", &WeaponSwitch::weapon);
    t.field("current", &WeaponSwitch::current);
    t.state("total", &WeaponSwitch::total);
    t.field("damageSlider", &WeaponSwitch::damageSlider);
    t.field("rangeSlider", &WeaponSwitch::rangeSlider);
    t.field("powerSlider", &WeaponSwitch::powerSlider);
    t.field("speedSlider", &WeaponSwitch::speedSlider);
    t.field("ammoSlider", &WeaponSwitch::ammoSlider);
    t.field("damagesValues", &WeaponSwitch::damagesValues);
    t.field("rangeValues", &WeaponSwitch::rangeValues);
    t.field("powerValues", &WeaponSwitch::powerValues);
    t.field("speedValues", &WeaponSwitch::speedValues);
    t.field("ammoValues", &WeaponSwitch::ammoValues);
    t.field("playButton", &WeaponSwitch::playButton);
    t.field("lockButton", &WeaponSwitch::lockButton);
    t.field("prices", &WeaponSwitch::prices);
    t.field("priceText", &WeaponSwitch::priceText);
    t.field("gameObjectNames", &WeaponSwitch::gameObjectNames);
    t.field("nameText", &WeaponSwitch::nameText);
    t.field("NotEnough", &WeaponSwitch::NotEnough);
    t.field("buy", &WeaponSwitch::buy);
    t.field("Unloced", &WeaponSwitch::Unloced);
    t.op("nextVehicle", &WeaponSwitch::nextVehicle);
    t.op("preVehicle", &WeaponSwitch::preVehicle);
    t.op("Switch", &WeaponSwitch::Switch);
    t.op("SwitchProps", &WeaponSwitch::SwitchProps);
    t.op("BuyObject", &WeaponSwitch::BuyObject);
    t.op("PlayTropical", &WeaponSwitch::PlayTropical);
    t.op("PlayJungle", &WeaponSwitch::PlayJungle);
    t.op("PlayJungleCar", &WeaponSwitch::PlayJungleCar);
    t.op("PlayDesert", &WeaponSwitch::PlayDesert);
    t.op("PlayTropicalStorm", &WeaponSwitch::PlayTropicalStorm);
    t.op("MoreGames", &WeaponSwitch::MoreGames);
    t.op("Rateus", &WeaponSwitch::Rateus);
    t.op("ShowRewardedAd", &WeaponSwitch::ShowRewardedAd);
}

// The armoury always opens on gun 0, whatever the scene or the last visit held.
void WeaponSwitch::Awake() { current = 0; }

void WeaponSwitch::Start() {
    // Routine waits run on game time, so a time scale of zero carried over from a paused scene
    // would keep Switch from ever showing the gun.
    engine().SetTimeScale(1);
    total = static_cast<int32_t>(weapon.size());

    // The per-gun lists must line up with `weapon`; a short list would leave
    // a gun without a name, price or stat, which the refresh then skips.
    const std::string where = engine().loader().activeSceneName() + ": object '" + eng::ObjectPathOf(gameObject()) +
                              "': component 'WeaponSwitch': field '";
    // Only reports; no list is padded or cut. Longer lists are reported as well as shorter ones,
    // for example 5 prices for 6 guns or 7 for 6.
    auto check = [&](const char* field, size_t n) {
        if (n != weapon.size())
            engine().log().Error(where + field + "' has " + std::to_string(n) + " entries, 'weapon' has " +
                                 std::to_string(weapon.size()));
    };
    if (weapon.empty()) engine().log().Error(where + "weapon' lists no gun");
    check("prices", prices.size());
    check("gameObjectNames", gameObjectNames.size());
    check("damagesValues", damagesValues.size());
    check("rangeValues", rangeValues.size());
    check("powerValues", powerValues.size());
    check("speedValues", speedValues.size());
    check("ammoValues", ammoValues.size());

    ownedKeys_.clear();
    // Built once, so the ownership test in Update need not make a key string every frame.
    for (int32_t i = 0; i < total; ++i) ownedKeys_.push_back(level::prefkeys::OwnedGunKey(i));

    StartRoutine(Switch(current));
    eng::Preferences& prefs = engine().prefs();
    // PlayLevel writes the carry key. While it is absent, the current gun, which Awake set to 0,
    // is granted free so the player has something to play with.
    if (!prefs.HasKey(level::prefkeys::kGunToCarry)) prefs.SetInt(level::prefkeys::OwnedGunKey(current), 1);
}

// The key's presence counts, not its value: a stored 0 would still mean owned. The size test also
// answers false before Start has filled ownedKeys_.
bool WeaponSwitch::IsOwned(int32_t gun) const {
    if (!HasGun(gun) || static_cast<size_t>(gun) >= ownedKeys_.size()) return false;
    return engine().prefs().HasKey(ownedKeys_[static_cast<size_t>(gun)]);
}

void WeaponSwitch::Update() {
    if (const std::string* name = Entry(gameObjectNames, current)) SetText(nameText, *name);
    // Sliders are refreshed here as well as through the SwitchProps operation, so changing
    // `current` is enough to update them.
    SwitchProps();
    if (IsOwned(current)) {
        SetShown(buy, false);
        SetShown(playButton, true);
        SetShown(lockButton, false);
        SetShown(Unloced, true);
        SetText(priceText, "GUN OWNED");
    } else {
        SetShown(buy, true);
        SetShown(playButton, false);
        SetShown(lockButton, true);
        SetShown(Unloced, false);
        // "PRICE: " + price, built without a heap allocation each frame.
        char buf[32] = "PRICE: ";
        const size_t prefix = std::strlen(buf);
        const int32_t* price = Entry(prices, current);
        // The prefix takes 7 of the 32 bytes and an int32_t needs at most 11 characters, so the
        // conversion always fits. std::to_chars writes no terminator, hence the view built from
        // `end`. A missing price is shown as 0, although BuyObject refuses to sell such a gun.
        auto [end, ec] = std::to_chars(buf + prefix, buf + sizeof buf, price ? *price : 0);
        (void)ec;
        SetText(priceText, std::string_view(buf, static_cast<size_t>(end - buf)));
    }
}

void WeaponSwitch::nextVehicle() {
    if (total < 1) return;  // no gun to show: the ring is empty
    // Wraps around: with 4 guns, 3 is followed by 0, and preVehicle goes from 0 back to 3.
    if (current < total - 1) ++current;
    else current = 0;
    StartRoutine(Switch(current));
}

void WeaponSwitch::preVehicle() {
    if (total < 1) return;
    if (current < 1) current = total - 1;
    else --current;
    StartRoutine(Switch(current));
}

// Takes the gun by value, so each routine shows the one chosen at its own press even if `current`
// has moved on during the wait.
eng::Routine WeaponSwitch::Switch(int32_t n) {
    co_await eng::WaitSeconds{kSwitchDelay};
    // Checks both the count from Start and the live list size. Exactly one gun is left on when n
    // is in range; otherwise all are hidden.
    for (int32_t i = 0; i < total && static_cast<size_t>(i) < weapon.size(); ++i)
        SetShown(weapon[static_cast<size_t>(i)], i == n);
}

// Follows `current` directly, so the stats change ahead of the model, which waits for
// kSwitchDelay.
void WeaponSwitch::SwitchProps() {
    SetSlider(damageSlider, damagesValues, current);
    SetSlider(rangeSlider, rangeValues, current);
    SetSlider(powerSlider, powerValues, current);
    SetSlider(speedSlider, speedValues, current);
    SetSlider(ammoSlider, ammoValues, current);
}

void WeaponSwitch::BuyObject() {
    level::ScoreManager* store = level::ScoreManager::Instance(engine());
    const int32_t* price = Entry(prices, current);
    // Neither case can be charged for, so the purchase stops before any state changes, and the
    // warning says which one it was.
    if (!store || !price) {
        engine().log().Warning(store ? "BuyObject: gun " + std::to_string(current) + " has no price"
                                     : std::string("BuyObject: no ScoreManager in the scene"));
        return;
    }
    // A score equal to the price is enough: 500 buys a gun at 500 and leaves 0.
    if (store->score < *price) {
        SetShown(NotEnough, true);
        return;
    }
    SetShown(NotEnough, false);
    // Creating this key is the whole unlock; the next Update finds it and swaps the buy controls
    // for the play button.
    engine().prefs().SetInt(level::prefkeys::OwnedGunKey(current), 1);
    // The price is widened before it is negated, because negating the lowest int32_t would
    // overflow in 32 bits.
    store->score = level::SaturatingAdd(store->score, -static_cast<int64_t>(*price));
}

void WeaponSwitch::PlayLevel(const char* scene) {
    // An unknown level is logged by the loader and the armoury stays up.
    engine().loader().LoadSceneNextFrame(scene);
    // The load waits for the next frame, so the choice is stored before the new scene starts.
    engine().prefs().SetInt(level::prefkeys::kGunToCarry, current);
}

// These take no argument so that each can be registered as an operation of its own; the strings
// must match scene names known to the loader.
void WeaponSwitch::PlayTropical() { PlayLevel("Tropical"); }
void WeaponSwitch::PlayJungle() { PlayLevel("Jungle"); }
void WeaponSwitch::PlayJungleCar() { PlayLevel("JungleCar"); }
void WeaponSwitch::PlayDesert() { PlayLevel("Desert"); }
void WeaponSwitch::PlayTropicalStorm() { PlayLevel("TropicalStorm"); }

// The links and the video are the main menu's: one setting per link in the scene.
void WeaponSwitch::MoreGames() {
    // Without a MenuManager in the scene the press does nothing; Rateus behaves the same way.
    if (MenuManager* m = engine().objects().FindFirst<MenuManager>()) m->MoreGames();
}

void WeaponSwitch::Rateus() {
    if (MenuManager* m = engine().objects().FindFirst<MenuManager>()) m->Rateus();
}

void WeaponSwitch::ShowRewardedAd() { RequestRewardedVideo(engine()); }

}  // namespace frontend
