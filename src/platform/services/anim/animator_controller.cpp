/*
 * Turns JSON text into an immutable AnimatorController, checking the data as it goes. LoadFile
 * reads a file and hands its text to Parse, which hands the parsed tree to FromJson, where the
 * checks are made. FromJson resolves names to indices, so it reads parameters and states before
 * the default state and transitions that refer to them. ListCandidates then flattens the
 * transitions into per-state lists. The helpers report bad data through Reporter, which throws
 * AnimDataError, so a caller gets either a complete controller or an exception.
 */
#include "platform/services/anim/animator_controller.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

namespace eng {

namespace {

using nlohmann::json;

// Matched by name in "from" and refused as a state name, so a transition from AnyState can never
// mean a declared state.
constexpr std::string_view kAnyStateName = "AnyState";

// Builds messages of the form "<source>: <where>: <what>".
class Reporter {
public:
    explicit Reporter(std::string_view source) : source_(source) {}
    // Being noreturn, this lets callers use a pointer or index straight after the check that
    // guards it, and lets ParseParamType end without a return. An empty `where` drops its part,
    // giving "dino.json: must be an object".
    [[noreturn]] void Fail(std::string_view where, std::string_view what) const {
        std::string msg(source_);
        if (!where.empty()) msg.append(": ").append(where);
        msg.append(": ").append(what);
        throw AnimDataError(msg);
    }

private:
    // A view, not a copy: the source text must outlive the Reporter, which holds in FromJson,
    // where both last for the call.
    std::string_view source_;
};

// Expects `obj` to be an object already, because iterator keys exist only for objects; callers run
// RequireObject first.
void RejectUnknownFields(const Reporter& r, std::string_view where, const json& obj,
                         std::initializer_list<std::string_view> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || it.key() == k;
        if (!ok) r.Fail(where, "unknown field \"" + it.key() + "\"");
    }
}

const json& RequireObject(const Reporter& r, std::string_view where, const json& v) {
    if (!v.is_object()) r.Fail(where, "must be an object");
    return v;
}

// Null means the key is absent. A key written with a JSON null still yields a pointer, so the type
// checks of the callers reject it instead of using the fallback.
const json* Optional(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string RequireString(const Reporter& r, std::string_view where, const json& obj, const char* key) {
    const json* v = Optional(obj, key);
    if (!v) r.Fail(where, std::string("missing field \"") + key + "\"");
    if (!v->is_string() || v->get_ref<const std::string&>().empty())
        r.Fail(where, std::string("field \"") + key + "\" must be a non-empty string");
    return v->get<std::string>();
}

// `fallback` applies only when the key is absent; a present value of the wrong type is an error.
// With `required` set the fallback is never returned.
float NumberField(const Reporter& r, std::string_view where, const json& obj, const char* key, float fallback,
                  bool required = false) {
    const json* v = Optional(obj, key);
    if (!v) {
        if (required) r.Fail(where, std::string("missing field \"") + key + "\"");
        return fallback;
    }
    if (!v->is_number()) r.Fail(where, std::string("field \"") + key + "\" must be a number");
    float f = v->get<float>();
    // Tested after narrowing to float, so a number that is finite as a double but too large for a
    // float, such as 1e39, is refused as well.
    if (!std::isfinite(f)) r.Fail(where, std::string("field \"") + key + "\" must be finite");
    return f;
}

bool BoolField(const Reporter& r, std::string_view where, const json& obj, const char* key, bool fallback) {
    const json* v = Optional(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) r.Fail(where, std::string("field \"") + key + "\" must be true or false");
    return v->get<bool>();
}

const json& RequireArray(const Reporter& r, std::string_view where, const json& obj, const char* key) {
    const json* v = Optional(obj, key);
    if (!v) r.Fail(where, std::string("missing field \"") + key + "\"");
    if (!v->is_array()) r.Fail(where, std::string("field \"") + key + "\" must be an array");
    return *v;
}

// `v` must be a number, since get<double> throws the library's own exception for other types.
// Judges the value and not the spelling: 3 and 3.0 pass, 2.5 does not.
bool IsWholeNumber(const json& v) {
    if (v.is_number_integer()) return true;
    double d = v.get<double>();
    return std::floor(d) == d;
}

// A whole number an int parameter can hold (a larger one would not convert).
bool FitsInt(const json& v) {
    if (!IsWholeNumber(v)) return false;
    // Unsigned comes first because is_number_integer is also true for unsigned values. Read as
    // int64_t, 18446744073709551615 would wrap to -1 and pass the range test below.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX);
    if (v.is_number_integer()) return v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
    const double d = v.get<double>();
    // Both limits are exact as doubles, so 2147483647.0 fits and 2147483648.0 does not.
    return d >= static_cast<double>(INT_MIN) && d <= static_cast<double>(INT_MAX);
}

AnimParamType ParseParamType(const Reporter& r, std::string_view where, const std::string& s) {
    if (s == "int") return AnimParamType::Int;
    if (s == "float") return AnimParamType::Float;
    if (s == "bool") return AnimParamType::Bool;
    if (s == "trigger") return AnimParamType::Trigger;
    r.Fail(where, "type \"" + s + "\" is not one of int, float, bool, trigger");
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

const char* AnimParamTypeName(AnimParamType type) {
    switch (type) {
        case AnimParamType::Int: return "int";
        case AnimParamType::Float: return "float";
        case AnimParamType::Bool: return "bool";
        case AnimParamType::Trigger: return "trigger";
    }
    // Reached only by a value outside the enumerators; the result is then still a valid string.
    return "int";
}

// Fills a fresh object that is shared only on return, so a throw at any step discards it whole.
// `source` is copied into the controller and need not outlive the call.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const json& data, std::string_view source) {
    Reporter r(source);
    auto c = std::make_shared<AnimatorController>();
    c->source_ = std::string(source);
    RequireObject(r, "", data);
    RejectUnknownFields(r, "top level", data, {"parameters", "states", "defaultState", "transitions"});

    // Parameters.
    if (const json* params = Optional(data, "parameters")) {
        if (!params->is_array()) r.Fail("top level", "field \"parameters\" must be an array");
        for (size_t i = 0; i < params->size(); ++i) {
            std::string where = "parameters[" + std::to_string(i) + "]";
            const json& p = RequireObject(r, where, (*params)[i]);
            AnimParamDef def;
            // The name is read before the unknown-field check so that later messages can quote it,
            // as in parameters[1] "speed".
            def.name = RequireString(r, where, p, "name");
            where += " " + Quoted(def.name);
            RejectUnknownFields(r, where, p, {"name", "type", "default"});
            // `def` is not in params_ yet, so a hit is an earlier entry. This keeps names unique,
            // which the first-match lookup of ParamIndex relies on.
            if (c->ParamIndex(def.name) >= 0) r.Fail(where, "parameter declared twice");
            def.type = ParseParamType(r, where, RequireString(r, where, p, "type"));
            if (const json* d = Optional(p, "default")) {
                switch (def.type) {
                    case AnimParamType::Int:
                        // The is_number test must come first: IsWholeNumber would throw a library
                        // exception, not an AnimDataError, on a string.
                        if (!d->is_number() || !IsWholeNumber(*d)) r.Fail(where, "int default must be a whole number");
                        if (!FitsInt(*d)) r.Fail(where, "int default is out of range for an int");
                        // Safe to convert only after the two checks above; a default written as
                        // 3.0 is stored as 3.
                        def.defaultInt = d->get<int>();
                        break;
                    case AnimParamType::Float: def.defaultFloat = NumberField(r, where, p, "default", 0); break;
                    case AnimParamType::Bool: def.defaultBool = BoolField(r, where, p, "default", false); break;
                    // Any "default" on a trigger is refused, even false.
                    case AnimParamType::Trigger: r.Fail(where, "a trigger has no default; it always starts unset");
                }
            }
            c->params_.push_back(std::move(def));
        }
    }

    // States.
    const json& states = RequireArray(r, "top level", data, "states");
    // With at least one state present, index 0 is valid as the default state further down.
    if (states.empty()) r.Fail("top level", "\"states\" must list at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        std::string where = "states[" + std::to_string(i) + "]";
        const json& s = RequireObject(r, where, states[i]);
        AnimStateDef def;
        def.name = RequireString(r, where, s, "name");
        where += " " + Quoted(def.name);
        RejectUnknownFields(r, where, s, {"name", "length", "loop", "speed", "clip", "behaviours"});
        if (def.name == kAnyStateName) r.Fail(where, "\"AnyState\" is reserved for transitions from any state");
        if (c->StateIndex(def.name) >= 0) r.Fail(where, "state declared twice");
        def.lengthSeconds = NumberField(r, where, s, "length", 0, true);
        // Compared as a float, so a positive length too small for one, such as 1e-50, has become 0
        // and is refused too.
        if (def.lengthSeconds <= 0) r.Fail(where, "\"length\" must be greater than 0 seconds");
        def.speed = NumberField(r, where, s, "speed", 1);
        // A speed of 0 is accepted.
        if (def.speed < 0) r.Fail(where, "\"speed\" must not be negative");
        def.loop = BoolField(r, where, s, "loop", false);
        // Only an absent "clip" falls back to the state name; an empty one is an error from
        // RequireString.
        def.clip = Optional(s, "clip") ? RequireString(r, where, s, "clip") : def.name;
        if (const json* b = Optional(s, "behaviours")) {
            if (!b->is_array()) r.Fail(where, "field \"behaviours\" must be an array of names");
            for (const json& name : *b) {
                // is_string guards get_ref, which throws on a type mismatch. Names are kept in
                // file order, and repeats are not filtered.
                if (!name.is_string() || name.get_ref<const std::string&>().empty())
                    r.Fail(where, "field \"behaviours\" must be an array of names");
                def.behaviours.push_back(name.get<std::string>());
            }
        }
        c->states_.push_back(std::move(def));
    }

    // Default state.
    if (Optional(data, "defaultState")) {
        std::string name = RequireString(r, "top level", data, "defaultState");
        c->defaultState_ = c->StateIndex(name);
        if (c->defaultState_ < 0) r.Fail("defaultState", "state " + Quoted(name) + " is not declared");
    } else {
        // Without "defaultState" the machine starts in the first state listed.
        c->defaultState_ = 0;
    }

    // Transitions.
    if (const json* transitions = Optional(data, "transitions")) {
        if (!transitions->is_array()) r.Fail("top level", "field \"transitions\" must be an array");
        for (size_t i = 0; i < transitions->size(); ++i) {
            std::string where = "transitions[" + std::to_string(i) + "]";
            const json& t = RequireObject(r, where, (*transitions)[i]);
            AnimTransitionDef def;
            std::string from = RequireString(r, where, t, "from");
            std::string to = RequireString(r, where, t, "to");
            where += " (" + from + " -> " + to + ")";
            RejectUnknownFields(
                r, where, t,
                {"from", "to", "conditions", "exitTime", "hasExitTime", "duration", "canTransitionToSelf"});
            // The name must be tested before the lookup: kAnyState is -1, the same value
            // StateIndex returns for a missing state. Without the separate branch and its check, a
            // misspelt "from" would turn into a transition from any state.
            if (from == kAnyStateName) {
                def.from = AnimTransitionDef::kAnyState;
            } else {
                def.from = c->StateIndex(from);
                if (def.from < 0) r.Fail(where, "\"from\": state " + Quoted(from) + " is not declared");
            }
            // "AnyState" as a target fails here, since no state can be declared under that name.
            def.to = c->StateIndex(to);
            if (def.to < 0) r.Fail(where, "\"to\": state " + Quoted(to) + " is not declared");

            // Records whether the key was written, which the default of 1 would hide. "exitTime":
            // 0.95 alone gives hasExitTime true; "hasExitTime": true alone gives exitTime 1; an
            // explicit "hasExitTime": false wins over a given exitTime.
            bool exitGiven = Optional(t, "exitTime") != nullptr;
            def.exitTime = NumberField(r, where, t, "exitTime", 1);
            if (def.exitTime < 0) r.Fail(where, "\"exitTime\" must not be negative");
            def.hasExitTime = BoolField(r, where, t, "hasExitTime", exitGiven);
            def.durationSeconds = NumberField(r, where, t, "duration", 0);
            if (def.durationSeconds < 0) r.Fail(where, "\"duration\" must not be negative");
            def.canTransitionToSelf = BoolField(r, where, t, "canTransitionToSelf", false);
            // Only an AnyState transition needs the permission; a state's own transition may name
            // itself as target without it.
            if (def.canTransitionToSelf && def.from != AnimTransitionDef::kAnyState)
                r.Fail(where, "\"canTransitionToSelf\" applies only to transitions from AnyState");

            if (const json* conds = Optional(t, "conditions")) {
                if (!conds->is_array()) r.Fail(where, "field \"conditions\" must be an array");
                for (size_t k = 0; k < conds->size(); ++k) {
                    std::string cw = where + ": conditions[" + std::to_string(k) + "]";
                    const json& cj = RequireObject(r, cw, (*conds)[k]);
                    RejectUnknownFields(r, cw, cj, {"param", "mode", "value"});
                    std::string pname = RequireString(r, cw, cj, "param");
                    AnimCondition cond;
                    cond.param = c->ParamIndex(pname);
                    if (cond.param < 0) r.Fail(cw, "parameter " + Quoted(pname) + " is not declared");
                    // The reference stays valid because params_ no longer grows once transitions
                    // are being read.
                    const AnimParamDef& p = c->params_[static_cast<size_t>(cond.param)];
                    std::string mode = RequireString(r, cw, cj, "mode");
                    bool numeric = p.type == AnimParamType::Int || p.type == AnimParamType::Float;
                    if (mode == "equals") cond.mode = AnimConditionMode::Equals;
                    else if (mode == "notEquals") cond.mode = AnimConditionMode::NotEquals;
                    else if (mode == "greater") cond.mode = AnimConditionMode::Greater;
                    else if (mode == "less") cond.mode = AnimConditionMode::Less;
                    else if (mode == "if") cond.mode = AnimConditionMode::If;
                    else if (mode == "ifNot") cond.mode = AnimConditionMode::IfNot;
                    else
                        r.Fail(cw,
                               "mode " + Quoted(mode) + " is not one of equals, notEquals, greater, less, if, ifNot");
                    bool numericMode = cond.mode != AnimConditionMode::If && cond.mode != AnimConditionMode::IfNot;
                    std::string kind = std::string(AnimParamTypeName(p.type)) + " parameter " + Quoted(pname);
                    // Numeric parameters take the comparing modes and bools and triggers take if
                    // or ifNot, so "greater" on a bool fails here, as does "if" on an int.
                    if (numeric != numericMode)
                        r.Fail(cw, "mode " + Quoted(mode) + " does not apply to " + kind +
                                       (numeric ? " (use equals, notEquals, greater or less)" : " (use if or ifNot)"));
                    if (p.type == AnimParamType::Trigger && cond.mode == AnimConditionMode::IfNot)
                        r.Fail(cw, "mode \"ifNot\" does not apply to " + kind + " (a trigger takes \"if\")");
                    if (numericMode) {
                        const json* v = Optional(cj, "value");
                        if (!v) r.Fail(cw, "missing field \"value\"");
                        if (!v->is_number()) r.Fail(cw, "field \"value\" must be a number");
                        if (p.type == AnimParamType::Int && !IsWholeNumber(*v))
                            r.Fail(cw, "field \"value\" must be a whole number for " + kind);
                        if (p.type == AnimParamType::Int && !FitsInt(*v))
                            r.Fail(cw, "field \"value\" is out of range for " + kind);
                        // A float holds whole numbers exactly only up to 16777216, so 16777217
                        // would be stored here as 16777216. For int parameters intThreshold is
                        // therefore filled as well, by way of a double, which holds every int
                        // exactly.
                        cond.threshold = v->get<float>();
                        if (p.type == AnimParamType::Int) cond.intThreshold = static_cast<int>(v->get<double>());
                    } else if (Optional(cj, "value")) {
                        // A stray "value" on if or ifNot is an error, so that "mode": "if" with
                        // "value": false is not silently read as true.
                        r.Fail(cw, "field \"value\" does not apply to " + kind);
                    }
                    def.conditions.push_back(cond);
                }
            }
            // An exit time switched off with "hasExitTime": false does not count, so such a
            // transition still needs a condition.
            if (def.conditions.empty() && !def.hasExitTime)
                r.Fail(where, "needs a condition or an exit time; as written it would fire every frame");
            c->transitions_.push_back(std::move(def));
        }
    }
    // Must follow the last change to states_ and transitions_: the lists hold indices into them,
    // and Candidates reads the lists without checks.
    c->ListCandidates();
    return c;
}

// Writes the lists of all states back to back. Take states Idle 0 and Attack 1, with transitions 0
// Idle to Attack, 1 AnyState to Attack, 2 Attack to Idle. Idle gets 1, 0; Attack gets only 2,
// because transition 1 would re-enter it without canTransitionToSelf. The result is candidates_ 1,
// 0, 2 and candidateStart_ 0, 2, 3.
void AnimatorController::ListCandidates() {
    candidates_.clear();
    // The leading 0 gives the table one entry more than there are states, so the last state also
    // has an end at s + 1.
    candidateStart_.assign(1, 0);
    for (size_t s = 0; s < states_.size(); ++s) {
        const int state = static_cast<int>(s);
        for (size_t i = 0; i < transitions_.size(); ++i) {
            const AnimTransitionDef& t = transitions_[i];
            if (t.from == AnimTransitionDef::kAnyState && (t.to != state || t.canTransitionToSelf))
                candidates_.push_back(static_cast<int>(i));
        }
        // A second pass, so AnyState transitions come first wherever they stand in the file. Their
        // `from` is -1 and matches no state index, so none is listed twice.
        for (size_t i = 0; i < transitions_.size(); ++i)
            if (transitions_[i].from == state) candidates_.push_back(static_cast<int>(i));
        candidateStart_.push_back(static_cast<uint32_t>(candidates_.size()));
    }
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text, std::string_view source) {
    json data;
    try {
        // Only parsing is inside the try; errors from FromJson already carry the source and pass
        // through unchanged. Empty text is a parse error too.
        data = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        throw AnimDataError(std::string(source) + ": not valid JSON: " + e.what());
    }
    return FromJson(data, source);
}

std::shared_ptr<const AnimatorController> AnimatorController::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AnimDataError(path + ": cannot open file");
    std::ostringstream text;
    // An empty file leaves `text` empty, and Parse then reports it as invalid JSON.
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// Returns the first match. FromJson uses it both to resolve names and, before adding an entry, to
// detect duplicates.
int AnimatorController::ParamIndex(std::string_view name) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace eng
