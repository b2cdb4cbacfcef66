// The command console: one command per line in, one JSON object per command
// out. Tests, the demo scripts and the in-game overlay all drive the game
// through this one interpreter; docs/console.md lists every command.
//
// Services add their own commands (agent, anim, audio, ray, click, ...) with
// AddCommand, so the console never needs to know their internals.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Engine;
class GameObject;
class Component;
}  // namespace eng

namespace app {

using Json = nlohmann::json;

// Splits a console line into words; a word may be "double quoted" to hold spaces.
std::vector<std::string> SplitWords(std::string_view line);
// Splits a run of JSON values separated by spaces ("1 [2, 3] \"a b\"").
bool SplitJsonValues(std::string_view text, std::vector<Json>& out, std::string& err);

class Console {
public:
    // Handler: the words after the command name and the raw rest of the line.
    // Fill `out` (without "ok"); return false with out["error"] on failure.
    using Handler = std::function<bool(const std::vector<std::string>& words, std::string_view rest, Json& out)>;

    Console(eng::Engine& engine, double frameDt);

    // Runs one line; blank lines and comments answer nothing (null).
    Json Execute(std::string_view line);
    void AddCommand(std::string name, Handler handler);
    bool quitRequested() const { return quit_; }
    double frameDt() const { return frameDt_; }

    // Runs `n` frames at the console's frame time (the same path as `frames`).
    void RunFrames(long long n);

    // Resolves "Name", "Parent/Child" or "#ID"; null with `err` when not found.
    eng::GameObject* ResolveObject(std::string_view text, std::string& err) const;
    // Resolves "OBJECT:Kind" to the first component of that kind on the object.
    eng::Component* ResolveComponent(std::string_view objectPart, std::string_view kind, std::string& err) const;

    static Json ObjectSummary(const eng::GameObject& obj);
    static Json InspectObject(const eng::GameObject& obj);

private:
    bool Get(std::string_view target, Json& out);
    bool Set(std::string_view target, std::string_view valueText, Json& out);
    bool Call(std::string_view target, std::string_view argsText, Json& out);
    bool Pref(const std::vector<std::string>& words, std::string_view rest, Json& out);
    bool InputCmd(const std::vector<std::string>& words, Json& out);
    bool Clock(const std::vector<std::string>& words, Json& out);
    void AddBuiltins();

    eng::Engine& engine_;
    double frameDt_;
    bool quit_ = false;
    std::map<std::string, Handler, std::less<>> commands_;
};

}  // namespace app
