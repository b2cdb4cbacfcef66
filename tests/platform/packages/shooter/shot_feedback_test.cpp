// What a shot looks and sounds like: the flash and its light, the kick, the
// gun's own sound, tracers, impact puffs by surface, the hit and kill
// markers, aiming down the sights and the sniper's scope.
#include "rig_fixture.h"

#include "platform/engine/model.h"
#include "platform/services/audio/audio_source_component.h"
#include "platform/packages/shooter/shot_feedback.h"
#include "platform/packages/shooter/weapon_feel.h"

namespace shootertest {
namespace {

constexpr int kFeedbackKnife = 0, kFeedbackPistol = 1, kFeedbackRifle = 3, kFeedbackSniper = 5;

// A creature that goes down on its second hit.
class FallingTarget : public eng::Component, public shooter::WeaponHitReceiver, public shooter::CreatureAttacker {
public:
    int32_t hits = 0;
    static void Describe(eng::TypeBuilder<FallingTarget>&) {}
    void OnWeaponHit(const shooter::WeaponHit&) override { ++hits; }
    int32_t attackBeats() const override { return 0; }
    bool isDown() const override { return hits >= 2; }
};

class ShotFeedbackTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        eng::RegisterKind<FallingTarget>("FallingTarget");
    }
    shooter::ShotFeedback& feedback() const { return *weapons().GetComponent<shooter::ShotFeedback>(); }
    const shooter::WeaponFeel& feel() const { return *weapon().GetComponent<shooter::WeaponFeel>(); }
    eng::Vec3 GunPlace() const { return weapon().transform().localPosition(); }
    eng::AudioSource& source() const { return *weapons().GetComponent<eng::AudioSource>(); }
    // Objects of that name showing now (lookups skip inactive objects).
    int ActiveNamed(const char* name) const {
        int n = 0;
        for (const eng::Model* m : engine->objects().FindAll<eng::Model>()) n += m->gameObject().name() == name ? 1 : 0;
        return n > 0 ? n : (engine->objects().Find(name) ? 1 : 0);
    }
    // The colour of the impact puff showing now (there is one).
    eng::Color PuffColour() const {
        for (const eng::Model* m : engine->objects().FindAll<eng::Model>())
            if (m->gameObject().name() == "ShotImpact") return m->tint;
        ADD_FAILURE() << "no impact puff shows";
        return {};
    }
};

TEST_F(ShotFeedbackTest, ARifleShotFlashesKicksSoundsAndDrawsATracerThenAllSettles) {
    LoadScene();
    Equip(kFeedbackRifle);
    const eng::Vec3 rest = GunPlace();
    look().vertical = 30;  // at the sky: nothing to strike
    Frames(2);
    Click();
    EXPECT_TRUE(feedback().flashing);
    EXPECT_GT(feedback().flashIntensity(), 0);
    EXPECT_LT(eng::Distance(feedback().flashPosition, weapon().transform().TransformPoint(feel().muzzle)), 0.2f);
    EXPECT_GT(feedback().kick, 0.3f);
    EXPECT_LT(GunPlace().z, rest.z - 0.005f);  // thrown back
    EXPECT_TRUE(source().IsPlaying());
    EXPECT_EQ(feedback().tracersShown, 1);
    EXPECT_EQ(ActiveNamed("ShotTracer"), 1);
    EXPECT_EQ(ActiveNamed("MuzzleFlash"), 1);
    EXPECT_EQ(feedback().impactsShown, 0);
    Seconds(0.6);
    EXPECT_FALSE(feedback().flashing);
    EXPECT_FLOAT_EQ(feedback().flashIntensity(), 0);
    EXPECT_LT(feedback().kick, 0.01f);
    EXPECT_LT(eng::Distance(GunPlace(), rest), 0.002f);
    EXPECT_EQ(ActiveNamed("ShotTracer"), 0);
    EXPECT_EQ(ActiveNamed("MuzzleFlash"), 0);
    // A pistol has no tracers.
    Equip(kFeedbackPistol);
    Click();
    EXPECT_TRUE(feedback().flashing);
    EXPECT_EQ(feedback().tracersShown, 1);
}

TEST_F(ShotFeedbackTest, ImpactsTakeTheColourOfWhatWasStruck) {
    struct Case {
        const char* tag;
        bool ground;  // the shot goes into the ground in front
        eng::Color (*colour)(const shooter::ShotFeedback&);
    };
    // Props; a creature's blood is its own effect, not a puff (the next test).
    const Case cases[] = {
        {"Wood", false, [](const shooter::ShotFeedback& f) { return f.splinterColor; }},
        {"Untagged", false, [](const shooter::ShotFeedback& f) { return f.dustColor; }},
        {"Untagged", true, [](const shooter::ShotFeedback& f) { return f.dustColor; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.ground ? " (ground)" : ""));
        Json thing = TargetObject("Thing", {0, 0, 8}, false, c.tag);
        thing["components"].erase(0);  // a prop: it takes no hits
        LoadScene(Json::array({thing}));
        engine->objects().Find("Thing")->transform().SetPosition({0, GroundAt(0, 8), c.ground ? 30.0f : 8.0f});
        Equip(kFeedbackPistol);
        if (c.ground) look().vertical = -40;
        Frames(2);
        Click();
        ASSERT_EQ(feedback().impactsShown, 1);
        const eng::Color want = c.colour(feedback());
        const eng::Color got = PuffColour();
        EXPECT_FLOAT_EQ(got.r, want.r);
        EXPECT_FLOAT_EQ(got.g, want.g);
        Seconds(1);
        EXPECT_EQ(ActiveNamed("ShotImpact"), 0);
    }
}

TEST_F(ShotFeedbackTest, ACreatureHitShowsOneBloodEffectOnThePartHitAndNoPuff) {
    // Hit volumes on a child, as the dinosaurs' bones are.
    LoadScene(Json::array({TargetObject("Beast", {0, 0, 8}, true, "Flesh")}));
    eng::GameObject* beast = engine->objects().Find("Beast");
    beast->transform().SetPosition({0, GroundAt(0, 8), 8});
    Equip(kFeedbackPistol);
    Frames(2);
    Click();
    ASSERT_EQ(beast->GetComponent<HitCounter>()->hits, 1);
    EXPECT_EQ(feedback().impactsShown, 0);
    EXPECT_EQ(ActiveNamed("ShotImpact"), 0);
    ASSERT_EQ(ActiveNamed("BloodSplash"), 1);
    eng::GameObject* blood = engine->objects().FindAnyByName("BloodSplash");
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->transform().parent(), &engine->objects().FindByPath("Beast/Hull")->transform());
    // It stays on the wound as the creature moves.
    const eng::Vec3 was = blood->transform().position();
    const eng::Vec3 home = beast->transform().position();
    beast->transform().SetPosition(home + eng::Vec3{2, 0, 0});
    EXPECT_LT(eng::Distance(blood->transform().position(), was + eng::Vec3{2, 0, 0}), 1e-4f);

    // Without a blood effect of its own the puff shows the blood.
    weapons().fleshHitEffect = {};
    beast->transform().SetPosition(home);
    Seconds(0.5);
    Click();
    ASSERT_EQ(feedback().impactsShown, 1);
    EXPECT_FLOAT_EQ(PuffColour().r, feedback().bloodColor.r);
}

TEST_F(ShotFeedbackTest, AHitShowsTheMarkerAndTheShotThatBringsATargetDownAStrongerOne) {
    Json target = TargetObject("Raptor", {0, 0, 8});
    target["components"] = Json::array({{{"kind", "FallingTarget"}}, target["components"][1], target["components"][2]});
    LoadScene(Json::array({target}));
    engine->objects().Find("Raptor")->transform().SetPosition({0, GroundAt(0, 8), 8});
    Equip(kFeedbackPistol);
    look().horizontal = 40;  // a miss first: no marker
    Frames(2);
    Click();
    EXPECT_EQ(ActiveNamed("HitMarker"), 0);
    look().horizontal = 0;
    Seconds(0.4);
    Click();
    EXPECT_EQ(ActiveNamed("HitMarker"), 1);
    EXPECT_FALSE(feedback().killMarker);
    EXPECT_EQ(weapon().kills, 0);
    Seconds(0.4);
    EXPECT_EQ(ActiveNamed("HitMarker"), 0);  // short
    Click();
    EXPECT_EQ(ActiveNamed("HitMarker"), 1);
    EXPECT_TRUE(feedback().killMarker);
    EXPECT_EQ(weapon().kills, 1);
    Seconds(0.3);
    EXPECT_EQ(ActiveNamed("HitMarker"), 1);  // a kill's marker stays longer
    // A hit on a target already down is a hit, not another kill.
    Seconds(0.4);
    Click();
    EXPECT_EQ(weapon().kills, 1);
    EXPECT_FALSE(feedback().killMarker);
}

TEST_F(ShotFeedbackTest, AimingBringsTheGunToTheCentreAndTheSniperLooksThroughItsScope) {
    LoadScene();
    Equip(kFeedbackPistol);
    const eng::Vec3 rest = GunPlace();
    Button(1, true);
    Seconds(1);
    EXPECT_LT(eng::Distance(GunPlace(), feel().aimPosition), 0.002f);
    EXPECT_NEAR(GunPlace().x, 0, 0.01f);
    EXPECT_FALSE(feedback().scoped);
    Button(1, false);
    Seconds(1);
    EXPECT_LT(eng::Distance(GunPlace(), rest), 0.002f);

    Equip(kFeedbackSniper);
    Button(1, true);
    Seconds(1);
    EXPECT_TRUE(feedback().scoped);
    EXPECT_EQ(ActiveNamed("ScopeOverlay"), 1);
    EXPECT_FALSE(weapon().GetComponent<eng::Model>()->enabled());  // the gun would fill the lens
    Button(1, false);
    Seconds(1);
    EXPECT_FALSE(feedback().scoped);
    EXPECT_EQ(ActiveNamed("ScopeOverlay"), 0);
    EXPECT_TRUE(weapon().GetComponent<eng::Model>()->enabled());
}

TEST_F(ShotFeedbackTest, TheGunIsHeardAgainAfterALevelMutedEverySource) {
    // A level mutes every source on a pause or a revive and may not unmute
    // them; the package's own sounds must not stay silent for good.
    LoadScene();
    Equip(kFeedbackPistol);
    for (eng::AudioSource* s : engine->objects().FindAll<eng::AudioSource>()) s->mute = true;
    Click();
    EXPECT_FALSE(source().mute);
    EXPECT_TRUE(source().IsPlaying());
    // The knife has its swish.
    Equip(kFeedbackKnife);
    source().Stop();
    source().mute = true;
    Click();
    EXPECT_FALSE(source().mute);
    EXPECT_TRUE(source().IsPlaying());
}

}  // namespace
}  // namespace shootertest
