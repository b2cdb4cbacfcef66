// The animation service on engine objects: "Animator" components driven by
// the small walker state machine (tests/data/bindings/anim/walker.json), state
// behaviours told about exits, "ClipAnimation" fades, freezing at time scale
// 0, load errors and the console commands.
#include "platform/services/anim/animation_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/engine/engine_fixture.h"

using namespace eng;

namespace {

// A fixed step makes frame counts convert to time: 30 frames are half a second.
constexpr double kDt = 1.0 / 60.0;

// Records every exit it is told about.
struct ExitProbe : StateBehaviour {
    // The state is copied into a string because the view passed to OnStateExit need not outlive
    // the call. The animator is kept only to compare its address.
    struct Call {
        AnimatorComponent* animator;
        std::string state;
    };
    // Shared by all probes, because each animator has its own instance and the tests want one list
    // in call order. It outlives a test, so SetUp clears it.
    static std::vector<Call>& Calls() {
        static std::vector<Call> calls;
        return calls;
    }
    // Runs on each exit, after the call is recorded.
    static std::function<void()>& Then() {
        // Empty means nothing extra runs. Like the list of calls it outlives a test and is reset
        // in SetUp.
        static std::function<void()> then;
        return then;
    }
    void OnStateExit(AnimatorComponent& animator, std::string_view state) override {
        Calls().push_back({&animator, std::string(state)});
        if (Then()) Then()();
    }
};

class AnimBindingTest : public ::testing::Test {
protected:
    // Declared before the engine and so destroyed after it, which keeps the preferences folder in
    // place while the engine shuts down.
    enginetest::TempDir dir;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Controllers refer to behaviours by name, so the name has to be registered before a test
        // loads one.
        RegisterStateBehaviour<ExitProbe>("ExitProbe");
        ExitProbe::Calls().clear();
        ExitProbe::Then() = nullptr;
        EngineConfig cfg;
        cfg.assetsRoot = std::string(PRIMEVAL_TEST_DATA) + "/bindings";
        cfg.prefsPath = (dir.path / "prefs.json").string();
        cfg.echoLog = false;
        engine = std::make_unique<Engine>(cfg);
        // Installed before any objects are added, since the tests build them from the Animator and
        // ClipAnimation kinds.
        InstallAnimService(*engine);
    }

    // Returns whether the load succeeded. The loader's message is dropped unless the caller passes
    // errOut.
    bool Add(const char* json, std::string* errOut = nullptr) {
        std::string err;
        bool ok = engine->loader().AddObjects(Json::parse(json), "inline", err);
        if (errOut) *errOut = err;
        return ok;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    template <class T>
    T& On(const char* name) {
        // Nothing is checked here, so tests assert that Add succeeded before they call this.
        return *engine->objects().Find(name)->GetComponent<T>();
    }
    const ConsoleHandler& Command(const std::string& name) {
        for (const auto& [n, h] : engine->consoleCommands())
            if (n == name) return h;
        // Reached only when no name matches. The failure is recorded, and the empty static handler
        // gives the returned reference something that lives on.
        ADD_FAILURE() << "no console command " << name;
        static ConsoleHandler none;
        return none;
    }

    static constexpr const char* kRaptor =
        R"([{"name": "Raptor", "components": [{"kind": "Animator", "fields": {"controller": "walker"}}]}])";
    // Idle and walk name no layer and share layer 0, while wave sits alone on layer 1. The fade
    // test depends on that split.
    static constexpr const char* kSoldier = R"([{"name": "Soldier", "components": [{"kind": "ClipAnimation",
        "fields": {"clips": [{"name": "idle", "length": 1, "wrap": "Loop"},
                             {"name": "walk", "length": 0.8, "wrap": "Loop"},
                             {"name": "wave", "length": 0.5, "wrap": "Loop", "layer": 1}],
                   "defaultClip": "idle"}}]}])";
};

TEST_F(AnimBindingTest, StateMachineFollowsParametersAndTellsBehaviourOnceOnExit) {
    ASSERT_TRUE(Add(kRaptor));
    AnimatorComponent& anim = On<AnimatorComponent>("Raptor");
    EXPECT_EQ(anim.currentState(), "Idle");

    anim.SetInteger("AnimState", 1);
    // Setting a parameter only stores it; the transition happens in the next step.
    Frames(1);
    EXPECT_EQ(anim.currentState(), "Walk");
    anim.SetInteger("AnimState", 0);
    Frames(1);
    EXPECT_EQ(anim.currentState(), "Idle");

    anim.SetInteger("AnimState", 3);
    Frames(1);
    EXPECT_EQ(anim.currentState(), "Attack");
    // With the parameter back at 0 the attack can end only through its exit time, and Idle does
    // not go straight into another one. Twenty frames are 0.33 s, short of the attack's 0.5 s.
    anim.SetInteger("AnimState", 0);
    Frames(20);  // a third of the half-second attack
    EXPECT_TRUE(ExitProbe::Calls().empty()) << "not left yet";

    // About 0.67 s have now passed since the attack began, beyond its 0.5 s.
    Frames(20);  // past its end: back to Idle through the exit time
    EXPECT_EQ(anim.currentState(), "Idle");
    ASSERT_EQ(ExitProbe::Calls().size(), 1u);
    EXPECT_EQ(ExitProbe::Calls()[0].animator, &anim);
    EXPECT_EQ(ExitProbe::Calls()[0].state, "Attack");
    EXPECT_NE(anim.GetBehaviour<ExitProbe>(), nullptr);

    // Two more seconds in Idle must add no second report of the same exit.
    Frames(120);
    EXPECT_EQ(ExitProbe::Calls().size(), 1u) << "leaving Idle has no behaviour";
}

TEST_F(AnimBindingTest, EachAnimatorHasItsOwnBehaviourInstanceAndParameters) {
    ASSERT_TRUE(Add(R"([
        {"name": "A", "components": [{"kind": "Animator", "fields": {"controller": "walker"}}]},
        {"name": "B", "components": [{"kind": "Animator", "fields": {"controller": "walker"}}]}])"));
    AnimatorComponent& a = On<AnimatorComponent>("A");
    AnimatorComponent& b = On<AnimatorComponent>("B");
    // Both components point to one shared asset, while the behaviour instances and parameter
    // values belong to each animator.
    EXPECT_EQ(a.controller.asset, b.controller.asset) << "the asset is loaded once";
    EXPECT_NE(a.GetBehaviour<ExitProbe>(), b.GetBehaviour<ExitProbe>());

    a.SetBool("die", true);
    a.SetFloat("blend", 2.5f);
    Frames(1);
    EXPECT_EQ(a.currentState(), "Die");
    EXPECT_EQ(b.currentState(), "Idle");
    EXPECT_FLOAT_EQ(a.GetFloat("blend"), 2.5f);
    // B still has the controller's starting value of 0.5, untouched by the write to A.
    EXPECT_FLOAT_EQ(b.GetFloat("blend"), 0.5f);
}

TEST_F(AnimBindingTest, UnknownParameterChangesNothingAndIsLoggedOnce) {
    ASSERT_TRUE(Add(kRaptor));
    AnimatorComponent& anim = On<AnimatorComponent>("Raptor");
    for (int i = 0; i < 5; ++i) {
        anim.SetInteger("AnimSate", 1);  // misspelt, every frame as game code would
        anim.SetInteger("die", 1);       // wrong type
        Frames(1);
    }
    // An AnimState of 1 leads to Walk, so staying in Idle shows that the misspelt name did not
    // reach it.
    EXPECT_EQ(anim.currentState(), "Idle");
    size_t warnings = 0;
    // Counts only warnings that name the object, as other parts of the engine may log too.
    for (const LogLine& l : engine->log().Buffered())
        warnings += l.level == LogLevel::Warning && l.text.find("Raptor") != std::string::npos;
    // One for each of the two mistakes, although both were repeated over five frames; logging
    // every call would give ten.
    EXPECT_EQ(warnings, 2u);
}

// An animator steps only while it is enabled on an active object, as the
// engine tells it through OnEnable / OnDisable, also when a state behaviour of
// an earlier animator changes that in the middle of the pass.
TEST_F(AnimBindingTest, OnlyActiveAndEnabledAnimatorsAdvance) {
    // Each change receives the parent and its child B. The advances flag says whether B's time
    // must grow in the frame the change applies to.
    const struct {
        const char* name;
        bool midPass;  // applied by a behaviour of an earlier animator during the pass
        std::function<void(GameObject& pack, GameObject& b)> change;
        bool advances;
    } cases[] = {
        {"unchanged", false, [](GameObject&, GameObject&) {}, true},
        {"disabled", false, [](GameObject&, GameObject& b) { b.GetComponent<AnimatorComponent>()->SetEnabled(false); },
         false},
        {"disabled and enabled again", false,
         [](GameObject&, GameObject& b) {
             // Off and on again between two steps must leave the animator in the pass, not drop it
             // for good.
             b.GetComponent<AnimatorComponent>()->SetEnabled(false);
             b.GetComponent<AnimatorComponent>()->SetEnabled(true);
         },
         true},
        {"object inactive", false, [](GameObject&, GameObject& b) { b.SetActive(false); }, false},
        {"parent inactive", false, [](GameObject& pack, GameObject&) { pack.SetActive(false); }, false},
        {"parent inactive and active again", false,
         [](GameObject& pack, GameObject&) {
             pack.SetActive(false);
             pack.SetActive(true);
         },
         true},
        {"disabled mid-pass", true,
         [](GameObject&, GameObject& b) { b.GetComponent<AnimatorComponent>()->SetEnabled(false); }, false},
        {"parent inactive mid-pass", true, [](GameObject& pack, GameObject&) { pack.SetActive(false); }, false},
        {"enabled mid-pass", true,
         [](GameObject&, GameObject& b) { b.GetComponent<AnimatorComponent>()->SetEnabled(true); }, true},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Objects from earlier cases stay in the engine, so a number in each name keeps the
        // lookups on this case's own objects.
        const std::string k = std::to_string(n++);
        // The actor comes first in the pass; B is a child of Pack.
        ASSERT_TRUE(Add(("[{\"name\": \"A" + k +
                         R"(", "components": [{"kind": "Animator", "fields": {"controller": "walker"}}]},
                       {"name": "Pack)" + k + R"(", "children": [{"name": "B)" + k +
                         R"(", "components": [{"kind": "Animator", "fields": {"controller": "walker"}}]}]}])")
                            .c_str()));
        GameObject& pack = *engine->objects().Find("Pack" + k);
        GameObject& b = *engine->objects().FindByPath("Pack" + k + "/B" + k);
        AnimatorComponent& actor = On<AnimatorComponent>(("A" + k).c_str());
        AnimatorComponent& watched = *b.GetComponent<AnimatorComponent>();
        Frames(2);
        // Drops anything recorded earlier, because the loop below takes an empty list to mean that
        // the attack is still running.
        ExitProbe::Calls().clear();
        if (!tc.midPass) {
            // The change is applied between steps here, so the single frame that follows shows its
            // whole effect.
            tc.change(pack, b);
            const float before = watched.normalizedTime();
            Frames(1);
            EXPECT_EQ(watched.normalizedTime() > before, tc.advances);
            continue;
        }
        // The actor attacks; leaving the attack runs the change.
        if (tc.advances) watched.SetEnabled(false);
        actor.SetInteger("AnimState", 3);
        Frames(1);
        // Without this the actor would be told to attack again as soon as it was back in Idle.
        actor.SetInteger("AnimState", 0);
        // Runs inside the actor's own step, before the pass gets to B, so B's state changes while
        // the engine is still going through its animators.
        ExitProbe::Then() = [&] {
            tc.change(pack, b);
            ExitProbe::Then() = nullptr;
        };
        float before = watched.normalizedTime();
        // The limit of 120 frames, two seconds, ends the loop if the exit never comes; the assert
        // below then reports it.
        for (int frame = 0; frame < 120 && ExitProbe::Calls().empty(); ++frame) {
            // Sampled again before each step, so at the end it holds B's time from just before the
            // frame in which the actor left its attack.
            before = watched.normalizedTime();
            Frames(1);
        }
        ASSERT_EQ(ExitProbe::Calls().size(), 1u);
        // Compares across that one frame only. An animator disabled mid-pass must not move even
        // though it was enabled when the pass began, and one enabled mid-pass must move in that
        // same frame.
        EXPECT_EQ(watched.normalizedTime() > before, tc.advances);
    }
}

TEST_F(AnimBindingTest, AnimationsFreezeWhileTimeScaleIsZero) {
    ASSERT_TRUE(Add(kRaptor));
    ASSERT_TRUE(Add(kSoldier));
    AnimatorComponent& anim = On<AnimatorComponent>("Raptor");
    ClipAnimation& clips = On<ClipAnimation>("Soldier");
    Frames(10);
    const float animTime = anim.normalizedTime();
    const float clipTime = clips.player().Find("idle")->timeSeconds;
    // Both times have to be above zero first, or animations that never ran would pass as frozen.
    ASSERT_GT(animTime, 0);
    ASSERT_GT(clipTime, 0);

    engine->SetTimeScale(0);
    // Set while paused, the value is kept and takes effect in the first step after time runs
    // again.
    anim.SetInteger("AnimState", 1);
    Frames(30);
    EXPECT_EQ(anim.currentState(), "Idle") << "no transition while paused";
    EXPECT_FLOAT_EQ(anim.normalizedTime(), animTime);
    EXPECT_FLOAT_EQ(clips.player().Find("idle")->timeSeconds, clipTime);

    engine->SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(anim.currentState(), "Walk");
    EXPECT_GT(clips.player().Find("idle")->timeSeconds, clipTime);
}

TEST_F(AnimBindingTest, CrossFadeHandsTheLayerToTheNewClip) {
    ASSERT_TRUE(Add(kSoldier));
    ClipAnimation& clips = On<ClipAnimation>("Soldier");
    EXPECT_EQ(clips.playingClips(), std::vector<std::string>{"idle"}) << "playAutomatically";

    // Both clips now play, which also sets up the later check that a fade on layer 0 does not end
    // wave.
    ASSERT_TRUE(clips.PlayClip("wave"));  // layer 1 leaves layer 0 alone
    EXPECT_TRUE(clips.IsPlaying("idle"));

    ASSERT_TRUE(clips.CrossFade("walk", 0.5f));
    // 15 frames are 0.25 s, half of the 0.5 s fade, so both clips must still count as playing.
    Frames(15);
    EXPECT_TRUE(clips.IsPlaying("idle")) << "still fading out";
    EXPECT_TRUE(clips.IsPlaying("walk"));
    // 45 frames in all are 0.75 s, past the end of the fade: idle is gone, walk has full weight
    // and wave goes on.
    Frames(30);
    EXPECT_EQ(clips.playingClips(), (std::vector<std::string>{"walk", "wave"}));
    EXPECT_FLOAT_EQ(clips.player().Find("walk")->weight, 1.0f);

    EXPECT_FALSE(clips.CrossFade("run", 0.5f)) << "no such clip";
    // A fade to an unknown clip must fail without disturbing what is already playing.
    EXPECT_TRUE(clips.IsPlaying("walk"));
    // Takes no clip name and has to end the clips on both layers.
    clips.Stop();
    EXPECT_FALSE(clips.IsPlayingAny());
}

TEST_F(AnimBindingTest, BadAnimationDataFailsTheLoadSayingWhere) {
    // Pairs objects that must not load with pieces of text the error has to contain, so the rest
    // of the message is free to change.
    struct Case {
        const char* objects;
        std::vector<std::string> expected;
    } cases[] = {
        {R"([{"name": "X", "components": [{"kind": "Animator", "fields": {"controller": "bad_behaviour"}}]}])",
         {"bad_behaviour.json", "state 'Hurt'", "'NoSuchBehaviour'", "field 'controller'"}},
        {R"([{"name": "X", "components": [{"kind": "Animator", "fields": {"controller": "nowhere"}}]}])",
         {"nowhere.json", "cannot open"}},
        {R"([{"name": "X", "components": [{"kind": "Animator", "fields": {"controller": "../walker"}}]}])",
         {"may only use"}},
        {R"([{"name": "X", "components": [{"kind": "ClipAnimation", "fields": {"clips": [
            {"name": "idle", "length": 1}, {"name": "idle", "length": 2}]}}]}])",
         {"field 'clips'", "[1]", "'idle' is listed twice"}},
        {R"([{"name": "X", "components": [{"kind": "ClipAnimation", "fields": {"clips": [
            {"name": "idle", "length": 0}]}}]}])",
         {"'idle'", "length must be above 0"}},
        {R"([{"name": "X", "components": [{"kind": "ClipAnimation", "fields": {"clips": [
            {"name": "idle", "wrap": "PingPong"}]}}]}])",
         {"wrap", "PingPong"}},
    };
    for (const Case& c : cases) {
        std::string err;
        // Expects rather than asserts, so one case that loads by mistake does not hide the results
        // of the others.
        EXPECT_FALSE(Add(c.objects, &err)) << c.objects;
        for (const std::string& e : c.expected) EXPECT_NE(err.find(e), std::string::npos) << e << " in: " << err;
    }
    // Every case uses the name X, so this single lookup would find anything left behind by any of
    // them.
    EXPECT_EQ(engine->objects().Find("X"), nullptr) << "nothing half-built runs";
}

TEST_F(AnimBindingTest, ConsoleCommandsAnswerTheDocumentedShapes) {
    ASSERT_TRUE(Add(kRaptor));
    ASSERT_TRUE(Add(kSoldier));
    On<AnimatorComponent>("Raptor").SetInteger("AnimState", 1);
    Frames(3);

    Json anim;
    // The handler is called directly, with the split arguments, the same text as one string, and
    // the reply to fill in.
    ASSERT_TRUE(Command("anim")({"Raptor"}, "Raptor", anim)) << anim.dump();
    EXPECT_EQ(anim["state"], "Walk");
    EXPECT_GT(anim["normalizedTime"].get<double>(), 0);
    // Compares the whole object, so a missing or an extra parameter fails as well. AnimState has
    // the value set above and the rest keep their starting values.
    EXPECT_EQ(anim["params"], (Json{{"AnimState", 1}, {"die", false}, {"blend", 0.5}, {"Attack", false}}));

    Json clips;
    ASSERT_TRUE(Command("clips")({"Soldier"}, "Soldier", clips)) << clips.dump();
    EXPECT_EQ(clips["playing"], Json::array({"idle"}));

    Json err;
    // Soldier exists but lacks the component, while Nobody below does not exist at all; both must
    // answer with an error text.
    EXPECT_FALSE(Command("anim")({"Soldier"}, "Soldier", err)) << "no Animator there";
    EXPECT_TRUE(err["error"].is_string());
    // Emptied so that the first error cannot stand in for the second.
    err = Json();
    EXPECT_FALSE(Command("clips")({"Nobody"}, "Nobody", err));
    EXPECT_TRUE(err["error"].is_string());
}

}  // namespace
