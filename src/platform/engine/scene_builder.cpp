// Builds object trees from scene and template data.
//
// Building happens in two passes over objects that are not yet part of the
// scene: first every object and component is created with its defaults, then
// fields are set (so references may point forwards). Only when both passes
// succeed are the objects registered and their created/enabled steps run; on
// any error the half-built objects are freed silently and nothing of them runs.
#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"

namespace eng {

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

    // Builds one object description (and its children) under `parent`.
    GameObject* Build(const Json& j, GameObject* parent, const std::string& parentPath) {
        if (!j.is_object()) return Fail(parentPath, "", "", "an object must be a JSON object");
        std::string name = j.value("name", std::string(j.contains("template") ? "" : "GameObject"));
        if (j.contains("name") && !j["name"].is_string()) return Fail(parentPath, "", "", "'name' must be a text");

        if (j.contains("template")) return BuildTemplateInstance(j, parent, parentPath);

        static const char* const kKeys[] = {"name", "tag", "layer", "active", "position", "rotation",
                                            "scale", "survivesLoad", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : kKeys) known |= it.key() == k;
            if (!known) return Fail(Join(parentPath, name), "", "", "unknown key '" + it.key() + "'");
        }
        const std::string path = Join(parentPath, name);
        GameObject& obj = engine_.AllocateObject(name);
        created_.push_back(&obj);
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
                for (auto it = cj.begin(); it != cj.end(); ++it)
                    if (it.key() != "kind" && it.key() != "enabled" && it.key() != "fields")
                        return Fail(path, kind, "", "unknown key '" + it.key() + "'");
                const TypeInfo* type = TypeRegistry::Global().Find(kind);
                if (!type) return Fail(path, kind, "", "unknown component kind");
                std::unique_ptr<Component> c = type->create();
                Component& ref = *c;
                engine_.AttachComponent(obj, std::move(c), *type);
                if (cj.contains("enabled")) {
                    if (!cj["enabled"].is_boolean()) return Fail(path, kind, "enabled", "expected true or false");
                    ref.enabled_ = cj["enabled"].get<bool>();
                }
                if (cj.contains("fields")) {
                    if (!cj["fields"].is_object()) return Fail(path, kind, "", "'fields' must be a JSON object");
                    pendingFields_.push_back({&ref, &cj["fields"], path, scopeRoot_});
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

    // Second pass: field values, now that every object of the build exists.
    bool ApplyFields() {
        for (const PendingFields& p : pendingFields_) {
            CodecContext ctx;
            ctx.engine = &engine_;
            GameObject* scope = p.scope;
            const std::vector<GameObject*>* roots = &roots_;
            ctx.resolve = [scope, roots](std::string_view path) { return ResolveInBuild(path, scope, *roots); };
            const TypeInfo& type = p.component->type();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const FieldInfo* f = type.FindField(it.key());
                if (!f) {
                    Fail(p.path, type.name, it.key(), "unknown field");
                    return false;
                }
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
        return true;
    }

    void AddRoot(GameObject* o) { roots_.push_back(o); }

    // Both passes over a list of root objects; on failure everything built is
    // freed and `err` names the problem.
    bool BuildAll(const Json& objects, std::string& err) {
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
    const std::vector<GameObject*>& roots() const { return roots_; }
    const std::string& error() const { return error_; }

    // Frees everything built so far (on failure).
    void Abandon() {
        // Find the roots first: freeing a tree frees its children, which are
        // in `created_` too.
        std::vector<GameObject*> roots;
        for (GameObject* o : created_)
            if (!o->transform_.parent_) roots.push_back(o);
        for (GameObject* r : roots) engine_.FreeObjectTree(*r);
        created_.clear();
    }

private:
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string path;
        GameObject* scope;  // template instance root, or null for scene scope
    };

    static std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

    static GameObject* FindInTree(GameObject* root, std::string_view path) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        if (root->name() != head) return nullptr;
        if (slash == std::string_view::npos) return root;
        Transform* t = root->transform().Find(path.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }

    // Within a template, paths are relative to the instance root ("." is the
    // root itself); in a scene, paths start at one of the scene's roots.
    static GameObject* ResolveInBuild(std::string_view path, GameObject* scope, const std::vector<GameObject*>& roots) {
        if (scope) {
            if (path == ".") return scope;
            if (Transform* t = scope->transform().Find(path)) return &t->gameObject();
            if (GameObject* o = FindInTree(scope, path)) return o;
        }
        for (GameObject* r : roots)
            if (GameObject* o = FindInTree(r, path)) return o;
        // A bare name anywhere in the build.
        if (path.find('/') == std::string_view::npos) {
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

    bool ApplyObjectKeys(const Json& j, GameObject& obj, const std::string& path) {
        CodecContext ctx;
        std::string err;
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

    GameObject* BuildTemplateInstance(const Json& j, GameObject* parent, const std::string& parentPath) {
        if (!j["template"].is_string()) return Fail(parentPath, "", "template", "expected a template name");
        std::string tname = j["template"].get<std::string>();
        static const char* const kKeys[] = {"template", "name",     "tag",   "layer", "active",
                                            "position", "rotation", "scale", "fields"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : kKeys) known |= it.key() == k;
            if (!known) return Fail(Join(parentPath, tname), "", "", "unknown key '" + it.key() + "' on a template instance");
        }
        const Json* doc = nullptr;
        std::string err;
        if (!engine_.LoadTemplateDoc(tname, doc, err)) return Fail(Join(parentPath, tname), "", "template", err);
        GameObject* savedScope = scopeRoot_;
        std::string savedFile = file_;
        file_ = "template '" + tname + "'";
        scopeRoot_ = nullptr;
        // The template's root becomes the scope for its own references.
        GameObject* root = BuildScoped(*doc, parent, parentPath);
        file_ = savedFile;
        scopeRoot_ = savedScope;
        if (!root) return nullptr;
        if (j.contains("name")) root->name_ = j["name"].get<std::string>();
        const std::string path = Join(parentPath, root->name_);
        Json overrides = j;
        overrides.erase("template");
        overrides.erase("name");
        overrides.erase("fields");
        if (!ApplyObjectKeys(overrides, *root, path)) return nullptr;
        if (j.contains("fields") && !OverrideFields(j["fields"], *root, path)) return nullptr;
        return root;
    }

    // "fields": {"Kind": {...}, "Child/Path:Kind": {...}} sets fields of the
    // first component of that kind on the instance root or a descendant; it
    // is applied after the template's own values, so it wins. References in
    // it read like the rest of the file it is written in (scene paths in a
    // scene, the outer template's in a template).
    bool OverrideFields(const Json& fields, GameObject& root, const std::string& path) {
        auto bad = [&](const std::string& at, const std::string& kind, const std::string& field, const std::string& why) {
            Fail(at, kind, field, why);
            return false;
        };
        if (!fields.is_object())
            return bad(path, "", "fields", "expected {\"Kind\": {...}} or {\"Child/Path:Kind\": {...}}");
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const std::string& key = it.key();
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
            pendingFields_.push_back({component, &it.value(), targetPath, scopeRoot_});
        }
        return true;
    }

    GameObject* BuildScoped(const Json& doc, GameObject* parent, const std::string& parentPath) {
        // The scope is set once the root exists: the root's own fields resolve
        // against it too, because field values are applied in the second pass.
        size_t firstPending = pendingFields_.size();
        GameObject* root = Build(doc, parent, parentPath);
        if (!root) return nullptr;
        for (size_t i = firstPending; i < pendingFields_.size(); ++i)
            if (!pendingFields_[i].scope) pendingFields_[i].scope = root;
        return root;
    }

    GameObject* Fail(const std::string& path, const std::string& kind, const std::string& field, const std::string& msg) {
        if (error_.empty()) {
            error_ = file_ + ": object '" + (path.empty() ? "?" : path) + "'";
            if (!kind.empty()) error_ += ": component '" + kind + "'";
            if (!field.empty()) error_ += ": field '" + field + "'";
            error_ += ": " + msg;
        }
        return nullptr;
    }

public:
    GameObject* BuildTemplateRoot(const Json& doc) { return BuildScoped(doc, nullptr, ""); }

private:
    Engine& engine_;
    std::string file_;
    std::string error_;
    GameObject* scopeRoot_ = nullptr;
    std::vector<GameObject*> created_;
    std::vector<GameObject*> roots_;
    std::vector<PendingFields> pendingFields_;
};

bool Engine::AddObjectsFromJson(const Json& objects, const std::string& file, std::string& err,
                                std::vector<GameObject*>* rootsOut) {
    if (!objects.is_array()) {
        err = file + ": 'objects' must be a list";
        return false;
    }
    SceneBuilder b(*this, file);
    if (!b.BuildAll(objects, err)) return false;
    for (GameObject* r : b.roots()) RegisterTree(*r);
    if (rootsOut) *rootsOut = b.roots();
    return true;
}

bool Engine::LoadSceneFileNow(const std::string& path, std::string& err) {
    Json doc;
    if (!ReadSceneFile(path, doc, err)) return false;
    if (!doc.is_object() || !doc.contains("objects")) {
        err = path + ": a scene needs an \"objects\" list";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "name" && it.key() != "objects" && it.key() != "settings") {
            err = path + ": unknown key '" + it.key() + "' (expected name, objects, settings)";
            return false;
        }
    std::string name = doc.value("name", std::filesystem::path(path).stem().string());

    // Build the new scene's objects before touching the old scene, so bad data
    // leaves the old scene running.
    SceneBuilder b(*this, path);
    if (!doc["objects"].is_array()) {
        err = path + ": 'objects' must be a list";
        return false;
    }
    if (!b.BuildAll(doc["objects"], err)) return false;
    // Services read (and check) the scene's settings before the old scene
    // goes, so bad settings also leave the old scene running.
    static const Json kNoSettings = Json::object();
    const Json& settings = doc.contains("settings") ? doc["settings"] : kNoSettings;
    for (auto& s : serviceOrder_) {
        if (!s->OnSceneLoading(settings, path, err)) {
            b.Abandon();
            return false;
        }
    }
    UnloadScene();
    activeScene_ = name;
    time_.levelLoadTime = time_.time;
    for (GameObject* r : b.roots()) RegisterTree(*r);
    for (auto& s : serviceOrder_) s->OnSceneLoaded();
    return true;
}

bool Engine::LoadTemplateDoc(std::string_view name, const Json*& doc, std::string& err) {
    auto it = templateDocs_.find(std::string(name));
    if (it != templateDocs_.end()) {
        doc = &it->second;
        return true;
    }
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-')) {
            err = "template name '" + std::string(name) + "' may only use letters, digits, '_' and '-'";
            return false;
        }
    std::string path = (std::filesystem::path(config_.assetsRoot) / "templates" / (std::string(name) + ".json")).string();
    Json parsed;
    if (!ReadSceneFile(path, parsed, err)) return false;
    if (!parsed.is_object()) {
        err = path + ": a template is one object description";
        return false;
    }
    doc = &templateDocs_.emplace(std::string(name), std::move(parsed)).first->second;
    return true;
}

bool Engine::ValidateTemplate(std::string_view name, std::string& err) {
    auto bad = templateErrors_.find(std::string(name));
    if (bad != templateErrors_.end()) {
        err = bad->second;
        return bad->second.empty();
    }
    const Json* doc = nullptr;
    bool ok = LoadTemplateDoc(name, doc, err);
    if (ok) {
        // A dry build proves kinds, fields and references before play needs it.
        SceneBuilder b(*this, "template '" + std::string(name) + "'");
        GameObject* root = b.BuildTemplateRoot(*doc);
        if (root) {
            b.AddRoot(root);
            ok = b.ApplyFields();
        } else {
            ok = false;
        }
        if (!ok) err = b.error();
        b.Abandon();
    }
    templateErrors_[std::string(name)] = ok ? std::string() : err;
    return ok;
}

GameObject* Engine::Instantiate(std::string_view templateName, Vec3 position, Quat rotation, std::string* errOut) {
    std::string err;
    const Json* doc = nullptr;
    if (!ValidateTemplate(templateName, err) || !LoadTemplateDoc(templateName, doc, err)) {
        log_.Error("Instantiate: " + err);
        if (errOut) *errOut = err;
        return nullptr;
    }
    SceneBuilder b(*this, "template '" + std::string(templateName) + "'");
    GameObject* root = b.BuildTemplateRoot(*doc);
    if (root) {
        b.AddRoot(root);
    }
    if (!root || !b.ApplyFields()) {
        err = b.error();
        b.Abandon();
        log_.Error("Instantiate: " + err);
        if (errOut) *errOut = err;
        return nullptr;
    }
    root->transform_.localPosition_ = position;
    root->transform_.localRotation_ = rotation;
    RegisterTree(*root);
    return root;
}

GameObject* Engine::Instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, std::string* err) {
    if (tpl.empty()) {
        if (err) *err = "no template given";
        log_.Error("Instantiate: no template given");
        return nullptr;
    }
    return Instantiate(tpl.name, position, rotation, err);
}

}  // namespace eng
