/*
 * Reads scene and template files and brings the objects built from them into the running engine. A
 * scene load does everything that can be refused first (reading, key checks, building, the
 * services' settings check) and only then unloads the old scene and registers the new trees. Scene
 * changes asked for by name are stored and carried out later by RunPendingLoad. Templates are
 * parsed once and kept, and each is test-built before its first instance is made.
 */
#include "platform/engine/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/core/input_guard.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_builder.h"

namespace eng {

namespace {
// On false, `err` starts with the path. `doc` may hold a discarded value then and must not be
// used.
bool ReadJsonFile(const std::string& path, Json& doc, std::string& err) {
    std::string text;
    if (!ReadRegularFile(path, text, err)) {
        err = path + ": cannot open scene file: " + err;
        return false;
    }
    // Nesting and number range first: both would crash later stages.
    if (std::string why = CheckJsonLimits(text); !why.empty()) {
        err = path + ": " + why;
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // Re-parse with exceptions to get the position of the error.
        try {
            Json ignored = Json::parse(text);
            (void)ignored;
        } catch (const Json::exception& e) {
            err = path + ": " + e.what();
            return false;
        }
        // Reached only if the second parse does not throw, so that a failure still carries a
        // message.
        err = path + ": not valid JSON";
        return false;
    }
    return true;
}
}  // namespace

SceneLoader::SceneLoader(Engine& engine) : engine_(engine) {}

// ---------------------------------------------------------------------------
// Scenes

void SceneLoader::ReadBuildList() {
    // Cleared first, so a repeated read replaces the list. If the file cannot be opened, the list
    // stays empty without a log entry, and HasScene then refuses each name.
    sceneNames_.clear();
    std::filesystem::path list = std::filesystem::path(engine_.config().assetsRoot) / "scenes" / "build.json";
    std::ifstream in(list);
    if (!in) return;
    Json doc = Json::parse(in, nullptr, false);
    // Covers broken JSON and a wrong top-level shape alike. Entries in the list that are not texts
    // are skipped.
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        engine_.log().Error(list.string() + ": expected {\"scenes\": [names...]}");
        return;
    }
    for (const Json& n : doc["scenes"])
        if (n.is_string()) sceneNames_.push_back(n.get<std::string>());
}

bool SceneLoader::HasScene(std::string_view name) const {
    return std::find(sceneNames_.begin(), sceneNames_.end(), name) != sceneNames_.end();
}

// True means the request was accepted, not that the scene has loaded. A second request before the
// load runs replaces the first.
bool SceneLoader::LoadSceneNextFrame(std::string_view name) {
    if (!HasScene(name)) {
        engine_.log().Error("Scene '" + std::string(name) +
                            "' couldn't be loaded because it has not been added to the build list or does not exist");
        return false;
    }
    pendingScene_ = std::string(name);
    return true;
}

void SceneLoader::RunPendingLoad() {
    if (pendingScene_.empty()) return;
    std::string name;
    // Empties pendingScene_ before loading, so a scene requested while this load runs is kept for
    // the next call instead of being wiped out.
    name.swap(pendingScene_);
    std::string err;
    if (!LoadSceneNow(name, err)) engine_.log().Error(err);
}

// Loads at once, for names in the build list only: "Level1" becomes scenes/Level1.json under the
// assets root.
bool SceneLoader::LoadSceneNow(std::string_view name, std::string& err) {
    if (!HasScene(name)) {
        err = "Scene '" + std::string(name) + "' is not in the build list";
        return false;
    }
    std::string path =
        (std::filesystem::path(engine_.config().assetsRoot) / "scenes" / (std::string(name) + ".json")).string();
    return LoadSceneFileNow(path, err);
}

// Takes any path and does not consult the build list. Nothing in the old scene is destroyed until
// UnloadScene is called below, and no return after that point reports failure.
bool SceneLoader::LoadSceneFileNow(const std::string& path, std::string& err) {
    Json doc;
    if (!ReadJsonFile(path, doc, err)) return false;
    if (!doc.is_object() || !doc.contains("objects")) {
        err = path + ": a scene needs an \"objects\" list";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "name" && it.key() != "objects" && it.key() != "settings") {
            err = path + ": unknown key '" + it.key() + "' (expected name, objects, settings)";
            return false;
        }
    if (doc.contains("name") && !doc["name"].is_string()) {
        err = path + ": 'name' must be a text, got " + doc["name"].dump();
        return false;
    }
    if (doc.contains("settings") && !doc["settings"].is_object()) {
        err = path + ": 'settings' must be a JSON object of sections";
        return false;
    }
    // Without a "name" the file name is used, so "scenes/level1.json" gives "level1". The type
    // check above matters here, because value() throws on a name that is not a text.
    std::string name = doc.value("name", std::filesystem::path(path).stem().string());

    // Build the new scene's objects before touching the old scene, so bad data
    // leaves the old scene running.
    SceneBuilder b(engine_, path);
    if (!doc["objects"].is_array()) {
        err = path + ": 'objects' must be a list";
        return false;
    }
    if (!b.BuildAll(doc["objects"], err)) return false;
    // Services read (and check) the scene's settings before the old scene
    // goes, so bad settings also leave the old scene running.
    static const Json kNoSettings = Json::object();
    // Refers to the section inside `doc` or to the shared empty object, so services get a valid
    // object even when the scene has no settings.
    const Json& settings = doc.contains("settings") ? doc["settings"] : kNoSettings;
    for (auto& s : engine_.serviceOrder_) {
        if (!s->OnSceneLoading(settings, path, err)) {
            // BuildAll cleans up only after its own failures; here it has succeeded, so the
            // finished trees must be freed explicitly.
            b.Abandon();
            return false;
        }
    }
    WarnUnknownSettings(settings, path);
    // Must come before the new trees are registered, since it destroys everything but the
    // survivors.
    UnloadScene();
    // The name and load time are set before registration, so code that runs during it already sees
    // the new scene's values.
    activeScene_ = name;
    engine_.time_.levelLoadTime = engine_.time_.time;
    for (GameObject* r : b.roots()) engine_.objects().RegisterTree(*r);
    // Runs after the last tree is registered, so services find the whole scene in place.
    for (auto& s : engine_.serviceOrder_) s->OnSceneLoaded();
    return true;
}

void SceneLoader::WarnUnknownSettings(const Json& settings, const std::string& path) {
    std::vector<std::string_view> known;
    for (auto& s : engine_.serviceOrder_)
        for (std::string_view section : s->SettingsSections()) known.push_back(section);
    // Sorting serves both unique(), which only drops neighbouring duplicates, and the binary
    // search below. A section named by two services is listed once.
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (std::binary_search(known.begin(), known.end(), std::string_view(it.key()))) continue;
        std::string list;
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        engine_.log().Warning(path + ": settings: unknown section '" + it.key() + "' ignored (known: " + list + ")");
    }
}

void SceneLoader::UnloadScene() {
    // Services are told first, while the old objects still exist.
    for (auto& s : engine_.serviceOrder_) s->OnSceneUnloading();
    engine_.objects().DestroyAllExceptSurvivors();
}

// Adds to the running scene without unloading anything or calling the services' scene hooks.
// `file` only labels errors, and `rootsOut` is written on success alone.
bool SceneLoader::AddObjects(const Json& objects, const std::string& file, std::string& err,
                             std::vector<GameObject*>* rootsOut) {
    if (!objects.is_array()) {
        err = file + ": 'objects' must be a list";
        return false;
    }
    SceneBuilder b(engine_, file);
    if (!b.BuildAll(objects, err)) return false;
    for (GameObject* r : b.roots()) engine_.objects().RegisterTree(*r);
    if (rootsOut) *rootsOut = b.roots();
    return true;
}

// ---------------------------------------------------------------------------
// Templates

bool SceneLoader::LoadTemplateDoc(std::string_view name, const Json*& doc, std::string& err) {
    // A document found here is not read from disk again. Failed reads are not stored in this map.
    auto it = templateDocs_.find(std::string(name));
    if (it != templateDocs_.end()) {
        doc = &it->second;
        return true;
    }
    // Dots and slashes are refused, so a name cannot lead out of the templates folder. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-')) {
            err = "template name '" + std::string(name) + "' may only use letters, digits, '_' and '-'";
            return false;
        }
    std::string path =
        (std::filesystem::path(engine_.config().assetsRoot) / "templates" / (std::string(name) + ".json")).string();
    Json parsed;
    if (!ReadJsonFile(path, parsed, err)) return false;
    if (!parsed.is_object()) {
        err = path + ": a template is one object description";
        return false;
    }
    // Points the caller at the stored document rather than the local one, since queued fields keep
    // pointers into it.
    doc = &templateDocs_.emplace(std::string(name), std::move(parsed)).first->second;
    return true;
}

// The outcome is remembered by name, with an empty text meaning valid. A template that failed
// therefore gives the same error on later calls without being built again.
bool SceneLoader::ValidateTemplate(std::string_view name, std::string& err) {
    auto bad = templateErrors_.find(std::string(name));
    if (bad != templateErrors_.end()) {
        err = bad->second;
        return bad->second.empty();
    }
    const Json* doc = nullptr;
    bool ok = LoadTemplateDoc(name, doc, err);
    if (ok) {
        // A dry build proves kinds, fields and references before play needs it.
        SceneBuilder b(engine_, "template '" + std::string(name) + "'");
        GameObject* root = b.BuildTemplateRoot(*doc, std::string(name));
        if (root) {
            b.AddRoot(root);
            ok = b.ApplyFields();
        } else {
            ok = false;
        }
        if (!ok) err = b.error();
        // Needed on success as well: the dry build is never registered, so its objects have to be
        // freed here.
        b.Abandon();
    }
    templateErrors_[std::string(name)] = ok ? std::string() : err;
    return ok;
}

// Returns null on failure, with the error logged and copied to `errOut` if given. Position and
// rotation replace those of the template's root, while its scale stays.
GameObject* SceneLoader::Instantiate(std::string_view templateName, Vec3 position, Quat rotation, std::string* errOut) {
    std::string err;
    const Json* doc = nullptr;
    if (!ValidateTemplate(templateName, err) || !LoadTemplateDoc(templateName, doc, err)) {
        engine_.log().Error("Instantiate: " + err);
        if (errOut) *errOut = err;
        return nullptr;
    }
    SceneBuilder b(engine_, "template '" + std::string(templateName) + "'");
    // Builds a fresh tree, as the one made during validation has been freed.
    GameObject* root = b.BuildTemplateRoot(*doc, std::string(templateName));
    if (root) b.AddRoot(root);
    if (!root || !b.ApplyFields()) {
        err = b.error();
        b.Abandon();
        engine_.log().Error("Instantiate: " + err);
        if (errOut) *errOut = err;
        return nullptr;
    }
    // Set before registration: nothing has seen the object move.
    root->transform_.localPosition_ = position;
    root->transform_.localRotation_ = rotation;
    // Comes last, once fields and placement are final, so the created and enabled steps see the
    // finished object.
    engine_.objects().RegisterTree(*root);
    return root;
}

// Catches an empty reference early, so the message says that no template was given instead of
// reporting a file that cannot be opened.
GameObject* SceneLoader::Instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, std::string* err) {
    if (tpl.empty()) {
        if (err) *err = "no template given";
        engine_.log().Error("Instantiate: no template given");
        return nullptr;
    }
    return Instantiate(tpl.name, position, rotation, err);
}

}  // namespace eng
