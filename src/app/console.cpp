/*
 * Runs text commands against a live engine and answers in JSON. Execute trims a line, splits it
 * into words and hands them to a handler from commands_, together with the raw rest of the line,
 * because splitting strips the quotes that JSON arguments need. Handlers fill a shared answer
 * object and return whether they succeeded. Get, Set and Call take their target apart with
 * ParseTarget, resolve the object and component, and move values as JSON through the component
 * type's fields and operations. The load, frames and seconds commands step the engine by frameDt_
 * per frame.
 */
#include "app/console.h"

#include <charconv>
#include <cmath>

#include "platform/core/input_guard.h"
#include "platform/engine/engine.h"

namespace app {

using eng::Component;
using eng::GameObject;

namespace {

// Returns false so that a handler can report and leave in one statement. Keys already in out stay,
// so a failed answer may still carry data.
bool Fail(Json& out, std::string msg) {
    out["error"] = std::move(msg);
    return false;
}

// from_chars refuses a leading plus, so it is skipped by hand: "+5" reads as 5. Trailing text as
// in "5x" fails the end check, "1e999" comes back as out of range, and "inf" or "nan", which
// from_chars accepts, fail the finite check.
bool ParseNumber(std::string_view s, double& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && std::isfinite(v);
}

Json Vec(eng::Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// One JSON value typed at the console. Nesting and number range are checked
// first: a value too deep or too large would crash whatever reads it next.
bool ParseValue(std::string_view text, Json& out, std::string& err) {
    if (std::string why = eng::CheckJsonLimits(text); !why.empty()) {
        err = why;
        return false;
    }
    // With exceptions off, a syntax error gives a discarded value instead of a throw. Text left
    // over after the value, as in "1 2", is an error too.
    out = Json::parse(text, nullptr, false);
    if (text.empty() || out.is_discarded()) {
        err = "not valid JSON: " + std::string(text);
        return false;
    }
    return true;
}

// An array index of digits only: "1e300" and 2^64 are not indexes.
bool ParseIndex(std::string_view s, size_t& out) {
    // Eighteen digits reach 999999999999999999 at most, which fits a 64-bit size_t, so longer text
    // is refused before the conversion.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Splits "rest" of a line after `n` words (keeps the raw JSON text intact).
std::string_view AfterWords(std::string_view line, size_t n) {
    // A word in quotes counts as one even with spaces inside, as in SplitWords. For the line set
    // "Big Door.tag" "a b" and n = 2 the result is "a b", still in its quotes. When the words run
    // out, i stops at the line's size and the result is empty; past that, substr would throw.
    size_t i = 0;
    for (size_t w = 0; w < n; ++w) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') ++i;
            if (i < line.size()) ++i;
        } else {
            while (i < line.size() && line[i] != ' ') ++i;
        }
    }
    while (i < line.size() && line[i] == ' ') ++i;
    return line.substr(i);
}

// Walks ".sub" and "[i]" accessors into a JSON value; returns the node or null.
Json* Walk(Json& root, std::string_view path, std::string& err) {
    // Each pass consumes one accessor and moves cur into that child, so the returned pointer lies
    // inside root and must not outlive it. With ".sub[2]" the first pass takes the key sub and
    // stops at the bracket, and the second takes index 2. An empty path returns root itself.
    Json* cur = &root;
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '.') {
            size_t j = i + 1;
            while (j < path.size() && path[j] != '.' && path[j] != '[') ++j;
            std::string key(path.substr(i + 1, j - i - 1));
            // The check must come before the lookup: operator[] inserts a missing key as null, so
            // a mistyped name in a set would add a member instead of failing.
            if (!cur->is_object() || !cur->contains(key)) {
                err = "no member '" + key + "'";
                return nullptr;
            }
            cur = &(*cur)[key];
            i = j;
        } else if (path[i] == '[') {
            size_t j = path.find(']', i);
            if (j == std::string_view::npos) {
                err = "missing ']'";
                return nullptr;
            }
            size_t idx = 0;
            const std::string_view text = path.substr(i + 1, j - i - 1);
            if (!ParseIndex(text, idx)) {
                err = "bad index '" + std::string(text) + "' (expected a whole number of digits)";
                return nullptr;
            }
            // Here too operator[] would not fail: past the end it fills the array up with nulls,
            // so this check keeps a set from lengthening it.
            if (!cur->is_array() || idx >= cur->size()) {
                err = "index " + std::to_string(idx) + " out of range";
                return nullptr;
            }
            cur = &(*cur)[idx];
            i = j + 1;
        } else {
            err = "unexpected '" + std::string(1, path[i]) + "' in field path";
            return nullptr;
        }
    }
    return cur;
}

// What ParseTarget makes of a target. The parts are only text until ResolveObject and
// ResolveComponent look them up.
struct Target {
    std::string object;
    std::string kind;      // empty for an object property
    std::string member;    // field, operation or object property
    std::string accessor;  // ".sub[2]" after the member
};

// Writes kind and accessor only when the text has them, so the caller must pass a newly made
// Target or old parts would remain.
bool ParseTarget(std::string_view text, Target& t, std::string& err) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // Without a colon the last dot divides, so object names may hold dots: "Door.1.active"
        // gives object "Door.1" and property "active". A dot at position 0 would leave no object
        // name.
        size_t dot = text.rfind('.');
        if (dot == std::string_view::npos || dot == 0) {
            err = "expected OBJECT:Kind.field or OBJECT.property, got '" + std::string(text) + "'";
            return false;
        }
        t.object = std::string(text.substr(0, dot));
        t.member = std::string(text.substr(dot + 1));
        return true;
    }
    t.object = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // After the colon the first dot ends the kind, since later dots belong to the accessor:
    // "Player:Health.hits[2].x" gives kind Health, member hits and accessor "[2].x".
    size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        err = "expected Kind.member after ':' in '" + std::string(text) + "'";
        return false;
    }
    t.kind = std::string(rest.substr(0, dot));
    rest = rest.substr(dot + 1);
    size_t end = rest.find_first_of(".[");
    t.member = std::string(rest.substr(0, end));
    // The accessor keeps its leading dot or bracket, by which Walk tells a member from an index.
    if (end != std::string_view::npos) t.accessor = std::string(rest.substr(end));
    if (t.member.empty()) {
        err = "missing member name in '" + std::string(text) + "'";
        return false;
    }
    return true;
}

}  // namespace

// A quoted word loses its quotes and keeps its spaces; "" gives an empty word, and a quote left
// open runs to the end of the line. There are no escapes, and a quote counts only at the start of
// a word: a"b c" splits into a"b and c".
std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') w += line[i++];
            if (i < line.size()) ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

// Blanks separate values only outside strings and brackets, so [1, 2] {"a": 3} "x y" gives three
// values. On failure out keeps the values read before the bad one.
bool SplitJsonValues(std::string_view text, std::vector<Json>& out, std::string& err) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        size_t start = i;
        int depth = 0;
        bool inString = false;
        for (; i < text.size(); ++i) {
            char ch = text[i];
            if (inString) {
                // Skips the escaped character, so the inner quote of "a\"b" does not end the
                // string. A backslash as the very last character puts i past the end; the substr
                // below cuts the length to fit.
                if (ch == '\\') ++i;
                else if (ch == '"') inString = false;
                continue;
            }
            if (ch == '"') inString = true;
            else if (ch == '[' || ch == '{') ++depth;
            else if (ch == ']' || ch == '}') --depth;
            else if ((ch == ' ' || ch == '\t') && depth == 0) break;
        }
        // An unclosed string or bracket keeps the scan from stopping at a blank, so the token then
        // runs to the end of the text and ParseValue refuses it.
        std::string_view token = text.substr(start, i - start);
        Json v;
        if (!ParseValue(token, v, err)) return false;
        out.push_back(std::move(v));
    }
    return true;
}

// The engine's commands are added last, so one that shares its name with a built-in replaces it,
// because AddCommand overwrites.
Console::Console(eng::Engine& engine, double frameDt) : engine_(engine), frameDt_(frameDt) {
    AddBuiltins();
    for (const auto& [name, handler] : engine.consoleCommands()) AddCommand(name, handler);
}

void Console::AddCommand(std::string name, Handler handler) { commands_[std::move(name)] = std::move(handler); }

// Steps of equal length, however long they really take; zero or less runs none.
void Console::RunFrames(long long n) {
    for (long long i = 0; i < n; ++i) engine_.Step(frameDt_);
}

Json Console::Execute(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // A blank line or a # comment gives a null value, not an object, so a caller can tell that
    // nothing ran.
    if (line.empty() || line.front() == '#') return Json();
    // Answers are JSON, which cannot carry broken UTF-8; such a line is
    // refused whole rather than half-understood.
    if (size_t bad = eng::FindInvalidUtf8(line); bad != std::string_view::npos)
        return Json{{"ok", false}, {"error", "the line is not valid UTF-8 (byte " + std::to_string(bad + 1) + ")"}};
    // The line is trimmed and not empty here, so there is at least one word and words[0] exists.
    std::vector<std::string> words = SplitWords(line);
    Json out = Json::object();
    auto it = commands_.find(words[0]);
    bool ok;
    if (it == commands_.end()) {
        ok = Fail(out, "unknown command '" + words[0] + "'");
    } else {
        std::vector<std::string> args(words.begin() + 1, words.end());
        // The handler gets both forms: args without quotes for names and numbers, and the raw rest
        // for JSON. The rest is a view into line, so a handler that keeps it must copy it.
        ok = it->second(args, AfterWords(line, 1), out);
    }
    Json answer = Json::object();
    answer["ok"] = ok;
    // The handler's keys are copied on failure as well: a failed pref flush answers with both
    // status and error. A key named ok would overwrite the flag set above.
    for (auto& [k, v] : out.items()) answer[k] = v;
    return answer;
}

GameObject* Console::ResolveObject(std::string_view text, std::string& err) const {
    GameObject* o = engine_.objects().FindByPath(text);
    if (!o) err = "no object '" + std::string(text) + "'";
    return o;
}

// Tells three failures apart: no such object, a kind the registry does not know, and a known kind
// that this object does not carry.
Component* Console::ResolveComponent(std::string_view objectPart, std::string_view kind, std::string& err) const {
    GameObject* o = ResolveObject(objectPart, err);
    if (!o) return nullptr;
    if (!eng::TypeRegistry::Global().Find(kind)) {
        err = "unknown component kind '" + std::string(kind) + "'";
        return nullptr;
    }
    Component* c = o->GetComponent(kind);
    if (!c) err = "object '" + o->name() + "' has no " + std::string(kind);
    return c;
}

Json Console::ObjectSummary(const GameObject& obj) {
    return Json{{"id", obj.serial()},
                {"name", obj.name()},
                {"active", obj.activeInHierarchy()},
                {"position", Vec(obj.transform().position())}};
}

// Each field is written by its own save function, the one get and set use, so inspect shows values
// in the form get answers with. Children are given by name only, so the answer does not grow with
// the depth of the tree.
Json Console::InspectObject(const GameObject& obj) {
    Json comps = Json::array();
    for (const auto& c : obj.components()) {
        Json fields = Json::object();
        for (const eng::FieldInfo& f : c->type().fields) fields[f.name] = f.save(c.get());
        comps.push_back(Json{{"kind", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
    }
    Json children = Json::array();
    for (const GameObject* ch : obj.transform().children()) children.push_back(ch->name());
    return Json{{"id", obj.serial()},
                {"name", obj.name()},
                {"tag", obj.tag()},
                {"layer", obj.layer()},
                {"active", obj.activeInHierarchy()},
                {"activeSelf", obj.activeSelf()},
                {"position", Vec(obj.transform().position())},
                {"rotation", Vec(obj.transform().eulerAngles())},
                {"children", children},
                {"components", comps}};
}

// For a component the whole member is first saved to JSON and the accessor then picks a part of
// it: reading Player:Health.hits[2] saves all of hits to answer with one element.
bool Console::Get(std::string_view targetText, Json& out) {
    Target t;
    std::string err;
    if (!ParseTarget(targetText, t, err)) return Fail(out, err);
    if (t.kind.empty()) {
        GameObject* o = ResolveObject(t.object, err);
        if (!o) return Fail(out, err);
        const eng::Transform& tr = o->transform();
        // For active this chain reads the object's own flag, the one Set changes, while find and
        // inspect report activeInHierarchy under that name.
        if (t.member == "name") out["value"] = o->name();
        else if (t.member == "tag") out["value"] = o->tag();
        else if (t.member == "layer") out["value"] = o->layer();
        else if (t.member == "active") out["value"] = o->activeSelf();
        else if (t.member == "position") out["value"] = Vec(tr.position());
        else if (t.member == "rotation") out["value"] = Vec(tr.eulerAngles());
        else
            return Fail(out,
                        "unknown object property '" + t.member + "' (name, tag, layer, active, position, rotation)");
        return true;
    }
    Component* c = ResolveComponent(t.object, t.kind, err);
    if (!c) return Fail(out, err);
    Json value;
    // A field wins over an operation of the same name. An operation is run here only if it is
    // marked as a property, and without arguments; the others can be reached through call.
    if (const eng::FieldInfo* f = c->type().FindField(t.member)) {
        value = f->save(c);
    } else if (const eng::OpInfo* op = c->type().FindOp(t.member); op && op->property) {
        eng::CodecContext ctx{&engine_, nullptr};
        if (!op->invoke(*c, {}, value, ctx, err)) return Fail(out, err);
    } else {
        return Fail(out, t.kind + " has no field '" + t.member + "'");
    }
    Json* node = Walk(value, t.accessor, err);
    if (!node) return Fail(out, t.kind + "." + t.member + t.accessor + ": " + err);
    out["value"] = *node;
    return true;
}

// Changes a value and then answers through Get, so the answer shows what the object holds after
// loading, not the text that was typed. The value is parsed before the object is looked up, so bad
// JSON changes nothing.
bool Console::Set(std::string_view targetText, std::string_view valueText, Json& out) {
    Target t;
    std::string err;
    if (!ParseTarget(targetText, t, err)) return Fail(out, err);
    Json value;
    if (!ParseValue(valueText, value, err)) return Fail(out, "expected a JSON value after the target: " + err);
    eng::CodecContext ctx{&engine_, nullptr};
    if (t.kind.empty()) {
        GameObject* o = ResolveObject(t.object, err);
        if (!o) return Fail(out, err);
        eng::Transform& tr = o->transform();
        if (t.member == "name") {
            if (!value.is_string()) return Fail(out, "name: expected a text");
            o->SetName(value.get<std::string>());
            // The old path no longer finds the object: answer from it directly.
            out["value"] = o->name();
            return true;
        } else if (t.member == "tag") {
            if (!value.is_string()) return Fail(out, "tag: expected a text");
            o->SetTag(value.get<std::string>());
        } else if (t.member == "layer") {
            int32_t layer;
            // The order of the tests matters: layer has no value until Load has succeeded, and the
            // range tests read it.
            if (!eng::Codec<int32_t>::Load(value, layer, ctx, err) || layer < 0 || layer > 31)
                return Fail(out, "layer: expected an integer 0 to 31");
            o->SetLayer(layer);
        } else if (t.member == "active") {
            if (!value.is_boolean()) return Fail(out, "active: expected true or false");
            o->SetActive(value.get<bool>());
        } else if (t.member == "position") {
            eng::Vec3 v;
            if (!eng::Codec<eng::Vec3>::Load(value, v, ctx, err)) return Fail(out, "position: " + err);
            tr.SetPosition(v);
        } else if (t.member == "rotation") {
            eng::Quat q;
            if (!eng::Codec<eng::Quat>::Load(value, q, ctx, err)) return Fail(out, "rotation: " + err);
            tr.SetRotation(q);
        } else {
            return Fail(out, "unknown object property '" + t.member + "'");
        }
        // These properties leave the object's path as it was, so the same target can be read back.
        return Get(targetText, out);
    }
    Component* c = ResolveComponent(t.object, t.kind, err);
    if (!c) return Fail(out, err);
    // Only fields can be set; a property operation that Get can read is refused here.
    const eng::FieldInfo* f = c->type().FindField(t.member);
    if (!f) return Fail(out, t.kind + " has no field '" + t.member + "'");
    // Even a part is set by way of the whole field. With hits holding [1, 2, 3], setting hits[1]
    // to 9 makes whole [1, 9, 3], and load then judges that complete value. Without an accessor
    // node is whole itself and is replaced entirely.
    Json whole = f->save(c);
    Json* node = Walk(whole, t.accessor, err);
    if (!node) return Fail(out, t.kind + "." + t.member + t.accessor + ": " + err);
    *node = value;
    if (!f->load(c, whole, ctx, err)) return Fail(out, t.kind + "." + t.member + t.accessor + ": " + err);
    return Get(targetText, out);
}

bool Console::Call(std::string_view targetText, std::string_view argsText, Json& out) {
    Target t;
    std::string err;
    // OBJECT.property parses well and leaves err empty, but it names no kind to call on. An empty
    // err therefore selects the message about the expected form.
    if (!ParseTarget(targetText, t, err) || t.kind.empty())
        return Fail(out, err.empty() ? "expected OBJECT:Kind.Operation" : err);
    Component* c = ResolveComponent(t.object, t.kind, err);
    if (!c) return Fail(out, err);
    std::vector<Json> args;
    if (!SplitJsonValues(argsText, args, err)) return Fail(out, err);
    eng::CodecContext ctx{&engine_, nullptr};
    Json result;
    // Operations are looked up before routines, so an operation hides a routine of the same name.
    // A null result is left out of the answer.
    if (const eng::OpInfo* op = c->type().FindOp(t.member)) {
        if (!op->invoke(*c, args, result, ctx, err)) return Fail(out, t.kind + "." + t.member + ": " + err);
        if (!result.is_null()) out["result"] = result;
        return true;
    }
    if (c->type().FindRoutine(t.member)) {
        if (!args.empty()) return Fail(out, t.kind + "." + t.member + ": a routine takes no arguments");
        // Call does not step the engine to wait for the routine. The answer only tells whether it
        // is still running right after the start.
        eng::RoutineHandle h = c->StartRoutine(t.member);
        out["result"] = Json{{"running", engine_.routines().IsRunning(h)}};
        return true;
    }
    return Fail(out, t.kind + " has no operation '" + t.member + "'");
}

bool Console::Pref(const std::vector<std::string>& w, std::string_view rest, Json& out) {
    eng::Preferences& p = engine_.prefs();
    if (w.empty()) return Fail(out, "pref: expected get, set, delete, all or flush");
    const std::string& sub = w[0];
    // The kind is asked first because each kind has its own getter. An absent key answers with
    // null and no kind. The get, set and all subcommands share this, so they describe a preference
    // alike.
    auto valueOf = [&](const std::string& key, Json& o) {
        eng::PrefKind k = p.KindOf(key);
        switch (k) {
            case eng::PrefKind::Int: o["value"] = p.GetInt(key); break;
            case eng::PrefKind::Float: o["value"] = static_cast<double>(p.GetFloat(key)); break;
            case eng::PrefKind::String: o["value"] = p.GetString(key); break;
            case eng::PrefKind::Absent: o["value"] = nullptr; break;
        }
        if (k != eng::PrefKind::Absent) o["kind"] = eng::PrefKindName(k);
    };
    if (sub == "get") {
        if (w.size() != 2) return Fail(out, "usage: pref get KEY");
        valueOf(w[1], out);
        return true;
    }
    if (sub == "set") {
        if (w.size() < 3) return Fail(out, "usage: pref set KEY JSON");
        // rest starts after the word pref, so two words are skipped, set and the key. The raw text
        // is needed: for pref set name "A B" the word list holds A B without quotes, which is not
        // JSON.
        std::string_view valueText = AfterWords(rest, 2);
        Json v;
        std::string parseErr;
        if (!ParseValue(valueText, v, parseErr)) return Fail(out, "pref set: " + parseErr);
        // The way the number is written picks the kind: 3 is stored as an int and 3.0 as a float.
        // An integer that the int32 codec refuses is an error and is not tried as a float.
        if (v.is_number_integer() || v.is_number_unsigned()) {
            int32_t i;
            eng::CodecContext ctx;
            std::string err;
            if (!eng::Codec<int32_t>::Load(v, i, ctx, err)) return Fail(out, "pref set: " + err);
            p.SetInt(w[1], i);
        } else if (v.is_number_float()) {
            float f;
            std::string err;
            if (!eng::NumberToFloat(v, f, err)) return Fail(out, "pref set: " + err);
            p.SetFloat(w[1], f);
        } else if (v.is_string()) {
            p.SetString(w[1], v.get<std::string>());
        } else {
            return Fail(out, "pref set: value must be an integer, a number or a text");
        }
        // Reads the value back from the store, so a float shows its rounding to single precision:
        // 0.1 is answered as 0.10000000149011612.
        valueOf(w[1], out);
        return true;
    }
    if (sub == "delete") {
        if (w.size() != 2) return Fail(out, "usage: pref delete KEY");
        p.DeleteKey(w[1]);
        return true;
    }
    if (sub == "all") {
        Json all = Json::object();
        for (const auto& [key, value] : p.Entries()) {
            Json e;
            valueOf(key, e);
            all[key] = e;
        }
        out["values"] = all;
        return true;
    }
    if (sub == "flush") {
        eng::FlushStatus s = p.Flush();
        out["status"] = eng::FlushStatusName(s);
        if (s == eng::FlushStatus::Failed) return Fail(out, "flush failed: " + p.LastFlushError());
        return true;
    }
    return Fail(out, "pref: unknown subcommand '" + sub + "'");
}

bool Console::InputCmd(const std::vector<std::string>& w, Json& out) {
    eng::Input& in = engine_.input();
    const auto src = eng::InputSource::Console;
    if (w.empty()) return Fail(out, "input: expected axis, key, button, pointer, scroll, pad or pad-axis");
    const std::string& sub = w[0];
    // Names may hold spaces ("Mouse X", "Left Shift"): everything between the
    // subcommand and the last word.
    auto nameOf = [&]() {
        // For input axis Mouse X 0.5 the words are axis, Mouse, X and 0.5, and those at 1 and 2
        // join to "Mouse X". Typed in quotes the name is one word and gives the same result.
        std::string n;
        for (size_t i = 1; i + 1 < w.size(); ++i) n += (n.empty() ? "" : " ") + w[i];
        return n;
    };
    double v;
    if (sub == "axis") {
        if (w.size() < 3 || !ParseNumber(w.back(), v)) return Fail(out, "usage: input axis NAME VALUE");
        in.SetAxis(src, nameOf(), static_cast<float>(v));
        return true;
    }
    if (sub == "key") {
        if (w.size() < 3 || (w.back() != "down" && w.back() != "up")) return Fail(out, "usage: input key NAME down|up");
        in.SetKey(src, nameOf(), w.back() == "down");
        return true;
    }
    if (sub == "button") {
        // ParseNumber must come first, since the tests after it read v. The floor test refuses
        // 1.5, which the cast below would cut to button 1.
        if (w.size() != 3 || !ParseNumber(w[1], v) || v < 0 || v > 2 || v != std::floor(v) ||
            (w[2] != "down" && w[2] != "up"))
            return Fail(out, "usage: input button 0|1|2 down|up");
        in.SetButton(src, static_cast<int>(v), w[2] == "down");
        return true;
    }
    if (sub == "pointer") {
        double x, y;
        if (w.size() != 3 || !ParseNumber(w[1], x) || !ParseNumber(w[2], y))
            return Fail(out, "usage: input pointer X Y");
        in.SetPointer({static_cast<float>(x), static_cast<float>(y)});
        return true;
    }
    if (sub == "scroll") {
        if (w.size() != 2 || !ParseNumber(w[1], v)) return Fail(out, "usage: input scroll VALUE");
        // The wheel goes by two axis names, with and without a space before Wheel. Both are set,
        // so code reading either one sees the same value.
        in.SetAxis(src, "Mouse ScrollWheel", static_cast<float>(v));
        in.SetAxis(src, "Mouse Scroll Wheel", static_cast<float>(v));
        return true;
    }
    // The gamepad as the window reports it, by SDL's standard names; it goes
    // through the same mapping as a real controller (eng::Gamepad).
    if (sub == "pad") {
        if (w.size() != 3 || (w[2] != "down" && w[2] != "up")) return Fail(out, "usage: input pad BUTTON down|up");
        const auto b = eng::ParseGamepadButton(w[1]);
        if (!b)
            return Fail(out, "input pad: unknown button '" + w[1] + "' (one of " + eng::GamepadButtonNameList() + ")");
        engine_.gamepad().SetButton(*b, w[2] == "down");
        return true;
    }
    if (sub == "pad-axis") {
        if (w.size() != 3) return Fail(out, "usage: input pad-axis AXIS VALUE");
        const auto a = eng::ParseGamepadAxis(w[1]);
        if (!a)
            return Fail(out, "input pad-axis: unknown axis '" + w[1] + "' (one of " + eng::GamepadAxisNameList() + ")");
        // A value outside the range is refused, not clamped: 1.5 is an error and does not become
        // 1.
        if (!ParseNumber(w[2], v) || v < -1 || v > 1)
            return Fail(out, "input pad-axis: value '" + w[2] + "' is not a number from -1 to 1");
        engine_.gamepad().SetAxis(*a, static_cast<float>(v));
        return true;
    }
    return Fail(out, "input: unknown subcommand '" + sub + "'");
}

// Sets the wall clock without running a frame. Each branch tests the word count together with the
// subcommand, so a wrong count ends in the usage text, and each success goes on to answer with the
// new time.
bool Console::Clock(const std::vector<std::string>& w, Json& out) {
    eng::WallClock& c = engine_.clock();
    if (w.empty()) return Fail(out, "clock: expected set, advance or real");
    if (w[0] == "set" && w.size() == 2) {
        eng::CivilParseResult r = c.SetFixed(w[1]);
        if (!r) return Fail(out, "clock set: " + r.error);
    } else if (w[0] == "advance" && w.size() == 2) {
        double s;
        if (!ParseNumber(w[1], s)) return Fail(out, "clock advance: expected seconds");
        c.AdvanceSeconds(s);
    } else if (w[0] == "real" && w.size() == 1) {
        c.UseRealTime();
    } else {
        return Fail(out, "usage: clock set YYYY-MM-DDTHH:MM:SS | clock advance SECONDS | clock real");
    }
    eng::Ticks now = c.Now();
    // Sent as text because many JSON readers hold numbers as doubles, which cannot keep every
    // whole number above 2^53.
    out["ticks"] = std::to_string(now);
    out["local"] = eng::FormatCivilDateTime(eng::CivilFromTicks(now));
    return true;
}

// The handlers capture this, so the Console must stay at its address while its commands are in
// use.
void Console::AddBuiltins() {
    AddCommand("load", [this](const auto& w, std::string_view, Json& out) {
        if (w.size() != 1) return Fail(out, "usage: load NAME");
        if (!engine_.loader().LoadSceneNextFrame(w[0])) return Fail(out, "unknown scene '" + w[0] + "'");
        long long frames = 0;
        // The load is carried out by frame steps, so frames run until none is pending. The limit
        // of 1000 keeps a load that never finishes from hanging the console. However the loop
        // ends, the name of the active scene decides below.
        while (engine_.loader().isSceneLoadPending() && frames < 1000) {
            engine_.Step(frameDt_);
            ++frames;
        }
        if (engine_.loader().activeSceneName() != w[0])
            return Fail(out, "scene '" + w[0] + "' failed to load (see log)");
        out["scene"] = engine_.loader().activeSceneName();
        out["frames"] = frames;
        return true;
    });
    // Captured by value in the two commands below: they run long after this local is gone, so a
    // reference would dangle.
    auto frameAnswer = [this](Json& out) {
        out["frame"] = engine_.time().frameCount;
        out["time"] = engine_.time().time;
    };
    AddCommand("frames", [this, frameAnswer](const auto& w, std::string_view, Json& out) {
        double n;
        // The number may be written as 1e3, since ParseNumber takes that form. The upper limit
        // keeps the cast in range and the run finite.
        if (w.size() != 1 || !ParseNumber(w[0], n) || n < 0 || n != std::floor(n) || n > 1e8)
            return Fail(out, "usage: frames N (a whole number)");
        RunFrames(static_cast<long long>(n));
        frameAnswer(out);
        return true;
    });
    AddCommand("seconds", [this, frameAnswer](const auto& w, std::string_view, Json& out) {
        double s;
        if (w.size() != 1 || !ParseNumber(w[0], s) || s < 0 || s > 1e6) return Fail(out, "usage: seconds S");
        // Rounds up, so at least the time asked for passes: at 1/60 s a frame, 0.51 s is 30.6 and
        // runs 31 frames. The small subtraction absorbs division error: a quotient of
        // 30.000000000000004 stays 30 frames and does not become 31.
        RunFrames(static_cast<long long>(std::ceil(s / frameDt_ - 1e-9)));
        frameAnswer(out);
        return true;
    });
    AddCommand("get", [this](const auto& w, std::string_view rest, Json& out) {
        if (w.size() != 1) return Fail(out, "usage: get TARGET");
        (void)rest;
        return Get(w[0], out);
    });
    AddCommand("set", [this](const auto& w, std::string_view rest, Json& out) {
        if (w.size() < 2) return Fail(out, "usage: set TARGET JSON");
        // Only the target is skipped; the rest goes on unsplit, so JSON with spaces such as [1, 2]
        // arrives whole.
        return Set(w[0], AfterWords(rest, 1), out);
    });
    AddCommand("call", [this](const auto& w, std::string_view rest, Json& out) {
        if (w.empty()) return Fail(out, "usage: call OBJECT:Kind.Operation [JSON args...]");
        // With nothing after the target the text is empty, and SplitJsonValues then yields no
        // arguments.
        return Call(w[0], AfterWords(rest, 1), out);
    });
    AddCommand("inspect", [this](const auto& w, std::string_view, Json& out) {
        if (w.size() != 1) return Fail(out, "usage: inspect OBJECT");
        std::string err;
        GameObject* o = ResolveObject(w[0], err);
        if (!o) return Fail(out, err);
        out["object"] = InspectObject(*o);
        return true;
    });
    AddCommand("find", [this](const auto& w, std::string_view, Json& out) {
        if (w.size() != 2) return Fail(out, "usage: find tag T | find name N | find kind K");
        Json list = Json::array();
        if (w[0] == "tag") {
            std::vector<GameObject*> objs;
            engine_.objects().FindAllWithTag(w[1], objs);
            for (GameObject* o : objs) list.push_back(ObjectSummary(*o));
        } else if (w[0] == "name") {
            for (GameObject* r : engine_.objects().Roots()) {
                // An explicit stack replaces recursion, so a deep tree does not use up the call
                // stack.
                std::vector<GameObject*> stack{r};
                while (!stack.empty()) {
                    GameObject* o = stack.back();
                    stack.pop_back();
                    if (o->name() == w[1]) list.push_back(ObjectSummary(*o));
                    const auto& ch = o->transform().children();
                    // Pushed in reverse so that the first child is popped first: the list comes in
                    // tree order, with a parent before its children.
                    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
                }
            }
        } else if (w[0] == "kind") {
            const eng::TypeInfo* kind = eng::TypeRegistry::Global().Find(w[1]);
            if (!kind) return Fail(out, "unknown component kind '" + w[1] + "'");
            // Adds one entry for each component visited, not for each object.
            engine_.objects().ForEachComponent(*kind,
                                               [&](Component* c) { list.push_back(ObjectSummary(c->gameObject())); });
        } else {
            return Fail(out, "find: expected tag, name or kind");
        }
        // Finding nothing is no failure: the list is empty and ok is true.
        out["objects"] = list;
        return true;
    });
    AddCommand("count", [this](const auto& w, std::string_view, Json& out) {
        if (w.size() != 2 || w[0] != "tag") return Fail(out, "usage: count tag T");
        out["count"] = engine_.objects().CountWithTag(w[1]);
        return true;
    });
    AddCommand("pref", [this](const auto& w, std::string_view rest, Json& out) { return Pref(w, rest, out); });
    AddCommand("time", [this](const auto&, std::string_view, Json& out) {
        const eng::TimeState& t = engine_.time();
        out["time"] = t.time;
        out["frame"] = t.frameCount;
        out["timeScale"] = t.timeScale;
        out["frameTime"] = t.deltaTime;
        out["sinceLevelLoad"] = t.timeSinceLevelLoad();
        return true;
    });
    AddCommand("scene", [this](const auto&, std::string_view, Json& out) {
        out["scene"] = engine_.loader().activeSceneName();
        return true;
    });
    AddCommand("log", [this](const auto&, std::string_view, Json& out) {
        Json lines = Json::array();
        for (const eng::LogLine& l : engine_.log().Drain())
            lines.push_back(Json{{"level", eng::LogLevelName(l.level)}, {"text", l.text}});
        out["lines"] = lines;
        return true;
    });
    AddCommand("input", [this](const auto& w, std::string_view, Json& out) { return InputCmd(w, out); });
    AddCommand("clock", [this](const auto& w, std::string_view, Json& out) { return Clock(w, out); });
    AddCommand("echo", [](const auto&, std::string_view rest, Json& out) {
        // Quotes and repeated spaces come back as typed, because rest is the unsplit line.
        out["text"] = std::string(rest);
        return true;
    });
    AddCommand("quit", [this](const auto&, std::string_view, Json&) {
        // Raises a flag instead of exiting, so Execute still builds and returns the answer to this
        // line.
        quit_ = true;
        return true;
    });
}

}  // namespace app
