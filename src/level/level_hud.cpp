/*
 * Builds the play HUD as child objects and refreshes it on every frame. Start adds the pictures to
 * the catalog before Make creates the widgets that name them. Update then handles ammunition,
 * coins, wave, radar and hurt feedback in that order; the radar has to follow the wave because it
 * reads the creature list that UpdateWave leaves in scratch_. The banner and the reward pop each
 * keep an end time and stay visible until it passes. The ammunition and creature counts remember
 * what they last showed, so their text is rebuilt only on a change.
 */
#include "level/level_hud.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "level/hud_pictures.h"
#include "level/score_manager.h"
#include "level/wave_spawner.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/services/ui/image.h"
#include "platform/services/ui/rect_placement.h"
#include "platform/services/ui/text.h"
#include "platform/services/ui/ui_service.h"
#include "platform/packages/shooter/creature_attacker.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/weapon.h"
#include "platform/packages/shooter/weapons_manager.h"

namespace level {

namespace {

// The most creatures the radar can mark at once. Those beyond it get no blip but still count in
// creaturesLeft.
constexpr size_t kBlips = 16;
constexpr float kRadarSize = 170;  // reference pixels
using eng::kPi;

// Where a widget sits in its parent. Anchor and pivot are fractions of the parent and of the
// widget, and y grows downwards: anchor and pivot {1, 1} with offset {-28, -40} put the widget's
// bottom right corner 28 left of and 40 above the parent's.
struct Place {
    eng::Vec2 anchor, pivot, offset, size;
};

eng::GameObject& Widget(eng::Engine& engine, eng::GameObject& parent, std::string_view name, const Place& p) {
    eng::GameObject& obj = engine.objects().Create(name, &parent.transform());
    auto& r = obj.AddComponent<eng::RectPlacement>();
    // Both anchors are the same point, so the widget keeps the given size instead of stretching
    // with its parent.
    r.anchorMin = r.anchorMax = p.anchor;
    r.pivot = p.pivot;
    r.offset = p.offset;
    r.size = p.size;
    return obj;
}

eng::Image& AddImage(eng::GameObject& obj, const char* picture, eng::Color color) {
    auto& image = obj.AddComponent<eng::Image>();
    image.picture = picture;
    image.color = color;
    image.raycastTarget = false;  // the HUD never stands between a tap and a button
    return image;
}

eng::Text& AddText(eng::GameObject& obj, float size, eng::TextAlign align, eng::Color color) {
    auto& text = obj.AddComponent<eng::Text>();
    text.fontSize = size;
    text.alignment = align;
    text.color = color;
    return text;
}

// Writes "a / b" into `out` without a heap allocation once it has capacity.
void AmmoLine(std::string& out, int32_t a, int32_t b) {
    char buf[32];
    // A 32-bit number takes at most 11 characters, so it fits the 12 bytes allowed here, and the
    // whole line needs at most 25 of the 32.
    auto [p1, e1] = std::to_chars(buf, buf + 12, a);
    (void)e1;
    const char sep[] = " / ";
    // Copies three characters, leaving out the terminator that the array also holds.
    std::copy(sep, sep + 3, p1);
    auto [p2, e2] = std::to_chars(p1 + 3, buf + sizeof buf, b);
    (void)e2;
    out.assign(buf, static_cast<size_t>(p2 - buf));
}

}  // namespace

void LevelHud::Describe(eng::TypeBuilder<LevelHud>& t) {
    t.field("radarRange", &LevelHud::radarRange);
    t.field("bannerSeconds", &LevelHud::bannerSeconds);
    t.field("hurtMarkerSeconds", &LevelHud::hurtMarkerSeconds);
    t.field("rewardPopSeconds", &LevelHud::rewardPopSeconds);
    t.field("lowHealth", &LevelHud::lowHealth);
    t.field("heartbeatSound", &LevelHud::heartbeatSound);
    t.field("enemyTag", &LevelHud::enemyTag);
    t.field("crosshair", &LevelHud::crosshair);
    // The values from here on are written by the update methods as the level runs.
    t.state("creaturesLeft", &LevelHud::creaturesLeft);
    t.state("radarBlips", &LevelHud::radarBlips);
    t.state("bannerText", &LevelHud::bannerText);
    t.state("bannerEndTime", &LevelHud::bannerEndTime);
    t.state("hurtDirection", &LevelHud::hurtDirection);
    t.state("lastReward", &LevelHud::lastReward);
    t.state("rewardEndTime", &LevelHud::rewardEndTime);
    t.state("vignette", &LevelHud::vignette);
    t.state("heartbeats", &LevelHud::heartbeats);
}

void LevelHud::Start() {
    // Without a UI service the pictures are not added, but the widgets are still made.
    if (auto* ui = engine().service<eng::UiService>()) AddHudPictures(ui->pictures());
    Make();
    auto& source = gameObject().AddComponent<eng::AudioSource>();
    // The source exists only for the heartbeat, which UpdateHurt plays as a one-shot.
    source.playOnAwake = false;
    audio_ = eng::Ref<eng::AudioSource>(&source);
    // Room for 64 tagged creatures up front, so the search in UpdateWave need not grow the list in
    // an ordinary wave.
    scratch_.reserve(64);
}

// Creation order matters: what is made first lies underneath. Widgets that show only at certain
// moments start inactive, and the update methods switch them on.
void LevelHud::Make() {
    eng::Engine& e = engine();
    eng::GameObject& self = gameObject();
    const eng::Color white{1, 1, 1, 1};
    // Under everything else of the panel: the vignette and the hurt marker.
    eng::GameObject& vig = e.objects().Create("LowHealthVignette", &self.transform());
    {
        auto& r = vig.AddComponent<eng::RectPlacement>();
        // Anchors at opposite corners with a size of zero stretch the vignette over the whole
        // parent, whatever the screen's shape.
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.size = {0, 0};
    }
    // Starts fully transparent; UpdateHurt sets the alpha from the player's health.
    vignette_ = eng::Ref<eng::Image>(&AddImage(vig, kVignettePicture, {0.75f, 0, 0, 0}));
    eng::GameObject& hurt = Widget(e, self, "HurtMarker", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {420, 420}});
    hurt_ = eng::Ref<eng::Image>(&AddImage(hurt, HurtPictureName(0), {0.9f, 0.08f, 0.05f, 0.9f}));
    hurt.SetActive(false);
    eng::GameObject& ticks = Widget(e, self, "CrosshairTicks", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 30}});
    ticks_ = eng::Ref<eng::Image>(&AddImage(ticks, kCrosshairTicksPicture, white));

    // Ammunition, bottom right.
    eng::GameObject& ammo = Widget(e, self, "AmmoText", {{1, 1}, {1, 1}, {-28, -40}, {260, 44}});
    ammo_ = eng::Ref<eng::Text>(&AddText(ammo, 34, eng::TextAlign::MiddleRight, white));
    eng::GameObject& back = Widget(e, self, "ReloadBarBack", {{1, 1}, {1, 1}, {-28, -28}, {160, 8}});
    reloadBack_ = eng::Ref<eng::Image>(&AddImage(back, "", {0, 0, 0, 0.6f}));
    // Same place and size as the dark bar made just before, so it covers that bar as it fills.
    eng::GameObject& bar = Widget(e, self, "ReloadBar", {{1, 1}, {1, 1}, {-28, -28}, {160, 8}});
    reloadBar_ = eng::Ref<eng::Image>(&AddImage(bar, "", {1, 0.85f, 0.3f, 0.95f}));
    // A horizontal fill lets UpdateAmmo show progress through the fill amount alone, without
    // resizing the bar.
    reloadBar_.get()->fillMethod = eng::FillMethod::Horizontal;
    back.SetActive(false);
    bar.SetActive(false);

    // The coin icon left of the balance, and the pop below it.
    eng::GameObject& coin = Widget(e, self, "CoinIcon", {{1, 0}, {1, 0}, {-60, 26}, {30, 30}});
    coin_ = eng::Ref<eng::Image>(&AddImage(coin, kCoinPicture, white));
    eng::GameObject& pop = Widget(e, self, "RewardPop", {{1, 0}, {1, 0}, {-24, 185}, {200, 40}});
    reward_ = eng::Ref<eng::Text>(&AddText(pop, 34, eng::TextAlign::MiddleRight, {1, 0.85f, 0.2f, 1}));
    pop.SetActive(false);

    // The wave: banner across the upper middle, creatures left under the level text.
    eng::GameObject& banner = Widget(e, self, "WaveBanner", {{0.5f, 0}, {0.5f, 0}, {0, 150}, {900, 70}});
    banner_ = eng::Ref<eng::Text>(&AddText(banner, 52, eng::TextAlign::MiddleCenter, {1, 0.93f, 0.75f, 1}));
    banner.SetActive(false);
    eng::GameObject& left = Widget(e, self, "CreaturesLeft", {{0.5f, 0}, {0.5f, 0}, {0, 62}, {320, 30}});
    left_ = eng::Ref<eng::Text>(&AddText(left, 22, eng::TextAlign::MiddleCenter, {1, 0.8f, 0.7f, 1}));

    // The radar, bottom left, with its blips.
    eng::GameObject& radar = Widget(e, self, "Radar", {{0, 1}, {0, 1}, {24, -24}, {kRadarSize, kRadarSize}});
    radar_ = eng::Ref<eng::Image>(&AddImage(radar, kRadarPicture, white));
    blips_.reserve(kBlips);
    for (size_t i = 0; i < kBlips; ++i) {
        // Blips are children of the radar anchored at its centre, so UpdateRadar can give their
        // offsets straight from the middle of the disc.
        eng::GameObject& b = Widget(e, radar, "RadarBlip", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {11, 11}});
        blips_.emplace_back(&AddImage(b, kRadarBlipPicture, {1, 0.25f, 0.15f, 1}));
        b.SetActive(false);
    }
}

void LevelHud::Update() {
    const float now = static_cast<float>(engine().time().time);
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (eng::Image* ticks = ticks_.get()) {
        const eng::GameObject* cross = crosshair.get();
        // The ticks follow the scene's crosshair and disappear whenever it is hidden. With no
        // crosshair assigned they stay on.
        ticks->gameObject().SetActive(!cross || cross->activeInHierarchy());
    }
    UpdateAmmo();
    UpdateCoins(now);
    UpdateWave(now);
    UpdateRadar();
    UpdateHurt(now, dt);
}

void LevelHud::UpdateAmmo() {
    eng::Text* text = ammo_.get();
    if (!text) return;
    const eng::GameObject* player = engine().objects().FindWithTag("Player");
    const auto* fps = player ? player->GetComponent<shooter::FpsPlayer>() : nullptr;
    const shooter::WeaponsManager* weapons = fps ? fps->weaponsManager() : nullptr;
    // Any link from player to weapon may be missing, for instance when there is no player object;
    // the result is then null and the display hides.
    const shooter::Weapon* w = weapons ? weapons->currentWeapon() : nullptr;
    // A weapon without a magazine has nothing to count, so its display is hidden too.
    const bool shows = w && w->magazineSize > 0;
    text->gameObject().SetActive(shows);
    const bool reloading = shows && w->reloading;
    // Both bars are set before the early returns below, so they also disappear when the weapon
    // goes away in the middle of a reload.
    if (eng::Image* bar = reloadBar_.get()) {
        bar->gameObject().SetActive(reloading);
        if (reloading) {
            // With 0.5 s left of a 2 s reload the bar fills to 0.75. The small lower bound on the
            // reload time prevents a division by zero.
            const float left = w->reloadEndTime - static_cast<float>(engine().time().time);
            bar->SetFillAmount(1 - eng::Clamp01(left / std::max(w->reloadTime, 1e-3f)));
        }
    }
    if (eng::Image* back = reloadBack_.get()) back->gameObject().SetActive(reloading);
    if (!shows) return;
    // Text and colour depend on these three values alone, so while none of them changes there is
    // nothing to redo.
    if (w->ammoInMagazine == shownMag_ && w->reserveAmmo == shownReserve_ && reloading == shownReloading_) return;
    shownMag_ = w->ammoInMagazine;
    shownReserve_ = w->reserveAmmo;
    shownReloading_ = reloading;
    AmmoLine(text->text, shownMag_, shownReserve_);
    // An empty magazine reads red; reloading dims the count.
    text->color = shownMag_ == 0 ? eng::Color{1, 0.3f, 0.25f, 1} : eng::Color{1, 1, 1, reloading ? 0.55f : 1.0f};
}

void LevelHud::UpdateCoins(float now) {
    const ScoreManager* store = ScoreManager::Instance(engine());
    if (store) {
        // INT32_MIN means that no balance has been read yet: the first reading only sets the
        // baseline, and coins already held do not pop up as a reward. Spending lowers the baseline
        // without a pop.
        if (lastScore_ != INT32_MIN && store->score > lastScore_) {
            lastReward = store->score - lastScore_;
            // A further gain while the pop is still visible replaces its amount and starts its
            // time again.
            rewardEndTime = now + rewardPopSeconds;
            if (eng::Text* t = reward_.get()) {
                char buf[16] = "+";
                auto [end, ec] = std::to_chars(buf + 1, buf + sizeof buf, lastReward);
                (void)ec;
                t->text.assign(buf, static_cast<size_t>(end - buf));
            }
        }
        lastScore_ = store->score;
        // Keep the icon just left of the balance's digits.
        if (const eng::Text* balance = store->scoreText.get(); balance && balance->text.size() != coinTextLength_) {
            // The icon moves only when the number of characters changes, by 16 pixels for each. A
            // balance of four digits puts it at -24 - 64 - 8 = -96.
            coinTextLength_ = balance->text.size();
            if (eng::Image* c = coin_.get())
                if (auto* r = c->gameObject().GetComponent<eng::RectPlacement>())
                    r->offset.x = -24 - 16.0f * static_cast<float>(coinTextLength_) - 8;
        }
    }
    if (eng::Text* t = reward_.get()) {
        const bool shows = rewardEndTime >= now;
        t->gameObject().SetActive(shows);
        if (shows) {
            // Runs from 0 at the gain to 1 at the end. Halfway, 0.5 gives an alpha of 0.75 and a
            // vertical offset of 165; squaring it keeps the amount readable for longer before it
            // fades.
            const float life = eng::Clamp01(1 - (rewardEndTime - now) / std::max(rewardPopSeconds, 1e-3f));
            t->color.a = 1 - life * life;
            if (auto* r = t->gameObject().GetComponent<eng::RectPlacement>())
                r->offset.y = 185 - 40 * life;  // rises from under the pause button
        }
    }
}

void LevelHud::UpdateWave(float now) {
    const WaveSpawner* spawner = engine().objects().FindFirst<WaveSpawner>();
    const int32_t state = spawner ? static_cast<int32_t>(spawner->State()) : -1;
    // Acts on the change into SPAWNING, not on the state itself, so the text is built and the
    // timer started once per wave.
    if (spawner && state != lastState_ && spawner->State() == WaveSpawner::SpawnState::SPAWNING) {
        // NextWave() counts from 1, as the "Level: N" text does.
        const int32_t number = spawner->NextWave();
        // The list counts from 0, so wave 1 takes its name from waves[0]. A number outside the
        // list, or a wave without a name, leaves just "Wave 3" and the like.
        const int32_t index = number - 1;
        bannerText = "Wave " + std::to_string(number);
        // A plain dash: the HUD font has no long one.
        if (index >= 0 && index < static_cast<int32_t>(spawner->waves.size()) &&
            !spawner->waves[static_cast<size_t>(index)].name.empty())
            bannerText += " - " + spawner->waves[static_cast<size_t>(index)].name;
        if (eng::Text* t = banner_.get()) t->text = bannerText;
        bannerEndTime = now + bannerSeconds;
    }
    // Recorded on every frame, so that leaving SPAWNING and entering it again brings up the next
    // banner.
    lastState_ = state;
    if (eng::Text* t = banner_.get()) {
        const bool shows = bannerEndTime >= now;
        t->gameObject().SetActive(shows);
        // Full strength until the last 0.6 s, then a linear fade: 0.3 s before the end the alpha
        // is 0.5.
        if (shows) t->color.a = eng::Clamp01((bannerEndTime - now) / 0.6f);
    }
    // Creatures still standing: tagged, and not down.
    engine().objects().FindAllWithTag(enemyTag, scratch_);
    int32_t n = 0;
    for (const eng::GameObject* o : scratch_) {
        // A tagged object without this component cannot be down, so it counts as standing.
        // UpdateRadar applies the same rule.
        const auto* a = o->GetComponent<shooter::CreatureAttacker>();
        if (!a || !a->isDown()) ++n;
    }
    creaturesLeft = n;
    if (eng::Text* t = left_.get()) {
        t->gameObject().SetActive(n > 0);
        // Visibility is set on every frame, but the text only when the count differs from the one
        // shown.
        if (n != shownLeft_) {
            shownLeft_ = n;
            char buf[40] = "Creatures left: ";
            // The prefix is 16 characters long, so with up to 11 for the number the 40 bytes are
            // ample.
            const size_t prefix = std::char_traits<char>::length(buf);
            auto [end, ec] = std::to_chars(buf + prefix, buf + sizeof buf, n);
            (void)ec;
            t->text.assign(buf, static_cast<size_t>(end - buf));
        }
    }
}

void LevelHud::UpdateRadar() {
    // Cleared before the early return, so the count does not keep an old value when the camera or
    // the player is missing.
    radarBlips = 0;
    const eng::GameObject* cam = engine().objects().FindWithTag("MainCamera");
    const eng::GameObject* player = engine().objects().FindWithTag("Player");
    if (!cam || !player || !radar_.get()) return;
    const eng::Vec3 fwd = cam->transform().forward();
    const float yaw = std::atan2(fwd.x, fwd.z);
    // Turns world offsets so that the view direction points up the disc; height is ignored.
    // Looking along +x gives c = 0 and s = 1, so a creature at x = 10, z = 0 comes out as x = 0, y
    // = 10, straight ahead.
    const float c = std::cos(yaw), s = std::sin(yaw);
    const eng::Vec3 me = player->transform().position();
    // 85 - 7 = 78 pixels. A blip is 11 wide, so one at the rim still lies within the disc.
    const float half = kRadarSize * 0.5f - 7;
    size_t used = 0;
    for (const eng::GameObject* o : scratch_) {  // this frame's creatures, from UpdateWave
        if (used >= blips_.size()) break;
        const auto* a = o->GetComponent<shooter::CreatureAttacker>();
        if (a && a->isDown()) continue;
        const eng::Vec3 d = o->transform().position() - me;
        // Into the view's frame: x to the right, y ahead.
        float x = d.x * c - d.z * s, y = d.x * s + d.z * c;
        // Distance as a share of the range, where 1 is the rim.
        float r = std::sqrt(x * x + y * y) / std::max(radarRange, 1.0f);
        if (r > 1) {
            // Creatures out of range stay visible at the rim in their true direction. At 100 units
            // with a range of 50, r is 2, and dividing by 2 * 50 leaves a vector of length 1.
            x /= r * radarRange;
            y /= r * radarRange;
            r = 1;
        } else {
            x /= radarRange;
            y /= radarRange;
        }
        // The slot is used up even if its image has gone, so radarBlips counts creatures placed,
        // not images drawn.
        eng::Image* blip = blips_[used++].get();
        if (!blip) continue;
        blip->gameObject().SetActive(true);
        // Ahead is positive y here, but offsets grow down the screen, hence the minus sign.
        if (auto* place = blip->gameObject().GetComponent<eng::RectPlacement>()) place->offset = {x * half, -y * half};
    }
    radarBlips = static_cast<int32_t>(used);
    // Switches off blips left over from a frame with more creatures.
    for (size_t i = used; i < blips_.size(); ++i)
        if (eng::Image* b = blips_[i].get()) b->gameObject().SetActive(false);
}

void LevelHud::UpdateHurt(float now, float dt) {
    const eng::GameObject* player = engine().objects().FindWithTag("Player");
    const auto* fps = player ? player->GetComponent<shooter::FpsPlayer>() : nullptr;
    const eng::GameObject* cam = engine().objects().FindWithTag("MainCamera");
    if (!fps) return;
    if (eng::Image* marker = hurt_.get()) {
        // A negative damage time stands for never hurt. Damage without a source has no direction
        // to point in, so it shows no marker.
        const bool recent = fps->lastDamageTime >= 0 && now - fps->lastDamageTime <= hurtMarkerSeconds &&
                            fps->lastDamageHasSource && cam;
        marker->gameObject().SetActive(recent);
        hurtDirection = -1;
        if (recent) {
            const eng::Vec3 fwd = cam->transform().forward();
            const eng::Vec3 d = fps->lastDamageFrom - player->transform().position();
            // The bearing of the source minus the bearing of the view, both measured from +z
            // towards +x, so 0 is straight ahead and positive values lie to the right.
            const float angle = std::atan2(d.x, d.z) - std::atan2(fwd.x, fwd.z);
            // Rounds to the nearest of the 16 directions. A source directly to the right gives 4,
            // and one to the left gives -4, which the next line turns into 12.
            int dir = static_cast<int>(std::lround(angle / (2 * kPi) * kHurtDirections));
            dir = ((dir % kHurtDirections) + kHurtDirections) % kHurtDirections;
            hurtDirection = dir;
            marker->picture = HurtPictureName(dir);  // a name kept by the catalog: no allocation past the first
            marker->color.a =
                0.95f * eng::Clamp01(1 - (now - fps->lastDamageTime) / std::max(hurtMarkerSeconds, 1e-3f));
        }
    }
    // Low health: the vignette deepens and the heart beats faster.
    const float hp = fps->dead ? 0 : fps->hitPoints;
    // 0 at the threshold and 1 at no health: with lowHealth at 30, 15 hit points give 0.5. A
    // threshold of zero or less would make the division meaningless, so it gives 0.
    const float low = lowHealth > 0 ? eng::Clamp01(1 - hp / lowHealth) : 0;
    // A frame time of zero means the game is stopped, so no heartbeat sounds over a paused level.
    const bool beating = hp < lowHealth && !fps->dead && dt > 0;
    // From one beat a second at the threshold to one every 0.55 s at no health.
    const float interval = 1.0f - 0.45f * low;
    // Peaks at 1 as each interval begins and falls to 0 at its middle.
    const float pulse = beating ? 0.5f + 0.5f * std::cos(2 * kPi * std::fmod(now, interval) / interval) : 0;
    // At low = 0.5 the alpha swings between 0.575 and 0.775. At or above the threshold it is 0,
    // and the image is switched off below.
    vignette = hp < lowHealth ? eng::Clamp01(0.35f + 0.45f * low + 0.2f * pulse) : 0;
    if (eng::Image* v = vignette_.get()) {
        v->color.a = vignette;
        v->gameObject().SetActive(vignette > 0);
    }
    if (beating && now >= nextBeat_) {
        // Counted from this beat, not from the time it was due, so a long frame is not followed by
        // a burst of late beats. The volume rises from 0.4 to 1 as health falls.
        nextBeat_ = now + interval;
        ++heartbeats;
        if (eng::AudioSource* a = audio_.get()) a->PlayOneShot(heartbeatSound, 0.4f + 0.6f * low);
    }
}

}  // namespace level
