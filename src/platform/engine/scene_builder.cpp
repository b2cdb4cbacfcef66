/*
 * Turns JSON object descriptions into trees of objects and components, and keeps the first error
 * met on the way. Build recurses through children and nested templates; it creates objects at once
 * but only queues field values, as pointers into the JSON, which must therefore stay alive until
 * ApplyFields has run. That queue is worked off in order, so a value queued later replaces an
 * earlier one for the same field. Each new object is also listed in created_, which is what lets
 * Abandon clean up after a failure at any depth.
 */
#include "platform/engine/scene_builder.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace eng {

// `file` is the label that starts each error text. It need not be a path: template builds pass a
// text such as "template 'Lamp'".
SceneBuilder::SceneBuilder(Engine& engine, std::string file)
    : engine_(engine), store_(engine.objects()), loader_(engine.loader()), file_(std::move(file)) {}

// Returns null after the first error, with the text in error_. Objects made before the error stay
// allocated and linked until Abandon runs, so a caller that gets null must call it.
GameObject* SceneBuilder::Build(const Json& j, GameObject* parent, const std::string& parentPath) {
    if (!j.is_object()) return Fail(parentPath, "", "", "an object must be a JSON object");
    // Checked before reading: a name of another type must be an error, not a throw.
    if (j.contains("name") && !j["name"].is_string())
        return Fail(parentPath, "", "name", "expected a text, got " + j["name"].dump());
    // A plain object without a name is called "GameObject". For a template instance the value read
    // here goes unused, because BuildTemplateInstance takes the name from the template unless the
    // instance gives its own.
    std::string name = j.value("name", std::string(j.contains("template") ? "" : "GameObject"));

    // Branches off before the key check below, since an instance accepts a different set of keys:
    // "fields" is allowed there, while "components" and "children" are not.
    if (j.contains("template")) return BuildTemplateInstance(j, parent, parentPath);

    static const char* const kKeys[] = {"name",     "tag",   "layer",        "active",     "position",
                                        "rotation", "scale", "survivesLoad", "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known |= it.key() == k;
        if (!known) return Fail(Join(parentPath, name), "", "", "unknown key '" + it.key() + "'");
    }
    const std::string path = Join(parentPath, name);
    GameObject& obj = store_.AllocateObject(name);
    // Recorded before anything else can fail, so Abandon finds the object even if its own keys
    // turn out to be bad.
    created_.push_back(&obj);
    // Both directions of the link are set by hand. Abandon relies on the parent link to tell roots
    // from children, and the name search in ResolveInBuild relies on the child list.
    if (parent) {
        obj.transform_.parent_ = parent;
        parent->transform_.children_.push_back(&obj);
    }
    if (!ApplyObjectKeys(j, obj, path)) return nullptr;

    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) return Fail(path, "", "", "'components' must be a list");
        for (const Json& cj : comps) {
            if (!cj.is_object() || !cj.contains("kind") || !cj["kind"].is_string())
                return Fail(path, "", "", "each component needs a \"kind\" text");
            std::string kind = cj["kind"].get<std::string>();
            // Unknown keys are errors rather than ignored, so a misspelt "enabled" or "fields"
            // cannot silently leave a component with its defaults.
            for (auto it = cj.begin(); it != cj.end(); ++it)
                if (it.key() != "kind" && it.key() != "enabled" && it.key() != "fields")
                    return Fail(path, kind, "", "unknown key '" + it.key() + "'");
            const TypeInfo* type = TypeRegistry::Global().Find(kind);
            if (!type) return Fail(path, kind, "", "unknown component kind");
            std::unique_ptr<Component> c = type->create();
            // Taken before ownership moves into the store, because `c` must not be used after
            // that.
            Component& ref = *c;
            store_.AttachComponent(obj, std::move(c), *type);
            if (cj.contains("enabled")) {
                if (!cj["enabled"].is_boolean()) return Fail(path, kind, "enabled", "expected true or false");
                ref.enabled_ = cj["enabled"].get<bool>();
            }
            if (cj.contains("fields")) {
                if (!cj["fields"].is_object()) return Fail(path, kind, "", "'fields' must be a JSON object");
                // Keeps a pointer into the caller's JSON, not a copy. The path and file label are
                // copied, since file_ changes while templates are built. The scope is still null
                // here; inside a template, BuildScoped fills it in once the root is known.
                pendingFields_.push_back({&ref, &cj["fields"], path, scopeRoot_, file_});
            }
        }
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) return Fail(path, "", "", "'children' must be a list");
        for (const Json& child : j["children"])
            if (!Build(child, &obj, path)) return nullptr;
    }
    return &obj;
}

// Stops at the first bad field and returns false, leaving earlier values set; the caller is
// expected to abandon the whole build then.
bool SceneBuilder::ApplyFields() {
    const std::string file = file_;
    for (const PendingFields& p : pendingFields_) {
        // Errors must name the file the values were written in, which can differ from entry to
        // entry, so file_ is switched for each one and put back after the loop.
        file_ = p.file;
        CodecContext ctx;
        ctx.engine = &engine_;
        GameObject* scope = p.scope;
        const std::vector<GameObject*>* roots = &roots_;
        // Captures the scope by value and the root list by pointer, so AddRoot has to be called
        // before this pass for a root to be found by path.
        ctx.resolve = [scope, roots](std::string_view path) { return ResolveInBuild(path, scope, *roots); };
        const TypeInfo& type = p.component->type();
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const FieldInfo* f = type.FindField(it.key());
            if (!f) {
                Fail(p.path, type.name, it.key(), "unknown field");
                return false;
            }
            // Only Designer fields may come from data; a field with another access is refused even
            // though it exists on the type.
            if (f->access != FieldAccess::Designer) {
                Fail(p.path, type.name, it.key(), "is run-time state and cannot be set in scene data");
                return false;
            }
            std::string err;
            if (!f->load(p.component, it.value(), ctx, err)) {
                Fail(p.path, type.name, it.key(), err);
                return false;
            }
        }
    }
    file_ = file;
    return true;
}

// `objects` must already be known to be a list; both callers in the loader check that. An empty
// list succeeds with no roots. On success the trees are still unregistered, and the caller has to
// register or abandon them.
bool SceneBuilder::BuildAll(const Json& objects, std::string& err) {
    for (const Json& j : objects) {
        GameObject* root = Build(j, nullptr, "");
        if (!root) {
            err = error_;
            Abandon();
            return false;
        }
        AddRoot(root);
    }
    if (!ApplyFields()) {
        err = error_;
        Abandon();
        return false;
    }
    return true;
}

// Leaves roots_ and pendingFields_ as they are, still pointing at the freed objects, so the
// builder must not be used for another pass afterwards. The error text survives and can still be
// read.
void SceneBuilder::Abandon() {
    // Find the roots first: freeing a tree frees its children, which are
    // in `created_` too.
    std::vector<GameObject*> roots;
    for (GameObject* o : created_)
        if (!o->transform_.parent_) roots.push_back(o);
    for (GameObject* r : roots) store_.FreeObjectTree(*r);
    created_.clear();
}

// The first path segment must be the root's own name and the rest is looked up below it: for
// "Robot/Arm/Hand" the root must be called "Robot" and "Arm/Hand" goes to Transform::Find. A path
// without a slash can only match the root itself.
GameObject* SceneBuilder::FindInTree(GameObject* root, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    if (root->name() != head) return nullptr;
    if (slash == std::string_view::npos) return root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
}

// Tries the narrowest meaning first: relative to the template root, then starting with that root's
// name, then from each build root, and last a bare name anywhere. A template's own objects thus
// win over others of the same name. Returns null when nothing matches.
GameObject* SceneBuilder::ResolveInBuild(std::string_view path, GameObject* scope,
                                         const std::vector<GameObject*>& roots) {
    if (scope) {
        if (path == ".") return scope;
        if (Transform* t = scope->transform().Find(path)) return &t->gameObject();
        if (GameObject* o = FindInTree(scope, path)) return o;
    }
    for (GameObject* r : roots)
        if (GameObject* o = FindInTree(r, path)) return o;
    // A bare name anywhere in the build.
    if (path.find('/') == std::string_view::npos) {
        // Depth-first search in written order. Roots and children are pushed in reverse because
        // the stack hands back the last one first: with roots A and B, where A has children C and
        // D, the visit order is A, C, D, B, and the first match wins.
        std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (o->name() == path) return o;
            const auto& ch = o->transform().children();
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
        }
    }
    return nullptr;
}

// Sets just the keys present in `j` and leaves the rest alone, which lets template instances reuse
// it for overrides. It does not report unknown keys; both callers have checked them already.
bool SceneBuilder::ApplyObjectKeys(const Json& j, GameObject& obj, const std::string& path) {
    CodecContext ctx;
    std::string err;
    // Reads `err` by reference, so the text must be assigned before the call. The comma
    // expressions below do that: the assignment on the left is finished before bad() runs on the
    // right.
    auto bad = [&](const char* key) {
        Fail(path, "", key, err);
        return false;
    };
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return err = "expected a text", bad("tag");
        obj.tag_ = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        int32_t layer = 0;
        if (!Codec<int32_t>::Load(j["layer"], layer, ctx, err)) return bad("layer");
        if (layer < 0 || layer > 31) return err = "layer must be 0 to 31", bad("layer");
        obj.layer_ = layer;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return err = "expected true or false", bad("active");
        obj.activeSelf_ = j["active"].get<bool>();
    }
    if (j.contains("survivesLoad")) {
        if (!j["survivesLoad"].is_boolean()) return err = "expected true or false", bad("survivesLoad");
        obj.survivesLoad_ = j["survivesLoad"].get<bool>();
    }
    Vec3 v;
    Quat q;
    if (j.contains("position")) {
        if (!Codec<Vec3>::Load(j["position"], v, ctx, err)) return bad("position");
        obj.transform_.localPosition_ = v;
    }
    if (j.contains("rotation")) {
        if (!Codec<Quat>::Load(j["rotation"], q, ctx, err)) return bad("rotation");
        obj.transform_.localRotation_ = q;
    }
    if (j.contains("scale")) {
        if (!Codec<Vec3>::Load(j["scale"], v, ctx, err)) return bad("scale");
        obj.transform_.localScale_ = v;
    }
    return true;
}

// Builds the template's tree first and then lays the instance's own name, object keys and fields
// over it, so whatever the instance states replaces what the template says.
GameObject* SceneBuilder::BuildTemplateInstance(const Json& j, GameObject* parent, const std::string& parentPath) {
    if (!j["template"].is_string()) return Fail(parentPath, "", "template", "expected a template name");
    std::string tname = j["template"].get<std::string>();
    static const char* const kKeys[] = {"template", "name",     "tag",   "layer", "active",
                                        "position", "rotation", "scale", "fields"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known |= it.key() == k;
        if (!known)
            return Fail(Join(parentPath, tname), "", "", "unknown key '" + it.key() + "' on a template instance");
    }
    // A template that includes itself, directly or through others, would
    // recurse until the stack runs out.
    if (std::find(templateChain_.begin(), templateChain_.end(), tname) != templateChain_.end()) {
        std::string chain;
        for (const std::string& t : templateChain_) chain += t + " > ";
        return Fail(Join(parentPath, tname), "", "template",
                    "template '" + tname + "' includes itself (" + chain + tname + ")");
    }
    const Json* doc = nullptr;
    std::string err;
    if (!loader_.LoadTemplateDoc(tname, doc, err)) return Fail(Join(parentPath, tname), "", "template", err);
    GameObject* savedScope = scopeRoot_;
    std::string savedFile = file_;
    // Errors inside name the template and the file that included it.
    file_ = savedFile + ": template '" + tname + "'";
    scopeRoot_ = nullptr;
    templateChain_.push_back(tname);
    // The template's root becomes the scope for its own references.
    GameObject* root = BuildScoped(*doc, parent, parentPath);
    // The three values are restored before `root` is tested, so they are right on the failure path
    // too, and errors in the overrides below name the including file again.
    templateChain_.pop_back();
    file_ = savedFile;
    scopeRoot_ = savedScope;
    if (!root) return nullptr;
    // Build has already checked that the name is a text. Renaming before the second pass means
    // that references find the instance under its new name.
    if (j.contains("name")) root->name_ = j["name"].get<std::string>();
    const std::string path = Join(parentPath, root->name_);
    Json overrides = j;
    overrides.erase("template");
    overrides.erase("name");
    overrides.erase("fields");
    if (!ApplyObjectKeys(overrides, *root, path)) return nullptr;
    // Passes the fields from `j`, not from the `overrides` copy: the queued entries point into
    // that JSON until ApplyFields, and the copy is gone when this call returns.
    if (j.contains("fields") && !OverrideFields(j["fields"], *root, path)) return nullptr;
    return root;
}

// Checks only that the target object and component exist and queues the values; field names and
// types are checked in ApplyFields. The entries are queued after the template's own, which is why
// they win.
bool SceneBuilder::OverrideFields(const Json& fields, GameObject& root, const std::string& path) {
    auto bad = [&](const std::string& at, const std::string& kind, const std::string& field, const std::string& why) {
        Fail(at, kind, field, why);
        return false;
    };
    if (!fields.is_object())
        return bad(path, "", "fields", "expected {\"Kind\": {...}} or {\"Child/Path:Kind\": {...}}");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string& key = it.key();
        // Splits at the last colon: "Arm/Hand:Light" gives the child path "Arm/Hand" and the kind
        // "Light", while "Light" alone means the instance root.
        const size_t colon = key.rfind(':');
        const std::string childPath = colon == std::string::npos ? "" : key.substr(0, colon);
        const std::string kind = colon == std::string::npos ? key : key.substr(colon + 1);
        GameObject* target = &root;
        if (!childPath.empty()) {
            Transform* t = root.transform().Find(childPath);
            if (!t) return bad(path, "", "fields", "'" + key + "': no object '" + childPath + "' in the template");
            target = &t->gameObject();
        }
        const std::string targetPath = childPath.empty() ? path : path + "/" + childPath;
        Component* component = nullptr;
        for (const auto& c : target->components())
            if (c->type().name == kind) {
                component = c.get();
                break;
            }
        if (!component) return bad(targetPath, kind, "", "the template has no such component here");
        if (!it.value().is_object()) return bad(targetPath, kind, "", "expected a JSON object of fields");
        pendingFields_.push_back({component, &it.value(), targetPath, scopeRoot_, file_});
    }
    return true;
}

GameObject* SceneBuilder::BuildScoped(const Json& doc, GameObject* parent, const std::string& parentPath) {
    // The scope is set once the root exists: the root's own fields resolve
    // against it too, because field values are applied in the second pass.
    size_t firstPending = pendingFields_.size();
    GameObject* root = Build(doc, parent, parentPath);
    if (!root) return nullptr;
    // Only entries without a scope are filled in. A nested template has already given its entries
    // its own root, while overrides written in this template are still null and get this one.
    for (size_t i = firstPending; i < pendingFields_.size(); ++i)
        if (!pendingFields_[i].scope) pendingFields_[i].scope = root;
    return root;
}

// Keeps only the first error, which is the one nearest the cause. A full text reads "a.json:
// object 'Root/Lamp': component 'Light': field 'range': unknown field"; empty parts are left out.
// The null result lets builders fail with a single return statement.
GameObject* SceneBuilder::Fail(const std::string& path, const std::string& kind, const std::string& field,
                               const std::string& msg) {
    if (error_.empty()) {
        error_ = file_ + ": object '" + (path.empty() ? "?" : path) + "'";
        if (!kind.empty()) error_ += ": component '" + kind + "'";
        if (!field.empty()) error_ += ": field '" + field + "'";
        error_ += ": " + msg;
    }
    return nullptr;
}

}  // namespace eng
