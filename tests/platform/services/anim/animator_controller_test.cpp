/*
 * Checks how animator controllers are loaded from JSON, both from the game's asset files and from
 * text written here. Good input is loaded and read back through index lookups and the parameter,
 * state and transition lists. Bad input is made by pasting list contents into a small machine, and
 * the AnimDataError it raises must name the file, the object and the field at fault. Parts of the
 * messages are compared word for word, so rewording one in the loader means changing it here as
 * well.
 */
#include "platform/services/anim/animator_controller.h"

#include <gtest/gtest.h>

#include <string>

using namespace eng;

namespace {

// A valid machine the error cases below break one field at a time.
std::string Machine(const std::string& params, const std::string& states, const std::string& transitions) {
    // Each argument is the inside of a JSON list, with commas between entries but no brackets, so
    // an empty string gives an empty list.
    return R"({"parameters": [)" + params + R"(], "states": [)" + states + R"(], "transitions": [)" + transitions +
           "]}";
}

const std::string kParams = R"({"name": "AnimState", "type": "int"}, {"name": "Go", "type": "trigger"})";
const std::string kStates = R"({"name": "Idle", "length": 1, "loop": true}, {"name": "Walk", "length": 1})";
// Serves as the control: the last check of the error test loads it together with the two lists
// above, which shows that those lists are valid too.
const std::string kGoodTransition =
    R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "AnimState", "mode": "equals", "value": 1}]})";

}  // namespace

// Guards the names that link code and data: a parameter or state renamed in an asset gets a
// negative index and fails here. Extra names in a file go unnoticed.
TEST(AnimatorControllerLoad, ShippedControllersLoadWithTheParametersTheGameSets) {
    const struct {
        const char* file;
        std::vector<std::string> params;
        std::vector<std::string> states;
    } cases[] = {
        {"dinosaur.json", {"AnimState", "die"}, {"Idle", "Walk", "Run", "Attack", "Die"}},
        {"deer.json", {"AnimState"}, {"Idle", "Walk", "Run", "Dead"}},
        {"npc.json", {"AnimState", "Attack"}, {"Idle", "Walk", "Run", "Attack"}},
        {"creature_actions.json",
         {"IsIdle", "IsWalking", "IsRunning", "IsAttacking", "IsHurting", "IsDying", "Attack", "Hurt", "Die",
          "Rebirth"},
         {"Idle", "Walk", "Run", "Attack", "Hurt", "Die"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.file);
        auto c = AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/" + tc.file);
        for (const auto& p : tc.params) EXPECT_GE(c->ParamIndex(p), 0) << p;
        for (const auto& s : tc.states) EXPECT_GE(c->StateIndex(s), 0) << s;
        EXPECT_EQ(c->States()[static_cast<size_t>(c->DefaultState())].name, "Idle");
    }
    // Attack and Hurt must carry exactly this one behaviour, because the exit tests of the
    // animator expect a notification when these states are left.
    auto actions = AnimatorController::LoadFile(std::string(PRIMEVAL_ASSETS) + "/anim/creature_actions.json");
    for (const char* s : {"Attack", "Hurt"})
        EXPECT_EQ(actions->States()[static_cast<size_t>(actions->StateIndex(s))].behaviours,
                  std::vector<std::string>{"AnimationFinish"});
}

// B is the second state but is named as the default, so index 1 shows that "defaultState" is used
// and not simply the first entry.
TEST(AnimatorControllerLoad, ReadsDefaultsAndOptionalFields) {
    auto c = AnimatorController::Parse(R"({
      "parameters": [{"name": "n", "type": "int", "default": 2}, {"name": "f", "type": "float", "default": 0.5},
                     {"name": "b", "type": "bool", "default": true}],
      "defaultState": "B",
      "states": [{"name": "A", "length": 2}, {"name": "B", "length": 1, "speed": 2, "clip": "b_clip"}],
      "transitions": [{"from": "AnyState", "to": "A", "exitTime": 0.5, "duration": 0.3}]
    })",
                                       "defaults.json");
    EXPECT_EQ(c->Parameters()[0].defaultInt, 2);
    EXPECT_FLOAT_EQ(c->Parameters()[1].defaultFloat, 0.5f);
    EXPECT_TRUE(c->Parameters()[2].defaultBool);
    EXPECT_EQ(c->DefaultState(), 1);
    // State A gives no clip, so its own name is used; B shows that a given clip wins.
    EXPECT_EQ(c->States()[0].clip, "A");
    EXPECT_EQ(c->States()[1].clip, "b_clip");
    EXPECT_FALSE(c->States()[0].loop);
    const AnimTransitionDef& t = c->Transitions()[0];
    // kAnyState is a marker stored in the index field, so code that looks up the source state has
    // to test for it first.
    EXPECT_EQ(t.from, AnimTransitionDef::kAnyState);
    EXPECT_TRUE(t.hasExitTime);  // implied by giving an exit time
    EXPECT_FLOAT_EQ(t.durationSeconds, 0.3f);
}

TEST(AnimatorControllerLoad, BadDataIsRejectedWithTheFileObjectAndField) {
    // Two rows also fix the order of checks. The misspelt "exitime" leaves a transition with no
    // condition or exit time, yet the unknown field must be reported. With type "integer" the good
    // transition refers to an undeclared AnimState, yet the parameter error must come first. The
    // range rows lie outside a 32-bit int: 3000000000 is above 2147483647, and -3e9 is below
    // -2147483648.
    const struct {
        std::string text;
        std::string expected;  // must appear in the message
    } cases[] = {
        {"{\"states\": [", "bad.json: not valid JSON"},
        {Machine(
             kParams, kStates,
             R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "Animstate", "mode": "equals", "value": 1}]})"),
         "bad.json: transitions[0] (Idle -> Walk): conditions[0]: parameter \"Animstate\" is not declared"},
        {Machine(kParams, kStates, R"({"from": "Idle", "to": "Wlak", "exitTime": 1})"),
         "transitions[0] (Idle -> Wlak): \"to\": state \"Wlak\" is not declared"},
        {Machine(kParams, kStates, R"({"from": "Idel", "to": "Walk", "exitTime": 1})"),
         "\"from\": state \"Idel\" is not declared"},
        {Machine(kParams, kStates,
                 R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "AnimState", "mode": "if"}]})"),
         "mode \"if\" does not apply to int parameter \"AnimState\""},
        {Machine(kParams, kStates,
                 R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "Go", "mode": "ifNot"}]})"),
         "mode \"ifNot\" does not apply to trigger parameter \"Go\""},
        {Machine(
             kParams, kStates,
             R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "AnimState", "mode": "equal", "value": 1}]})"),
         "mode \"equal\" is not one of"},
        {Machine(
             kParams, kStates,
             R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "AnimState", "mode": "equals", "value": 1.5}]})"),
         "field \"value\" must be a whole number for int parameter \"AnimState\""},
        {Machine(kParams, kStates,
                 R"({"from": "Idle", "to": "Walk",
                     "conditions": [{"param": "AnimState", "mode": "equals", "value": 3000000000}]})"),
         "field \"value\" is out of range for int parameter \"AnimState\""},
        {Machine(R"({"name": "n", "type": "int", "default": -3e9})", kStates, ""),
         "parameters[0] \"n\": int default is out of range"},
        {Machine(kParams, kStates,
                 R"({"from": "Idle", "to": "Walk", "conditions": [{"param": "AnimState", "mode": "equals"}]})"),
         "conditions[0]: missing field \"value\""},
        {Machine(kParams, kStates, R"({"from": "Idle", "to": "Walk"})"),
         "transitions[0] (Idle -> Walk): needs a condition or an exit time"},
        {Machine(kParams, kStates, R"({"from": "Idle", "to": "Walk", "exitime": 0.9})"),
         "transitions[0] (Idle -> Walk): unknown field \"exitime\""},
        {Machine(kParams, R"({"name": "Idle", "length": 0})", ""),
         "states[0] \"Idle\": \"length\" must be greater than 0 seconds"},
        {Machine(kParams, R"({"name": "Idle"})", ""), "states[0] \"Idle\": missing field \"length\""},
        {Machine(kParams, R"({"name": "Idle", "length": 1}, {"name": "Idle", "length": 2})", ""),
         "states[1] \"Idle\": state declared twice"},
        {Machine(kParams, R"({"name": "AnyState", "length": 1})", ""), "\"AnyState\" is reserved"},
        {Machine(R"({"name": "n", "type": "integer"})", kStates, kGoodTransition),
         "parameters[0] \"n\": type \"integer\" is not one of int, float, bool, trigger"},
        {Machine(R"({"name": "n", "type": "int"}, {"name": "n", "type": "bool"})", kStates, ""),
         "parameters[1] \"n\": parameter declared twice"},
        {Machine(R"({"name": "Go", "type": "trigger", "default": true})", kStates, ""),
         "parameters[0] \"Go\": a trigger has no default"},
        {Machine(kParams, "", ""), "\"states\" must list at least one state"},
        {R"({"states": [{"name": "Idle", "length": 1}], "defaultState": "Run"})",
         "defaultState: state \"Run\" is not declared"},
        {Machine(kParams, kStates, R"({"from": "Idle", "to": "Walk", "exitTime": 1, "canTransitionToSelf": true})"),
         "\"canTransitionToSelf\" applies only to transitions from AnyState"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        try {
            // An exception of another type is not caught below, so gtest fails the test for that
            // as well as for no exception.
            AnimatorController::Parse(tc.text, "bad.json");
            ADD_FAILURE() << "loaded without error";
        } catch (const AnimDataError& e) {
            EXPECT_NE(std::string(e.what()).find(tc.expected), std::string::npos) << e.what();
            // rfind with position 0 can match only at the very start, so this is a prefix test:
            // the message must open with the name given to Parse, also in rows whose expected text
            // leaves it out.
            EXPECT_EQ(std::string(e.what()).rfind("bad.json: ", 0), 0u) << e.what();
        }
    }
    // The good transition really is good, so each case above fails for its own reason.
    EXPECT_NO_THROW(AnimatorController::Parse(Machine(kParams, kStates, kGoodTransition), "good.json"));
}

// A file that cannot be read must raise the same AnimDataError as bad contents, so a caller can
// handle both in one place.
TEST(AnimatorControllerLoad, MissingFileNamesThePath) {
    try {
        AnimatorController::LoadFile("/nonexistent/anim.json");
        ADD_FAILURE() << "loaded a missing file";
    } catch (const AnimDataError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/anim.json"), std::string::npos);
    }
}
