/*
 * Tests the Animator, the running side of a loaded controller: parameters go in through setters,
 * Update moves time and fires transitions, and states, blend progress and exit notices come out.
 * Some tests drive the game's own asset files, so their numbers depend on those files as well as
 * on the code; others use tiny machines written in place. The last test feeds random machines and
 * the same random input to the Animator and to EveryFrameMachine, a plain model of the same rules,
 * and demands equal results after each frame. A change to the timing rules therefore has to be
 * made in both.
 */
#include "platform/services/anim/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/math.h"

using namespace eng;

namespace {

std::shared_ptr<const AnimatorController> LoadAsset(const std::string& name) {
    return AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/" + name);
}

// Steps in 1/60 s frames, the way the engine drives it.
void Play(Animator& a, float seconds) {
    const float dt = 1.0f / 60.0f;
    // The margin keeps rounding in the running sum from adding a frame: 0.5 s gives 30 updates,
    // while a sum that ends just short of 0.5 would otherwise allow a 31st.
    for (float t = 0; t < seconds - 1e-5f; t += dt) a.Update(dt);
}

struct ExitRecord {
    std::string state;
    std::vector<std::string> behaviours;
};

}  // namespace

TEST(AnimatorStates, AnimStateWalksTheDinosaurThroughIdleWalkRunAttack) {
    Animator a(LoadAsset("dinosaur.json"));
    EXPECT_EQ(a.CurrentState().name, "Idle");

    const struct {
        int animState;
        const char* state;
        float blendSeconds;  // as in dinosaur.json
    } steps[] = {{1, "Walk", 0.25f}, {2, "Run", 0.2f}, {3, "Attack", 0.15f}, {0, "Idle", 0.25f}};
    std::string previous = "Idle";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.state);
        ASSERT_TRUE(a.SetInt("AnimState", s.animState));
        a.Update(0.01f);
        // The blend keeps the source as the current state until it completes.
        ASSERT_TRUE(a.IsInTransition());
        EXPECT_EQ(a.CurrentState().name, previous);
        EXPECT_EQ(a.NextState().name, s.state);
        a.Update(0.1f);  // the blend starts after the frame that fired it
        EXPECT_TRUE(a.IsInTransition());
        // For Walk this is 0.1 / 0.25 = 0.4; if the firing frame counted too, it would be 0.11 /
        // 0.25 = 0.44 and fail.
        EXPECT_NEAR(a.TransitionProgress(), 0.1f / s.blendSeconds, 1e-4f);
        Play(a, 0.5f);
        EXPECT_FALSE(a.IsInTransition());
        EXPECT_EQ(a.CurrentState().name, s.state);
        previous = s.state;
    }
}

// Both parameters are set before the first update, so AnimState gets no head start over die.
TEST(AnimatorStates, DieWinsOverAnimStateAndStays) {
    Animator a(LoadAsset("dinosaur.json"));
    a.SetInt("AnimState", 2);
    a.SetBool("die", true);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    a.SetInt("AnimState", 0);  // a dead dinosaur's behaviour may still write this
    Play(a, 3.0f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    EXPECT_GT(a.CurrentState().normalizedTime, 1.0f);  // non-looping time runs on past the end
}

TEST(AnimatorStates, SettingTheSameIntEveryFrameDoesNotRestartTheState) {
    Animator a(LoadAsset("deer.json"));
    a.SetInt("AnimState", 1);
    Play(a, 0.5f);
    ASSERT_EQ(a.CurrentState().name, "Walk");
    float before = a.CurrentState().normalizedTime;
    for (int i = 0; i < 60; ++i) {
        a.SetInt("AnimState", 1);
        a.Update(1.0f / 60.0f);
        ASSERT_FALSE(a.IsInTransition());
    }
    // One more second of a 1.1 s loop: time counts cycles and passes 1.
    EXPECT_NEAR(a.CurrentState().normalizedTime, before + 1.0f / 1.1f, 1e-3f);
    EXPECT_GT(a.CurrentState().normalizedTime, 1.0f);
}

// Neither transition gives a duration, so each switch is complete within the update that fires it
// and the state can be checked straight away.
TEST(AnimatorTriggers, TriggerFiresOneTransitionAndIsConsumed) {
    auto c = AnimatorController::Parse(R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "states": [{"name": "A", "length": 1, "loop": true}, {"name": "B", "length": 0.5}],
      "transitions": [
        {"from": "A", "to": "B", "conditions": [{"param": "Go", "mode": "if"}]},
        {"from": "B", "to": "A", "exitTime": 1.0}
      ]})",
                                       "trigger.json");
    Animator a(c);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "A");  // an unset trigger holds nothing open

    ASSERT_TRUE(a.SetTrigger("Go"));
    EXPECT_TRUE(a.GetBool("Go"));
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "B");
    EXPECT_FALSE(a.GetBool("Go"));

    // 0.6 s of a 0.5 s state brings the normalized time to 1.2, past the exit time of 1.0.
    a.Update(0.6f);  // B's exit time returns the machine to A ...
    EXPECT_EQ(a.CurrentState().name, "A");
    a.Update(0.1f);  // ... and the spent trigger does not send it back
    EXPECT_EQ(a.CurrentState().name, "A");

    a.SetTrigger("Go");
    a.ResetTrigger("Go");
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "A");
}

TEST(AnimatorTriggers, NpcShotRestartsTheAttackStateEachTime) {
    Animator a(LoadAsset("npc.json"));
    a.SetInt("AnimState", 3);
    a.SetTrigger("Attack");
    Play(a, 0.3f);
    ASSERT_EQ(a.CurrentState().name, "Attack");
    EXPECT_FALSE(a.GetBool("Attack"));
    float before = a.CurrentState().normalizedTime;
    EXPECT_GT(before, 0.3f);

    // Holding AnimState 3 keeps the state; a new trigger replays it from 0.
    Play(a, 0.1f);
    EXPECT_GT(a.CurrentState().normalizedTime, before);
    a.SetTrigger("Attack");
    Play(a, 0.1f);
    EXPECT_EQ(a.CurrentState().name, "Attack");
    // Normalized time does not wrap, so a value that was above 0.3 can drop below 0.2 only through
    // a restart.
    EXPECT_LT(a.CurrentState().normalizedTime, 0.2f);

    a.SetInt("AnimState", 0);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Idle");
}

TEST(AnimatorExitTime, TransitionWaitsForTheExitPoint) {
    // This is just the tail of a JSON object: the loop below puts the opening brace and
    // "defaultState" in front, so one text serves both start states.
    const std::string machine = R"(
      "parameters": [{"name": "ready", "type": "bool"}],
      "states": [{"name": "Once", "length": 1}, {"name": "Loop", "length": 1, "loop": true},
                 {"name": "End", "length": 1}],
      "transitions": [
        {"from": "Once", "to": "End", "exitTime": 0.8, "conditions": [{"param": "ready", "mode": "if"}]},
        {"from": "Loop", "to": "End", "exitTime": 0.5, "conditions": [{"param": "ready", "mode": "if"}]}
      ]})";

    // Both start states last 1 s, so seconds and normalized time are the same number. Loop passes
    // its exit point at 0.5, 1.5 and 2.5.
    const struct {
        const char* start;
        float readyAt;      // seconds when "ready" is set
        float expectLeave;  // seconds at which the machine reaches End
    } cases[] = {
        {"Once", 0.0f, 0.8f},                        // a non-looping state leaves at its exit time ...
        {"Once", 1.3f, 1.3f},                        // ... or at once when the condition comes later
        {"Loop", 0.0f, 0.5f}, {"Loop", 0.7f, 1.5f},  // a loop waits until the point comes round again
        {"Loop", 2.2f, 2.5f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.start) + " ready at " + std::to_string(tc.readyAt));
        Animator a(
            AnimatorController::Parse(R"({"defaultState": ")" + std::string(tc.start) + "\"," + machine, "exit.json"));
        const float dt = 0.01f;
        // Stays -1 if End is not reached within 400 steps, or 4 s, and the check after the loop
        // then fails.
        float left = -1;
        for (int i = 1; i <= 400 && left < 0; ++i) {
            float t = static_cast<float>(i) * dt;
            if (t >= tc.readyAt - 1e-4f) a.SetBool("ready", true);
            a.Update(dt);
            if (a.CurrentState().name == "End") left = t;
        }
        // The tolerance is a little over one step of 0.01 s, because a change can only be seen at
        // the end of a step.
        EXPECT_NEAR(left, tc.expectLeave, 0.011f);
    }
}

TEST(AnimatorStateExit, AttachedStateNotifiesExactlyOnceWhenLeft) {
    Animator a(LoadAsset("creature_actions.json"));
    std::vector<ExitRecord> exits;
    // The listener is called during Update and writes a parameter of the same animator, so Update
    // must allow its values to change under it.
    a.SetStateExitListener([&](std::string_view state, std::span<const std::string> behaviours) {
        exits.push_back({std::string(state), {behaviours.begin(), behaviours.end()}});
        // What the creature's finish behaviour does: clear the action flag.
        a.SetBool("IsAttacking", false);
    });

    a.SetTrigger("Attack");
    a.SetBool("IsAttacking", true);
    Play(a, 0.5f);
    ASSERT_EQ(a.CurrentState().name, "Attack");
    EXPECT_TRUE(exits.empty());  // leaving Idle has no behaviours to notify

    Play(a, 1.3f);  // the clip ends, then the 0.15 s blend back to Idle completes
    ASSERT_EQ(a.CurrentState().name, "Idle");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].state, "Attack");
    EXPECT_EQ(exits[0].behaviours, std::vector<std::string>{"AnimationFinish"});
    EXPECT_FALSE(a.GetBool("IsAttacking"));

    Play(a, 2.0f);
    EXPECT_EQ(exits.size(), 1u);
}

TEST(AnimatorStateExit, NotifiesWhenADeathCutsAnActionShort) {
    Animator a(LoadAsset("creature_actions.json"));
    int exits = 0;
    a.SetStateExitListener([&](std::string_view state, std::span<const std::string>) {
        EXPECT_EQ(state, "Hurt");
        ++exits;
    });
    a.SetTrigger("Hurt");
    Play(a, 0.3f);
    ASSERT_EQ(a.CurrentState().name, "Hurt");
    a.SetTrigger("Die");
    a.SetBool("IsDying", true);
    Play(a, 0.5f);
    EXPECT_EQ(a.CurrentState().name, "Die");
    // Leaving early counts as an exit just as finishing does, so cleanup tied to the behaviour is
    // not skipped.
    EXPECT_EQ(exits, 1);
}

TEST(AnimatorParameters, SettersRejectUnknownAndMistypedParameters) {
    Animator a(LoadAsset("dinosaur.json"));
    EXPECT_FALSE(a.SetInt("Animstate", 1));  // case matters
    EXPECT_FALSE(a.SetBool("AnimState", true));
    // die is a bool, which neither the int setter nor the trigger setter accepts, even though
    // triggers are read with GetBool.
    EXPECT_FALSE(a.SetInt("die", 1));
    EXPECT_FALSE(a.SetTrigger("die"));
    EXPECT_FALSE(a.SetInt(-1, 1));
    EXPECT_FALSE(a.SetInt(99, 1));
    EXPECT_EQ(a.GetInt("missing"), 0);
    EXPECT_EQ(a.CurrentState().name, "Idle");

    int idx = a.ParamIndex("AnimState");
    ASSERT_GE(idx, 0);
    EXPECT_TRUE(a.SetInt(idx, 2));
    EXPECT_EQ(a.GetInt("AnimState"), 2);

    // Reset puts parameters back to their defaults as well as the state, so the 2 set above is
    // gone.
    a.Reset();
    EXPECT_EQ(a.GetInt(idx), 0);
}

// An int condition compares the whole number the data gives, also one a
// float cannot hold (2^24 + 1).
TEST(AnimatorParameters, IntConditionsCompareExactly) {
    Animator a(AnimatorController::Parse(R"({
      "parameters": [{"name": "n", "type": "int"}],
      "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Walk", "length": 1, "loop": true}],
      "transitions": [{"from": "Idle", "to": "Walk",
                       "conditions": [{"param": "n", "mode": "equals", "value": 16777217}]}]})",
                                         "exact.json"));
    // As a float, 16777217 rounds to 16777216, so a comparison in float would see the two as equal
    // and move to Walk already here.
    a.SetInt("n", 16777216);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "Idle");
    a.SetInt("n", 16777217);
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentState().name, "Walk");
}

namespace {

// Every transition tried every frame, as a plain reading of the timing rules:
// the oracle for the Animator, which only tries again what can have changed.
class EveryFrameMachine {
public:
    explicit EveryFrameMachine(std::shared_ptr<const AnimatorController> c) : c_(std::move(c)) { Reset(); }

    void Reset() {
        values_.assign(c_->Parameters().size(), {});
        for (size_t i = 0; i < values_.size(); ++i) {
            const AnimParamDef& p = c_->Parameters()[i];
            values_[i] = {p.defaultInt, p.defaultFloat, p.type == AnimParamType::Bool && p.defaultBool};
        }
        cur_ = {c_->DefaultState(), 0, 0};
        // A default Slot has state -1, which means that no blend is running.
        next_ = {};
        elapsed_ = duration_ = 0;
    }
    // These setters check neither index nor type, so the caller must get both right. A trigger is
    // kept in b as well and is set through SetBool.
    void SetInt(int i, int v) { values_[static_cast<size_t>(i)].i = v; }
    void SetFloat(int i, float v) { values_[static_cast<size_t>(i)].f = v; }
    void SetBool(int i, bool v) { values_[static_cast<size_t>(i)].b = v; }

    // Moves time on, finishes a blend that is due, then looks for one transition to fire. An
    // unfinished blend returns early, so nothing can interrupt it. When a blend completes, the
    // search goes on in the same frame from the new state, and it sees a parameter that onExit has
    // just changed.
    void Update(float dt, std::vector<std::string>& exits, const std::function<void()>& onExit) {
        // Written this way, a negative or NaN step counts as no time.
        dt = dt > 0 ? dt : 0;
        Advance(cur_, dt);
        if (next_.state >= 0) {
            Advance(next_, dt);
            elapsed_ += dt;
            // Time beyond the end of the blend is dropped: with a 0.3 s blend and steps of 0.11 s,
            // the third frame reaches 0.33 and completes it.
            if (elapsed_ < duration_) return;
            Complete(exits, onExit);
        }
        // Pass 0 tries the AnyState transitions and pass 1 those of the current state, each in
        // list order, and the first that fits wins. AnyState therefore has priority wherever it
        // stands in the list.
        for (int pass = 0; pass < 2; ++pass)
            for (const AnimTransitionDef& t : c_->Transitions()) {
                const bool any = t.from == AnimTransitionDef::kAnyState;
                if (pass == 0 ? !any : t.from != cur_.state) continue;
                // Without this, an AnyState transition whose conditions stay true would restart
                // its own target again and again.
                if (any && t.to == cur_.state && !t.canTransitionToSelf) continue;
                if (!Holds(t) || !ExitReached(t)) continue;
                // Triggers are cleared once the transition is known to fire, so a failed try uses
                // none up, and triggers it does not name stay set.
                for (const AnimCondition& cond : t.conditions)
                    if (c_->Parameters()[static_cast<size_t>(cond.param)].type == AnimParamType::Trigger)
                        values_[static_cast<size_t>(cond.param)].b = false;
                next_ = {t.to, 0, 0};
                elapsed_ = 0;
                duration_ = t.durationSeconds;
                // An instant switch completes in the firing frame, and the return below keeps a
                // second transition from firing before the next Update.
                if (duration_ <= 0) Complete(exits, onExit);
                return;
            }
    }

    // time counts clip lengths and does not wrap, so 2.5 is halfway through the third cycle. prev
    // is the value before the last step, which ExitReached needs to see a crossing.
    struct Slot {
        int state = -1;
        float time = 0, prev = 0;
    };
    struct Value {
        int i = 0;
        float f = 0;
        bool b = false;
    };
    Slot cur_, next_;
    float elapsed_ = 0, duration_ = 0;
    std::vector<Value> values_;

private:
    // As an example, 0.4 s at speed 2 in a state of 1.6 s adds 0.5. The loader refuses a length of
    // 0, so the division is defined; a speed of 0 holds the time still.
    void Advance(Slot& s, float dt) const {
        const AnimStateDef& d = c_->States()[static_cast<size_t>(s.state)];
        s.prev = s.time;
        s.time += dt * d.speed / d.lengthSeconds;
    }
    // Every condition must hold. An empty list holds too, which leaves the decision to the exit
    // time alone.
    bool Holds(const AnimTransitionDef& t) const {
        for (const AnimCondition& c : t.conditions) {
            const Value& v = values_[static_cast<size_t>(c.param)];
            const bool isInt = c_->Parameters()[static_cast<size_t>(c.param)].type == AnimParamType::Int;
            // An int goes through float here, which is exact for the values 0 to 2 that the random
            // test draws.
            const float x = isInt ? static_cast<float>(v.i) : v.f;
            bool ok = false;
            switch (c.mode) {
                case AnimConditionMode::Equals: ok = x == c.threshold; break;
                case AnimConditionMode::NotEquals: ok = x != c.threshold; break;
                case AnimConditionMode::Greater: ok = x > c.threshold; break;
                case AnimConditionMode::Less: ok = x < c.threshold; break;
                case AnimConditionMode::If: ok = v.b; break;
                case AnimConditionMode::IfNot: ok = !v.b; break;
            }
            if (!ok) return false;
        }
        return true;
    }
    // A one-shot state may leave at any time from its exit time on. A loop may leave only in a
    // frame that crosses the exit point.
    bool ExitReached(const AnimTransitionDef& t) const {
        if (!t.hasExitTime) return true;
        if (cur_.time < t.exitTime) return false;
        if (!c_->States()[static_cast<size_t>(cur_.state)].loop) return true;
        // Compares the number of exit points passed before and after the step. With exitTime 0.4,
        // going from 1.3 to 1.5 gives floor(1.1) = 1 against floor(0.9) = 0, a crossing; from 1.5
        // to 1.7 both give 1, so there is none.
        return std::floor(cur_.time - t.exitTime) > std::floor(cur_.prev - t.exitTime);
    }
    void Complete(std::vector<std::string>& exits, const std::function<void()>& onExit) {
        // Fetched before cur_ is overwritten, because the state being left is the one to report.
        // onExit runs last, when the new state is already current.
        const AnimStateDef& left = c_->States()[static_cast<size_t>(cur_.state)];
        cur_ = next_;
        next_ = {};
        elapsed_ = duration_ = 0;
        if (!left.behaviours.empty()) {
            exits.push_back(left.name);
            onExit();
        }
    }

    std::shared_ptr<const AnimatorController> c_;
};

// A random machine over every kind of parameter and condition: loops and
// one-shots, exit times (some past the first cycle), AnyState transitions
// that may restart their state, instant switches and blends.
std::string RandomMachine(std::mt19937& rng, int extraParams) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The order matches the parameter list below, and the test that uses these machines relies on
    // it by passing the indices 0 to 3 directly.
    const char* names[] = {"i", "f", "b", "t"};
    std::string params = R"({"name": "i", "type": "int"}, {"name": "f", "type": "float", "default": 0.5},
                            {"name": "b", "type": "bool"}, {"name": "t", "type": "trigger"})";
    // The extras come last so that indices 0 to 3 stay put; no condition refers to them.
    for (int k = 0; k < extraParams; ++k) params += R"(, {"name": "x)" + std::to_string(k) + R"(", "type": "bool"})";
    const int states = 2 + pick(4);
    std::string st;
    const char* lengths[] = {"0.3", "0.7", "1", "1.6"};
    const char* speeds[] = {"0", "0.5", "1", "2"};
    for (int s = 0; s < states; ++s) {
        if (s) st += ", ";
        st += R"({"name": "S)" + std::to_string(s) + R"(", "length": )" + lengths[pick(4)] +
              R"(, "speed": )" + speeds[pick(4)] + R"(, "loop": )" + (pick(2) ? "true" : "false") +
              (pick(3) == 0 ? R"(, "behaviours": ["Finish"])" : "") + "}";
    }
    const int transitions = 2 + pick(8);
    std::string tr;
    for (int k = 0; k < transitions; ++k) {
        const bool any = pick(3) == 0;
        std::string t = R"({"from": ")" + (any ? std::string("AnyState") : "S" + std::to_string(pick(states))) +
                        R"(", "to": "S)" + std::to_string(pick(states)) + "\"";
        const char* durations[] = {"0", "0.05", "0.3"};
        t += R"(, "duration": )" + std::string(durations[pick(3)]);
        // The loader refuses this field on a transition that starts from a named state.
        if (any && pick(3) == 0) t += R"(, "canTransitionToSelf": true)";
        const bool exit = pick(2) == 0;
        const char* exits[] = {"0", "0.4", "0.9", "1.7"};
        if (exit) t += R"(, "exitTime": )" + std::string(exits[pick(4)]);
        int conds = pick(3);
        // The loader also refuses a transition with neither an exit time nor a condition, so one
        // condition is forced here.
        if (!exit && conds == 0) conds = 1;
        std::string cs;
        for (int c = 0; c < conds; ++c) {
            if (c) cs += ", ";
            const int p = pick(4);
            cs += R"({"param": ")" + std::string(names[p]) + "\"";
            const char* modes[] = {"equals", "notEquals", "greater", "less"};
            // Each parameter type gets modes the loader accepts for it; "ifNot", for example, is
            // refused for a trigger. The int threshold comes from 0 to 2, the same range the test
            // sets, so equality does occur.
            if (p == 0) cs += R"(, "mode": ")" + std::string(modes[pick(4)]) + R"(", "value": )" + std::to_string(pick(3));
            if (p == 1) cs += R"(, "mode": ")" + std::string(modes[pick(4)]) + R"(", "value": 0.5)";
            if (p == 2) cs += pick(2) ? R"(, "mode": "if")" : R"(, "mode": "ifNot")";
            if (p == 3) cs += R"(, "mode": "if")";
            cs += "}";
        }
        if (conds) t += R"(, "conditions": [)" + cs + "]";
        tr += (k ? ", " : "") + t + "}";
    }
    return R"({"parameters": [)" + params + R"(], "states": [)" + st + R"(], "transitions": [)" + tr + "]}";
}

}  // namespace

// Trying only what can have changed must give, frame for frame, what trying
// everything gives: states, times, blends, parameters and exits, bit for bit,
// with a listener that writes a parameter as a finishing behaviour does.
TEST(AnimatorLazyTransitions, MatchTryingEveryTransitionEveryFrame) {
    // One generator with a fixed seed supplies both the machines and the frames, so adding or
    // removing a draw changes what follows it.
    std::mt19937 rng(25);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int transitionsSeen = 0;
    for (int machine = 0; machine < 300; ++machine) {
        const int extra = machine % 3 == 0 ? 8 : 0;  // some past the inline parameter storage
        const std::string json = RandomMachine(rng, extra);
        SCOPED_TRACE("machine " + std::to_string(machine) + ": " + json);
        auto controller = AnimatorController::Parse(json, "random.json");
        Animator lazy(controller);
        EveryFrameMachine every(controller);
        std::vector<std::string> lazyExits, everyExits;
        // Flips the bool at each reported exit. The flip function below does the same to the
        // oracle, and the two must be kept alike.
        lazy.SetStateExitListener([&](std::string_view state, std::span<const std::string>) {
            lazyExits.emplace_back(state);
            lazy.SetBool(2, !lazy.GetBool(2));
        });
        const std::function<void()> flip = [&] { every.SetBool(2, !every.values_[2].b); };
        // 0 gives a frame in which no time passes, and 0.4 s is longer than the longest random
        // blend, 0.3 s.
        const float steps[] = {0.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.11f, 0.4f};
        for (int frame = 0; frame < 400; ++frame) {
            if (pick(4) == 0) {  // a parameter changes (or is set to what it holds)
                switch (pick(5)) {
                    case 0: {
                        const int v = pick(3);
                        lazy.SetInt(0, v);
                        every.SetInt(0, v);
                        break;
                    }
                    case 1: {
                        // Yields 0, 0.4, 0.5 or 0.8, so values fall below, on and above the 0.5
                        // that float conditions compare with.
                        const float v = pick(2) ? 0.5f : static_cast<float>(pick(3)) * 0.4f;
                        lazy.SetFloat(1, v);
                        every.SetFloat(1, v);
                        break;
                    }
                    case 2: {
                        const bool v = pick(2);
                        lazy.SetBool(2, v);
                        every.SetBool(2, v);
                        break;
                    }
                    case 3:
                        lazy.SetTrigger(3);
                        every.SetBool(3, true);
                        break;
                    default:
                        lazy.ResetTrigger(3);
                        every.SetBool(3, false);
                }
            }
            // A reset can come in the middle of a blend, which must then be dropped. The exit
            // lists are kept, as both sides share the same history.
            if (pick(200) == 0) {
                lazy.Reset();
                every.Reset();
            }
            // Read after a possible Reset, so the jump back to the default state is not counted as
            // movement.
            const int before = lazy.CurrentState().index;
            const float dt = steps[pick(5)];
            lazy.Update(dt);
            every.Update(dt, everyExits, flip);
            // Counts frames with a changed state or a running blend, so one long blend adds
            // several.
            if (lazy.CurrentState().index != before || lazy.IsInTransition()) ++transitionsSeen;

            SCOPED_TRACE("frame " + std::to_string(frame));
            ASSERT_EQ(lazy.CurrentState().index, every.cur_.state);
            // Exact float equality needs both sides to do the same arithmetic in the same order;
            // rearranging a formula in one of them can fail here.
            ASSERT_EQ(lazy.CurrentState().normalizedTime, every.cur_.time);
            ASSERT_EQ(lazy.NextState().index, every.next_.state);
            ASSERT_EQ(lazy.NextState().normalizedTime, every.next_.state >= 0 ? every.next_.time : 0.0f);
            // Progress is 0 when no blend runs, and testing the duration first avoids a division
            // by zero.
            ASSERT_EQ(lazy.TransitionProgress(),
                      every.next_.state >= 0 && every.duration_ > 0 ? Clamp01(every.elapsed_ / every.duration_) : 0);
            ASSERT_EQ(lazy.GetInt(0), every.values_[0].i);
            ASSERT_EQ(lazy.GetFloat(1), every.values_[1].f);
            ASSERT_EQ(lazy.GetBool(2), every.values_[2].b);
            ASSERT_EQ(lazy.GetBool(3), every.values_[3].b);
            ASSERT_EQ(lazyExits, everyExits);
        }
    }
    // This is out of 300 * 400 = 120000 frames, and it catches a comparison that would pass
    // because nothing happens.
    EXPECT_GT(transitionsSeen, 10000);  // the machines really moved
}
