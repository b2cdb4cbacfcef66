/*
 * Carries out a click on a button by calling operations on components. ClickButton refuses a
 * hidden or non-interactable button, then hands each binding to InvokeBinding, which looks up
 * object, component and operation by name in that order and stops at the first miss. Errors come
 * back as text through `err`, and ClickButton logs them and joins them into one message.
 */
#include "platform/services/ui/button.h"

#include "platform/engine/engine.h"
#include "platform/services/ui/canvas.h"

namespace eng {

void Button::Describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    // An empty name passes because it means no gamepad button; an unknown one is refused with the
    // list of valid names.
    t.field("padButton", &Button::padButton, [](const std::string& name, std::string& err) {
        if (name.empty() || ParseGamepadButton(name)) return true;
        err = "unknown gamepad button '" + name + "' (one of " + GamepadButtonNameList() + ")";
        return false;
    });
    t.field("padFocusFirst", &Button::padFocusFirst);
    t.property("clickCount", &Button::clickCount);
}

bool InvokeBinding(Engine& engine, const ButtonBinding& b, std::string& err) {
    if (b.target.empty() || b.kind.empty() || b.op.empty()) {
        err = "binding needs a target, a kind and an op";
        return false;
    }
    GameObject* obj = engine.objects().FindByPath(b.target);
    if (!obj) {
        err = "no object '" + b.target + "'";
        return false;
    }
    Component* c = obj->GetComponent(b.kind);
    if (!c) {
        err = "'" + b.target + "' has no " + b.kind;
        return false;
    }
    const std::string where = b.target + ":" + b.kind + "." + b.op;
    // A property of this name is not invoked: it falls through to the routine lookup and then to
    // the final error.
    if (const OpInfo* op = c->type().FindOp(b.op); op && !op->property) {
        std::vector<Json> args;
        if (b.arg.present()) args.push_back(b.arg.value);
        CodecContext ctx{&engine, nullptr};
        Json result;
        if (!op->invoke(*c, args, result, ctx, err)) {
            err = where + ": " + err;
            return false;
        }
        return true;
    }
    if (c->type().FindRoutine(b.op)) {
        if (b.arg.present()) {
            err = where + ": a routine takes no argument";
            return false;
        }
        c->StartRoutine(b.op);
        return true;
    }
    err = b.kind + " has no operation '" + b.op + "'";
    return false;
}

bool ClickButton(Button& button, std::string& err) {
    // Taken before the bindings run, because the messages below still need the path when a binding
    // has removed the button.
    const std::string path = ObjectPathOf(button.gameObject());
    if (!IsWidgetShown(button)) {
        err = "button '" + path + "' is hidden";
        return false;
    }
    if (!button.interactable) {
        err = "button '" + path + "' is not interactable";
        return false;
    }
    // Counted before the bindings run, so a click whose bindings fail still counts, while a
    // refused one does not.
    ++button.clicks_;
    Engine& engine = button.engine();
    // A called operation may edit this list or remove the button; work on a
    // copy and stop if the button is gone.
    const std::vector<ButtonBinding> bindings = button.onClick;
    Ref<Button> self(&button);
    std::string failures;
    for (const ButtonBinding& b : bindings) {
        // Stopping here is not itself a failure: the result depends only on the bindings that
        // already ran.
        if (!self) break;
        std::string e;
        if (!InvokeBinding(engine, b, e)) {
            engine.log().Error("Button '" + path + "': " + e);
            failures += (failures.empty() ? "" : "; ") + e;
        }
    }
    if (!failures.empty()) {
        err = "button '" + path + "': " + failures;
        return false;
    }
    return true;
}

}  // namespace eng
