// The "Jungle" level played headless on the real assets: the player tells
// the ranger squad to follow, walks them up the path over the river's ford
// towards the poachers' camp; the poacher patrol sees the player, engages,
// fires and hurts the player; the rangers fight the poachers and at least one
// poacher dies. Every milestone goes to the log as "Jungle scenario: ...",
// and the test checks the log, so a failing run says how far it got.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "npc/ai.h"
#include "platform/engine/terrain.h"
#include "platform/packages/shooter/character_damage.h"
#include "platform/packages/shooter/fps_player.h"
#include "platform/packages/shooter/mouse_look.h"
#include "platform/packages/shooter/npc_attack.h"
#include "support/game_fixture.h"

namespace {

constexpr double kScenarioDt = 1.0 / 60.0;
constexpr float kPi = 3.14159265f;

class JungleScenario : public testsupport::GameTest {
protected:
    void SetUp() override { Boot(PRIMEVAL_ASSETS, 7); }

    void Note(const std::string& what) { engine->log().Info("Jungle scenario: " + what); }
    bool Logged(const std::string& what) const { return engine->log().Contains("Jungle scenario: " + what); }

    eng::GameObject& Player() { return *engine->objects().FindWithTag("Player"); }
    shooter::FpsPlayer& PlayerBody() { return *Player().GetComponent<shooter::FpsPlayer>(); }
    // The dead are removed after a while: held by reference, not pointer.
    std::vector<eng::Ref<npc::AI>> Squad(const std::string& prefix) {
        std::vector<eng::Ref<npc::AI>> out;
        for (int i = 1; i <= 3; ++i)
            if (eng::GameObject* o = engine->objects().Find(prefix + std::to_string(i)))
                out.emplace_back(o->GetComponent<npc::AI>());
        return out;
    }
    float Ground(float x, float z) const { return engine->objects().FindFirst<eng::Terrain>()->HeightAt(x, z); }
    // Turns the view (the look angles, which the body follows) towards a
    // point, `pitch` degrees up.
    void Face(eng::Vec3 point, float pitch = 0) {
        const eng::Vec3 d = point - Player().transform().position();
        shooter::MouseLook* look = engine->objects().FindFirst<shooter::MouseLook>();
        look->horizontal = std::atan2(d.x, d.z) * 180 / kPi;
        look->vertical = pitch;
    }
    // The player walks to (x, z) at `speed`, on the ground, facing the way.
    void WalkTo(float x, float z, float speed) {
        eng::Vec3 at = Player().transform().position();
        const eng::Vec3 goal{x, Ground(x, z) + 0.2f, z};
        Face(goal);
        while (std::hypot(goal.x - at.x, goal.z - at.z) > 0.1f) {
            const eng::Vec3 d{goal.x - at.x, 0, goal.z - at.z};
            const float len = std::hypot(d.x, d.z);
            const float step = std::min(len, speed * static_cast<float>(kScenarioDt));
            at = {at.x + d.x / len * step, 0, at.z + d.z / len * step};
            at.y = Ground(at.x, at.z) + 0.2f;
            Player().transform().SetPosition(at);
            console->RunFrames(1);
        }
    }
    static float Flat(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

}  // namespace

TEST_F(JungleScenario, PoachersHurtThePlayerAndTheFollowingRangersFightThemUntilOneDies) {
    Run("load Jungle");
    // The dinosaurs' waves stay out of this fight.
    Run("set WaveSpawner.active false");
    console->RunFrames(60);
    std::vector<eng::Ref<npc::AI>> rangers = Squad("Ranger"), poachers = Squad("Poacher");
    ASSERT_EQ(rangers.size(), 3u);
    ASSERT_EQ(poachers.size(), 3u);

    // The use action on each ranger in turn, from within reach: each one
    // starts following.
    for (const eng::Ref<npc::AI>& r : rangers) {
        const eng::Vec3 at = r->transform().position();
        WalkTo(at.x, at.z - 1.8f, 3);
        Face(at, -20);  // at the chest: the eye is about level with the head
        console->RunFrames(2);
        EXPECT_EQ(Run("call Player:FpsPlayer.UseObject")["result"], true) << r->gameObject().name();
        console->RunFrames(36);
        if (r->followPlayer) Note(r->gameObject().name() + " follows");
    }

    // Up the path, over the ford, to within sight of the camp.
    const float path[][2] = {{6, 24}, {15, 47}, {20, 60}, {24, 70}};
    for (const auto& p : path) WalkTo(p[0], p[1], 3.5f);
    int near = 0;
    for (const eng::Ref<npc::AI>& r : rangers)
        if (r && Flat(r->transform().position(), Player().transform().position()) < 12) ++near;
    if (near == 3) Note("the squad kept up with the player at the camp");

    // Hold there while the fight plays out (at most 60 s); the player is
    // patched up when low so the game-over panel does not stop the fight.
    Face({34, 0, 96});
    const eng::GameObject* playerPlacement = &Player();
    bool seen = false, fired = false, hurt = false, rangersFought = false, poacherDied = false;
    float healed = 0;
    for (int frame = 0; frame < 60 * 60 && !(poacherDied && hurt); ++frame) {
        console->RunFrames(1);
        for (const eng::Ref<npc::AI>& p : poachers) {
            if (!p) continue;
            if (!seen && p->target.get() && p->targetVisible &&
                (p->target.get() == playerPlacement ||
                 p->target.get()->transform().parent() == &Player().transform())) {
                seen = true;
                Note(p->gameObject().name() + " sees the player");
            }
            if (!fired && p->attackComponent->shotsFired > 0) {
                fired = true;
                Note(p->gameObject().name() + " fires");
            }
        }
        if (!hurt && PlayerBody().damageTaken > healed) {
            hurt = true;
            Note("the player is hurt");
        }
        if (PlayerBody().hitPoints < 40) {
            healed = PlayerBody().damageTaken;
            PlayerBody().HealPlayer(100);
        }
        for (const eng::Ref<npc::AI>& r : rangers)
            if (r && !rangersFought && r->TargetAIComponent.get() && r->attackComponent->shotsFired > 0) {
                rangersFought = true;
                Note(r->gameObject().name() + " fights " + r->TargetAIComponent->gameObject().name());
            }
        for (const eng::Ref<npc::AI>& p : poachers)
            if (p && !poacherDied && p->gameObject().GetComponent<shooter::CharacterDamage>()->dead) {
                poacherDied = true;
                Note(p->gameObject().name() + " dies");
            }
    }

    for (const char* line : {"Ranger1 follows", "Ranger2 follows", "Ranger3 follows",
                             "the squad kept up with the player at the camp", "the player is hurt"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(rangersFought);
    EXPECT_TRUE(poacherDied);
    EXPECT_FALSE(PlayerBody().dead);
    for (const eng::LogLine& l : engine->log().Buffered())
        if (l.text.rfind("Jungle scenario", 0) == 0) std::printf("%s\n", l.text.c_str());
}
