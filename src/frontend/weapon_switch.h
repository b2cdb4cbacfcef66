// WeaponSwitch: the armoury of the "Inventory" scene. It shows one gun at a
// time (its showcase model, name, five stat sliders and price), steps through
// the guns in a ring, buys the gun on show with coins from the progress
// store, and starts a level carrying the gun on show.
//
// The per-gun lists (`weapon`, the five stat lists, `prices`,
// `gameObjectNames`) are scene data of equal length, in armoury order, which
// must match the player rig's weapon order from its fourth entry on. A gun is
// owned when the preference "currentWeapon" followed by its index exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/slider.h"
#include "platform/services/ui/text.h"

namespace frontend {

class WeaponSwitch : public eng::Component {
public:
    static constexpr double kSwitchDelay = 0.005;

    std::vector<eng::ObjectRef> weapon;
    int32_t current = 0;
    eng::Ref<eng::Slider> damageSlider, rangeSlider, powerSlider, speedSlider, ammoSlider;
    std::vector<float> damagesValues, rangeValues, powerValues, speedValues, ammoValues;
    eng::ObjectRef playButton;
    eng::ObjectRef lockButton;
    std::vector<int32_t> prices;
    eng::Ref<eng::Text> priceText;
    std::vector<std::string> gameObjectNames;
    eng::Ref<eng::Text> nameText;
    eng::ObjectRef NotEnough;
    eng::ObjectRef buy;
    eng::ObjectRef Unloced;

    static void Describe(eng::TypeBuilder<WeaponSwitch>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

    void nextVehicle();
    void preVehicle();
    eng::Routine Switch(int32_t n);
    void SwitchProps();
    void BuyObject();
    void PlayTropical();
    void PlayJungle();
    void PlayJungleCar();
    void PlayDesert();
    void PlayTropicalStorm();
    void MoreGames();
    void Rateus();
    void ShowRewardedAd();

    bool IsOwned(int32_t gun) const;

private:
    void PlayLevel(const char* scene);
    bool HasGun(int32_t gun) const { return gun >= 0 && gun < total; }

    int32_t total = 0;
    std::vector<std::string> ownedKeys_;  // "currentWeapon" + i, built once so the refresh does not allocate
};

}  // namespace frontend
