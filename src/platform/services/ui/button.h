// Button: a clickable widget that calls public operations of components.
//
// Each entry of `onClick` names a target object (a path, a name or "#serial"),
// a component kind on it, an operation of that kind and, optionally, one JSON
// argument. Bindings are resolved when the button is clicked, not when the
// scene loads, so they may name objects created later; the operation is
// called through the kind's declared operations, the same path the console's
// `call` takes. In scene data:
//
//   {"kind": "Button", "fields": {"onClick": [
//       {"target": "GameManager", "kind": "GameMaster", "op": "PausedHere"},
//       {"target": "Menu", "kind": "MenuCtrl", "op": "SelectScene", "arg": "Tropical"}]}}
//
// `padButton` names a gamepad button (SDL's standard name: "start", "b", ...)
// that clicks it whenever it is shown, as the HUD's pause button takes
// "start" and a panel's back or resume button takes "b"; the top-most shown
// one takes the press.
//
// A button takes clicks through its own rectangle and through any image or
// text target on its object or below it. Clicks reach it from the pointer
// (UiService) and from the console's `click` command, both through
// ClickButton.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace eng {

// An optional operation argument, kept as data until the click. Null means
// "no argument".
struct ButtonArgument {
    Json value;
    bool present() const { return !value.is_null(); }
};

template <>
struct Codec<ButtonArgument> {
    static constexpr const char* kType = "json";
    static Json Save(const ButtonArgument& a) { return a.value; }
    static bool Load(const Json& j, ButtonArgument& out, CodecContext&, std::string&) {
        out.value = j;
        return true;
    }
};

struct ButtonBinding {
    std::string target;  // object path, name or "#serial"
    std::string kind;    // component kind on that object
    std::string op;      // operation (or routine) of that kind
    ButtonArgument arg;

    static void Describe(RecordBuilder<ButtonBinding>& r) {
        r.field("target", &ButtonBinding::target);
        r.field("kind", &ButtonBinding::kind);
        r.field("op", &ButtonBinding::op);
        r.field("arg", &ButtonBinding::arg);
    }
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;
    std::string padButton;       // empty: none
    bool padFocusFirst = false;  // a gamepad's focus starts here when its panel shows

    static void Describe(TypeBuilder<Button>& t);

    // Times this button was clicked since it was created (console and tests).
    int32_t clickCount() const { return clicks_; }

private:
    friend bool ClickButton(Button& button, std::string& err);
    int32_t clicks_ = 0;
};

// Calls a button's bindings in order. A hidden button (object inactive, no
// enabled Canvas above it, component disabled) or a non-interactable one is
// ignored: false, with the reason in `err`. A binding that cannot be resolved
// or whose call fails is logged and skipped, the others still run; the click
// then returns false with every failure in `err`.
bool ClickButton(Button& button, std::string& err);

// Runs one binding; false with `err` when it cannot be resolved or fails.
bool InvokeBinding(Engine& engine, const ButtonBinding& binding, std::string& err);

}  // namespace eng
