#include "platform/engine/engine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace eng {

namespace {
enum Phase { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2 };

bool KindUsesPhase(const TypeInfo& t, int phase) {
    switch (phase) {
        case kUpdate: return t.hasUpdate;
        case kLateUpdate: return t.hasLateUpdate;
        case kFixedUpdate: return t.hasFixedUpdate;
    }
    return false;
}
}  // namespace

namespace {
uint64_t NextEngineId() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

Engine::Engine(const EngineConfig& config)
    : config_(config), instanceId_(NextEngineId()), prefs_(log_), random_(config.seed), routines_(time_.time) {
    log_.SetEcho(config.echoLog);
    std::filesystem::path prefsPath =
        config.prefsPath.empty() ? Preferences::DefaultPath() : std::filesystem::path(config.prefsPath);
    prefs_.Open(prefsPath);
    ReadBuildList();
}

Engine::~Engine() {
    // Remove every object so components see OnDisable/OnDestroy while services
    // still exist; services go after.
    std::vector<GameObject*> roots = Roots();
    for (GameObject* r : roots) DestroyNow(*r);
    serviceOrder_.clear();
}

// ---------------------------------------------------------------------------
// Frame

void Engine::Step(double unscaledDt) {
    inFrame_ = true;
    if (!pendingScene_.empty()) {
        std::string name;
        name.swap(pendingScene_);
        std::string err;
        if (!LoadSceneNow(name, err)) log_.Error(err);
    }

    time_.frameCount++;
    time_.unscaledDeltaTime = unscaledDt;
    time_.unscaledTime += unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.smoothDeltaTime =
        time_.frameCount == 1 ? time_.deltaTime : time_.smoothDeltaTime * 0.8 + time_.deltaTime * 0.2;

    input_.BeginFrame();
    RunPendingStarts();

    // Physics steps catch up with scaled time; at most 8 per frame so a long
    // frame does not spiral.
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double frameDt = time_.deltaTime;
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && steps < 8) {
        time_.deltaTime = time_.fixedDeltaTime;
        RunPhase(kFixedUpdate);
        for (auto& s : serviceOrder_) s->FixedStep(time_.fixedDeltaTime);
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
    }
    if (steps == 8) fixedAccumulator_ = 0;
    time_.deltaTime = frameDt;

    RunPhase(kUpdate);
    routines_.ResumeDue();
    for (auto& s : serviceOrder_) s->AfterUpdate(time_.deltaTime);
    RunPhase(kLateUpdate);
    for (auto& s : serviceOrder_) s->AfterLateUpdate(time_.deltaTime);
    ProcessRemovals();
    inFrame_ = false;
}

void Engine::RunPhase(int phase) {
    PhaseList& list = phases_[phase];
    const size_t n = list.items.size();  // components added during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c || !c->started_) continue;
        switch (phase) {
            case kUpdate: c->Update(); break;
            case kLateUpdate: c->LateUpdate(); break;
            case kFixedUpdate: c->FixedUpdate(); break;
        }
    }
}

void Engine::RunPendingStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c) continue;
            c->pendingStartIndex_ = -1;
            if (c->started_ || c->destroyRequested_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

// ---------------------------------------------------------------------------
// Objects and components

GameObject& Engine::AllocateObject(std::string_view name) {
    uint32_t idx;
    if (!freeObjects_.empty()) {
        idx = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        idx = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    ObjectSlot& slot = objects_[idx];
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    ObjectId id{idx, slot.generation};
    uint64_t serial = nextSerial_++;
    slot.object = std::make_unique<GameObject>(*this, id, serial);
    slot.object->name_ = std::string(name);
    bySerial_[serial] = id;
    ++liveObjects_;
    return *slot.object;
}

GameObject& Engine::CreateObject(std::string_view name, Transform* parent) {
    GameObject& obj = AllocateObject(name);
    if (parent) {
        obj.transform_.parent_ = &parent->gameObject();
        parent->children_.push_back(&obj);
    }
    RegisterTree(obj);
    return obj;
}

GameObject* Engine::Get(ObjectId id) const {
    if (id.IsNone() || id.index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[id.index];
    return s.generation == id.generation ? s.object.get() : nullptr;
}

GameObject* Engine::FindBySerial(uint64_t serial) const {
    auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? nullptr : Get(it->second);
}

Component* Engine::GetComponent(uint32_t index, uint32_t generation) const {
    if (generation == 0 || index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[index];
    return s.generation == generation ? s.component : nullptr;
}

void Engine::AttachComponent(GameObject& obj, std::unique_ptr<Component> c, const TypeInfo& type) {
    c->object_ = &obj;
    c->type_ = &type;
    c->serial_ = nextSerial_++;
    uint32_t idx;
    if (!freeComponents_.empty()) {
        idx = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        idx = static_cast<uint32_t>(components_.size());
        components_.emplace_back();
    }
    ComponentSlot& slot = components_[idx];
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.component = c.get();
    c->componentIndex_ = idx;
    c->componentGeneration_ = slot.generation;
    Component& ref = *c;
    obj.components_.push_back(std::move(c));
    if (obj.registered_ && obj.activeInHierarchy_) {
        if (kindIndex_.size() <= type.id) kindIndex_.resize(type.id + 1);
        kindIndex_[type.id].emplace(ref.serial_, &ref);
        ActivateComponent(ref);
    }
}

void Engine::RegisterTree(GameObject& root) {
    // Index first, then run created/enabled steps, so Awake can find siblings.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->registered_ = true;
        allByName_[o->name_].emplace(o->serial_, o);
        for (GameObject* c : o->transform_.children_) stack.push_back(c);
    }
    if (!root.transform_.parent_) {
        auto pos = std::upper_bound(roots_.begin(), roots_.end(), &root, [](GameObject* a, GameObject* b) {
            return b && a->serial_ < b->serial_;
        });
        roots_.insert(pos, &root);
    }
    bool parentActive = !root.transform_.parent_ || root.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(root, parentActive);
}

void Engine::UpdateActiveState(GameObject& obj, bool parentActive) {
    const bool now = obj.activeSelf_ && parentActive && !obj.destroyRequested_;
    if (now != obj.activeInHierarchy_) {
        obj.activeInHierarchy_ = now;
        if (now) {
            activeByTag_[obj.tag_].emplace(obj.serial_, &obj);
            for (size_t i = 0; i < obj.components_.size(); ++i) {
                Component& c = *obj.components_[i];
                if (c.destroyRequested_) continue;
                if (kindIndex_.size() <= c.type_->id) kindIndex_.resize(c.type_->id + 1);
                kindIndex_[c.type_->id].emplace(c.serial_, &c);
            }
            // Index access: Awake may add components to this object.
            for (size_t i = 0; i < obj.components_.size(); ++i) {
                Component& c = *obj.components_[i];
                if (!c.destroyRequested_ && obj.activeInHierarchy_) ActivateComponent(c);
            }
        } else {
            for (size_t i = 0; i < obj.components_.size(); ++i) {
                Component& c = *obj.components_[i];
                DeactivateComponent(c);
                c.StopAllRoutines();
                if (c.type_->id < kindIndex_.size()) kindIndex_[c.type_->id].erase({c.serial_, &c});
            }
            auto it = activeByTag_.find(obj.tag_);
            if (it != activeByTag_.end()) it->second.erase({obj.serial_, &obj});
        }
    }
    // Copy: an OnEnable may reparent a child.
    std::vector<GameObject*> children = obj.transform_.children_;
    for (GameObject* c : children) UpdateActiveState(*c, obj.activeInHierarchy_);
}

void Engine::ActivateComponent(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    if (c.enabled_ && !c.onEnableCalled_ && !c.destroyRequested_ && c.object_->activeInHierarchy_) {
        c.onEnableCalled_ = true;
        AddToPhases(c);
        c.OnEnable();
        if (!c.started_ && c.pendingStartIndex_ < 0) {
            c.pendingStartIndex_ = static_cast<int32_t>(pendingStart_.size());
            pendingStart_.push_back(&c);
        }
    }
}

void Engine::DeactivateComponent(Component& c) {
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    RemoveFromPhases(c);
    c.OnDisable();
}

void Engine::AddToPhases(Component& c) {
    for (int p = 0; p < 3; ++p) {
        if (!KindUsesPhase(*c.type_, p) || c.phaseIndex_[p] >= 0) continue;
        c.phaseIndex_[p] = static_cast<int32_t>(phases_[p].items.size());
        phases_[p].items.push_back(&c);
    }
}

void Engine::RemoveFromPhases(Component& c) {
    for (int p = 0; p < 3; ++p) {
        if (c.phaseIndex_[p] < 0) continue;
        phases_[p].items[static_cast<size_t>(c.phaseIndex_[p])] = nullptr;
        ++phases_[p].holes;
        c.phaseIndex_[p] = -1;
    }
    if (c.pendingStartIndex_ >= 0 && static_cast<size_t>(c.pendingStartIndex_) < pendingStart_.size() &&
        pendingStart_[static_cast<size_t>(c.pendingStartIndex_)] == &c) {
        pendingStart_[static_cast<size_t>(c.pendingStartIndex_)] = nullptr;
    }
    c.pendingStartIndex_ = -1;
}

void Engine::OnComponentEnabledChanged(Component& c) {
    if (!c.object_->registered_ || !c.object_->activeInHierarchy_) return;
    if (c.enabled_)
        ActivateComponent(c);
    else
        DeactivateComponent(c);
}

void Engine::OnObjectActiveChanged(GameObject& obj) {
    if (!obj.registered_) return;
    // Keep the root list in step with reparenting.
    const bool isRoot = obj.transform_.parent_ == nullptr;
    auto it = std::find(roots_.begin(), roots_.end(), &obj);
    if (isRoot && it == roots_.end()) {
        auto pos = std::upper_bound(roots_.begin(), roots_.end(), &obj, [](GameObject* a, GameObject* b) {
            return b && a->serial_ < b->serial_;
        });
        roots_.insert(pos, &obj);
    } else if (!isRoot && it != roots_.end()) {
        roots_.erase(it);
    }
    bool parentActive = !obj.transform_.parent_ || obj.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(obj, parentActive);
}

void Engine::OnTagChanged(GameObject& obj, const std::string& oldTag) {
    if (!obj.activeInHierarchy_) return;
    auto it = activeByTag_.find(oldTag);
    if (it != activeByTag_.end()) it->second.erase({obj.serial_, &obj});
    activeByTag_[obj.tag_].emplace(obj.serial_, &obj);
}

void Engine::OnNameChanged(GameObject& obj, const std::string& oldName) {
    auto it = allByName_.find(oldName);
    if (it != allByName_.end()) it->second.erase({obj.serial_, &obj});
    allByName_[obj.name_].emplace(obj.serial_, &obj);
}

void Engine::Destroy(GameObject& obj, double delaySeconds) {
    if (obj.destroyRequested_) return;
    if (delaySeconds <= 0) {
        obj.destroyAt_ = time_.time;
        removeAtFrameEnd_.push_back(&obj);
        return;
    }
    double at = time_.time + delaySeconds;
    if (obj.destroyAt_ >= 0 && obj.destroyAt_ <= at) return;  // an earlier request stands
    obj.destroyAt_ = at;
    delayedRemovals_.push_back({at, obj.id_});
    std::push_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
}

void Engine::Destroy(Component& c) {
    if (c.destroyRequested_) return;
    removeComponentsAtFrameEnd_.emplace_back(c.componentIndex_, c.componentGeneration_);
}

void Engine::MarkSurviveLoad(GameObject& obj) { obj.transform_.root().gameObject().survivesLoad_ = true; }

void Engine::ProcessRemovals() {
    for (int guard = 0; guard < 16; ++guard) {
        bool any = false;
        while (!delayedRemovals_.empty() && delayedRemovals_.front().at <= time_.time) {
            std::pop_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
            DelayedRemoval r = delayedRemovals_.back();
            delayedRemovals_.pop_back();
            GameObject* o = Get(r.id);
            if (o && o->destroyAt_ == r.at) {
                DestroyNow(*o);
                any = true;
            }
        }
        if (!removeComponentsAtFrameEnd_.empty()) {
            std::vector<std::pair<uint32_t, uint32_t>> list;
            list.swap(removeComponentsAtFrameEnd_);
            // A component may already be gone with its object; the slot says.
            for (auto [index, generation] : list)
                if (Component* c = GetComponent(index, generation)) DestroyComponentNow(*c);
            any = true;
        }
        if (!removeAtFrameEnd_.empty()) {
            std::vector<ObjectId> ids;
            for (GameObject* o : removeAtFrameEnd_) ids.push_back(o->id_);
            removeAtFrameEnd_.clear();
            for (ObjectId id : ids)
                if (GameObject* o = Get(id)) DestroyNow(*o);
            any = true;
        }
        if (!any) break;
    }
    for (PhaseList& p : phases_) {
        if (p.holes == 0) continue;
        size_t w = 0;
        for (size_t r = 0; r < p.items.size(); ++r) {
            Component* c = p.items[r];
            if (!c) continue;
            for (int k = 0; k < 3; ++k)
                if (&phases_[k] == &p) c->phaseIndex_[k] = static_cast<int32_t>(w);
            p.items[w++] = c;
        }
        p.items.resize(w);
        p.holes = 0;
    }
}

void Engine::DestroyComponentNow(Component& c) {
    GameObject& obj = *c.object_;
    c.destroyRequested_ = true;
    DeactivateComponent(c);
    c.StopAllRoutines();
    routines_.StopAllOf(&c);
    if (c.type_->id < kindIndex_.size()) kindIndex_[c.type_->id].erase({c.serial_, &c});
    if (c.awoken_) c.OnDestroy();
    ComponentSlot& slot = components_[c.componentIndex_];
    slot.component = nullptr;
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    freeComponents_.push_back(c.componentIndex_);
    auto& list = obj.components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
}

void Engine::DestroyNow(GameObject& root) {
    if (!Get(root.id_)) return;
    // Collect the subtree; mark it so nothing re-activates it meanwhile.
    std::vector<GameObject*> tree{&root};
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->destroyRequested_ = true;
        for (GameObject* c : tree[i]->transform_.children_) tree.push_back(c);
    }
    bool parentActive = !root.transform_.parent_ || root.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(root, parentActive);  // OnDisable for all, leaves the indices
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            c->destroyRequested_ = true;
            c->StopAllRoutines();
            if (c->awoken_) c->OnDestroy();
        }
    }
    if (GameObject* p = root.transform_.parent_) {
        auto& sib = p->transform_.children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
        root.transform_.parent_ = nullptr;
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), &root);
        if (it != roots_.end()) roots_.erase(it);
    }
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            routines_.StopAllOf(c.get());
            RemoveFromPhases(*c);
            ComponentSlot& slot = components_[c->componentIndex_];
            slot.component = nullptr;
            slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
            freeComponents_.push_back(c->componentIndex_);
        }
        auto nit = allByName_.find(o->name_);
        if (nit != allByName_.end()) nit->second.erase({o->serial_, o});
        bySerial_.erase(o->serial_);
    }
    // Free slots last: components' destructors may still read their objects.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        ObjectSlot& slot = objects_[o->id_.index];
        uint32_t idx = o->id_.index;
        slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
        std::unique_ptr<GameObject> dead = std::move(slot.object);
        dead.reset();
        freeObjects_.push_back(idx);
        --liveObjects_;
    }
}

void Engine::FreeObjectTree(GameObject& root) {
    std::vector<GameObject*> tree{&root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (GameObject* c : tree[i]->transform_.children_) tree.push_back(c);
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            ComponentSlot& slot = components_[c->componentIndex_];
            slot.component = nullptr;
            slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
            freeComponents_.push_back(c->componentIndex_);
        }
        bySerial_.erase(o->serial_);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        ObjectSlot& slot = objects_[(*it)->id_.index];
        uint32_t idx = (*it)->id_.index;
        slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
        slot.object.reset();
        freeObjects_.push_back(idx);
        --liveObjects_;
    }
}

// ---------------------------------------------------------------------------
// Lookups

const Engine::SerialSet* Engine::TagSet(std::string_view tag) const {
    for (const TagCacheEntry& e : tagCache_)
        if (e.name && e.name->size() == tag.size() && std::equal(tag.begin(), tag.end(), e.name->begin()))
            return e.set;
    auto it = activeByTag_.find(tag);
    if (it == activeByTag_.end()) return nullptr;
    tagCache_[tagCacheNext_++ & 3u] = {&it->first, &it->second};
    return &it->second;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    const SerialSet* set = TagSet(tag);
    return set && !set->empty() ? set->begin()->second : nullptr;
}

void Engine::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    if (const SerialSet* set = TagSet(tag))
        for (const auto& [serial, obj] : *set) out.push_back(obj);
}

size_t Engine::CountWithTag(std::string_view tag) const {
    const SerialSet* set = TagSet(tag);
    return set ? set->size() : 0;
}

GameObject* Engine::Find(std::string_view name) const {
    auto it = allByName_.find(name);
    if (it == allByName_.end()) return nullptr;
    for (const auto& [serial, obj] : it->second)
        if (obj->activeInHierarchy_) return obj;
    return nullptr;
}

GameObject* Engine::FindAnyByName(std::string_view name) const {
    auto it = allByName_.find(name);
    if (it == allByName_.end() || it->second.empty()) return nullptr;
    return it->second.begin()->second;
}

GameObject* Engine::FindByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path[0] == '#') {
        uint64_t serial = 0;
        for (char ch : path.substr(1)) {
            if (ch < '0' || ch > '9') return nullptr;
            serial = serial * 10 + static_cast<uint64_t>(ch - '0');
        }
        return FindBySerial(serial);
    }
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return FindAnyByName(path);
    std::string_view head = path.substr(0, slash), rest = path.substr(slash + 1);
    auto it = allByName_.find(head);
    if (it == allByName_.end()) return nullptr;
    // Prefer a root of that name, then any object of that name, in scene order.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [serial, obj] : it->second) {
            if (pass == 0 && obj->transform_.parent_) continue;
            if (Transform* t = obj->transform_.Find(rest)) return &t->gameObject();
        }
    return nullptr;
}

Component* Engine::FindFirst(const TypeInfo& kind) const {
    if (kind.id >= kindIndex_.size() || kindIndex_[kind.id].empty()) return nullptr;
    return kindIndex_[kind.id].begin()->second;
}

void Engine::FindAll(const TypeInfo& kind, std::vector<Component*>& out) const {
    out.clear();
    ForEachComponent(kind, [&](Component* c) { out.push_back(c); });
}

std::vector<GameObject*> Engine::Roots() const { return roots_; }

// ---------------------------------------------------------------------------
// Scenes

void Engine::ReadBuildList() {
    sceneNames_.clear();
    std::filesystem::path list = std::filesystem::path(config_.assetsRoot) / "scenes" / "build.json";
    std::ifstream in(list);
    if (!in) return;
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        log_.Error(list.string() + ": expected {\"scenes\": [names...]}");
        return;
    }
    for (const Json& n : doc["scenes"])
        if (n.is_string()) sceneNames_.push_back(n.get<std::string>());
}

bool Engine::HasScene(std::string_view name) const {
    return std::find(sceneNames_.begin(), sceneNames_.end(), name) != sceneNames_.end();
}

bool Engine::LoadSceneAsync(std::string_view name) {
    if (!HasScene(name)) {
        log_.Error("Scene '" + std::string(name) +
                   "' couldn't be loaded because it has not been added to the build list or does not exist");
        return false;
    }
    pendingScene_ = std::string(name);
    return true;
}

bool Engine::LoadSceneNow(std::string_view name, std::string& err) {
    if (!HasScene(name)) {
        err = "Scene '" + std::string(name) + "' is not in the build list";
        return false;
    }
    std::string path = (std::filesystem::path(config_.assetsRoot) / "scenes" / (std::string(name) + ".json")).string();
    return LoadSceneFileNow(path, err);
}

bool Engine::ReadSceneFile(const std::string& path, Json& doc, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot open scene file";
        return false;
    }
    doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        // Re-parse with exceptions to get the position of the error.
        try {
            std::ifstream again(path);
            Json ignored = Json::parse(again);
            (void)ignored;
        } catch (const Json::parse_error& e) {
            err = path + ": " + e.what();
            return false;
        }
        err = path + ": not valid JSON";
        return false;
    }
    return true;
}

void Engine::UnloadScene() {
    for (auto& s : serviceOrder_) s->OnSceneUnloading();
    std::vector<GameObject*> roots = Roots();
    for (GameObject* r : roots)
        if (!r->survivesLoad_) DestroyNow(*r);
    removeAtFrameEnd_.clear();
    delayedRemovals_.erase(std::remove_if(delayedRemovals_.begin(), delayedRemovals_.end(),
                                          [&](const DelayedRemoval& d) { return Get(d.id) == nullptr; }),
                           delayedRemovals_.end());
    std::make_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
}

}  // namespace eng
