/*
 * Owns the scene's objects through generation-checked slots and keeps the indices that lookups
 * read: names and serials for objects whether active or not, tags and component kinds for active
 * ones. An object is allocated, linked to its parent, then registered, which files the tree and
 * runs activation. Later changes of name, tag, parent or active flag come back through the
 * On...Changed methods, and UpdateActiveState carries activity down the tree. Destroy only queues
 * a request; RemoveDue carries it out, running callbacks while the whole tree still exists and
 * freeing slots and memory afterwards. Objects and components draw serials from one counter, which
 * gives results their order.
 */
#include "platform/engine/object_store.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace eng {

namespace {
// Skips 0 on wrapping round: 0xFFFFFFFF is followed by 1, so no slot in use ever has generation 0.
uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

// For upper_bound, which passes the object to insert as a and the list entry as b. A null entry
// compares as not after a, so the search steps past it.
bool SerialBefore(GameObject* a, GameObject* b) { return b && a->serial() < b->serial(); }
}  // namespace

ObjectStore::ObjectStore(Engine& engine) : engine_(engine) {}

ObjectStore::~ObjectStore() {
    // The engine removes every scene object first; what is left never
    // joined the scene.
    for (HandleSlot<GameObject>& slot : objects_) delete slot.target;
}

// ---------------------------------------------------------------------------
// Creating and registering

GameObject& ObjectStore::AllocateObject(std::string_view name) {
    // Reuses the slot freed last, or grows the table. The result is known by handle and serial
    // only; names, roots and activity wait for RegisterTree.
    uint32_t idx;
    if (!freeObjects_.empty()) {
        idx = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        idx = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    HandleSlot<GameObject>& slot = objects_[idx];
    slot.generation = NextGeneration(slot.generation);
    ObjectId id{idx, slot.generation};
    uint64_t serial = nextSerial_++;
    slot.target = new GameObject(engine_, id, serial);
    slot.target->name_ = std::string(name);
    bySerial_[serial] = id;
    ++liveObjects_;
    return *slot.target;
}

GameObject& ObjectStore::Create(std::string_view name, Transform* parent) {
    GameObject& obj = AllocateObject(name);
    if (parent) {
        // Linked directly, not with SetParent, so the object keeps its default local placement and
        // sits at the parent's origin. The link must exist before RegisterTree, which reads it to
        // tell whether this is a root and whether it starts active.
        obj.transform_.parent_ = &parent->gameObject();
        parent->children_.push_back(&obj);
    }
    RegisterTree(obj);
    return obj;
}

void ObjectStore::AttachComponent(GameObject& obj, std::unique_ptr<Component> c, const TypeInfo& type) {
    c->object_ = &obj;
    c->engine_ = &engine_;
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
    HandleSlot<Component>& slot = components_[idx];
    slot.generation = NextGeneration(slot.generation);
    slot.target = c.get();
    c->componentIndex_ = idx;
    c->componentGeneration_ = slot.generation;
    // Needed because c is null after the move into the list.
    Component& ref = *c;
    obj.components_.push_back(std::move(c));
    obj.ComponentsChanged();
    // Runs after the slot, the list and the version are set, since activation can call code that
    // looks the component up. On an inactive or unregistered object nothing runs yet;
    // UpdateActiveState indexes and activates the component when the object turns active.
    if (obj.registered_ && obj.activeInHierarchy_) {
        IndexComponent(ref);
        engine_.ActivateComponent(ref);
    }
}

void ObjectStore::RegisterTree(GameObject& root) {
    // Index first, then run created/enabled steps, so Awake can find siblings.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->registered_ = true;
        allByName_[o->name_].emplace(o->serial_, o);
        for (GameObject* c : o->transform_.children_) stack.push_back(c);
    }
    // Only the top of the tree can be a root. The list stays sorted by serial, so an object made
    // earlier but registered later still lands in its place.
    if (!root.transform_.parent_)
        roots_.insert(std::upper_bound(roots_.begin(), roots_.end(), &root, SerialBefore), &root);
    bool parentActive = !root.transform_.parent_ || root.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(root, parentActive);
}

void ObjectStore::IndexComponent(Component& c) {
    // Grows on demand: a first component of kind id 5 makes room for entries 0 to 5. Lookups must
    // therefore check an id against the size before using it.
    if (kindIndex_.size() <= c.type_->id) kindIndex_.resize(c.type_->id + 1);
    KindIndex& k = kindIndex_[c.type_->id];
    k.set.emplace(c.serial_, &c);
    k.flatStale = true;
}

void ObjectStore::UnindexComponent(Component& c) {
    if (c.type_->id >= kindIndex_.size()) return;
    KindIndex& k = kindIndex_[c.type_->id];
    // Marks the flat list stale only if something was removed, so a call for a component that was
    // not indexed costs no rebuild.
    if (k.set.erase({c.serial_, &c})) k.flatStale = true;
}

const std::vector<Component*>& ObjectStore::FlatKind(size_t kindId) const {
    // kindId must be within kindIndex_. The list is rebuilt at most once per run of index changes,
    // and the returned reference is to the cached list itself, so a later call after a change
    // rewrites what the caller holds.
    KindIndex& k = kindIndex_[kindId];
    if (k.flatStale) {
        k.flat.clear();  // keeps its capacity: a steady scene allocates nothing here
        for (const auto& [serial, c] : k.set) k.flat.push_back(c);
        k.flatStale = false;
    }
    return k.flat;
}

void ObjectStore::UpdateActiveState(GameObject& obj, bool parentActive) {
    // All three must hold. With an active parent, a child switched off and a grandchild switched
    // on, the child comes out inactive and passes that down, so the grandchild is inactive too. A
    // destroy mark forces the same result.
    const bool now = obj.activeSelf_ && parentActive && !obj.destroyRequested_;
    if (now != obj.activeInHierarchy_) {
        // Set before any callback runs, so code called from activation sees the new state, and a
        // nested change to this object compares against it.
        obj.activeInHierarchy_ = now;
        if (now) {
            activeByTag_[obj.tag_].emplace(obj.serial_, &obj);
            // All components are indexed before the first is activated, so an Awake can find its
            // siblings by kind.
            for (size_t i = 0; i < obj.components_.size(); ++i)
                if (!obj.components_[i]->destroyRequested_) IndexComponent(*obj.components_[i]);
            // Index access: Awake may add components to this object.
            for (size_t i = 0; i < obj.components_.size(); ++i) {
                Component& c = *obj.components_[i];
                // The flag is read again each time because an earlier component's Awake may have
                // switched the object off; the rest are then left alone.
                if (!c.destroyRequested_ && obj.activeInHierarchy_) engine_.ActivateComponent(c);
            }
        } else {
            for (size_t i = 0; i < obj.components_.size(); ++i) {
                Component& c = *obj.components_[i];
                // Deactivation comes first, while the component and its object can still be found
                // by kind and tag; they leave the indices afterwards.
                engine_.DeactivateComponent(c);
                c.StopAllRoutines();
                UnindexComponent(c);
            }
            auto it = activeByTag_.find(obj.tag_);
            if (it != activeByTag_.end()) it->second.erase({obj.serial_, &obj});
        }
    }
    // Copy: an OnEnable may reparent a child.
    std::vector<GameObject*> children = obj.transform_.children_;
    // Passes on the flag as it stands now, not the value computed above, since callbacks may have
    // changed it. The walk goes on even where this object did not change.
    for (GameObject* c : children) UpdateActiveState(*c, obj.activeInHierarchy_);
}

void ObjectStore::OnObjectActiveChanged(GameObject& obj) {
    if (!obj.registered_) return;
    // Keep the root list in step with reparenting.
    const bool isRoot = obj.transform_.parent_ == nullptr;
    // Called for both activity and parent changes. After a plain SetActive the list already agrees
    // and neither branch runs; a root given a parent leaves it, and a child set free joins it by
    // serial.
    auto it = std::find(roots_.begin(), roots_.end(), &obj);
    if (isRoot && it == roots_.end())
        roots_.insert(std::upper_bound(roots_.begin(), roots_.end(), &obj, SerialBefore), &obj);
    else if (!isRoot && it != roots_.end()) roots_.erase(it);
    bool parentActive = !obj.transform_.parent_ || obj.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(obj, parentActive);
}

void ObjectStore::OnTagChanged(GameObject& obj, const std::string& oldTag) {
    // Inactive objects are in no tag set; when one becomes active it is filed under the tag it has
    // then.
    if (!obj.activeInHierarchy_) return;
    auto it = activeByTag_.find(oldTag);
    // The old set stays in the map even when it becomes empty, because tagCache_ and tag keys are
    // made from pointers to it.
    if (it != activeByTag_.end()) it->second.erase({obj.serial_, &obj});
    activeByTag_[obj.tag_].emplace(obj.serial_, &obj);
}

void ObjectStore::OnNameChanged(GameObject& obj, const std::string& oldName) {
    auto it = allByName_.find(oldName);
    // Done for inactive objects too, as this index holds every registered object.
    if (it != allByName_.end()) it->second.erase({obj.serial_, &obj});
    allByName_[obj.name_].emplace(obj.serial_, &obj);
}

// ---------------------------------------------------------------------------
// Removing

void ObjectStore::Destroy(GameObject& obj, double delaySeconds) {
    if (obj.destroyRequested_) return;
    const double now = engine_.time().time;
    if (delaySeconds <= 0) {
        // Setting the time makes IsRemovalDue true at once, though the object lives on until
        // RemoveDue runs. It also replaces any later delayed time.
        obj.destroyAt_ = now;
        removeAtFrameEnd_.push_back(obj.id_);
        return;
    }
    double at = now + delaySeconds;
    // At time 10, a delay of 5 sets 15. A further delay of 8 would give 18 and is ignored; a delay
    // of 2 gives 12 and takes over, leaving the entry for 15 in the heap to be skipped when it
    // comes up.
    if (obj.destroyAt_ >= 0 && obj.destroyAt_ <= at) return;  // an earlier request stands
    obj.destroyAt_ = at;
    delayedRemovals_.push_back({at, obj.id_});
    // With greater as the comparison the earliest time sits at the front, where RemoveDue looks.
    std::push_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
}

void ObjectStore::Destroy(Component& c) {
    if (c.destroyRequested_ || c.removalAsked_) return;
    c.removalAsked_ = true;
    // Kept as index and generation, not as a pointer, since the component may go with its object
    // before the list is worked through.
    removeComponentsAtFrameEnd_.emplace_back(c.componentIndex_, c.componentGeneration_);
}

bool ObjectStore::IsRemovalDue(const Component& c, double gameTime) const {
    if (c.removalAsked_) return true;
    // An ancestor's removal takes the whole subtree with it, so a due time anywhere up the tree
    // counts.
    for (const GameObject* o = c.object_; o; o = o->transform_.parent_)
        if (o->destroyAt_ >= 0 && o->destroyAt_ <= gameTime) return true;
    return false;
}

// The mark goes on the root because a scene load looks only at roots; the whole tree survives with
// it.
void ObjectStore::MarkSurviveLoad(GameObject& obj) { obj.transform_.root().gameObject().survivesLoad_ = true; }

bool ObjectStore::RemoveDue(double gameTime) {
    bool any = false;
    // Delayed removals go first, then components, then objects, so a request made by a callback in
    // one step is still met if its own list comes later in this call.
    while (!delayedRemovals_.empty() && delayedRemovals_.front().at <= gameTime) {
        std::pop_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
        DelayedRemoval r = delayedRemovals_.back();
        delayedRemovals_.pop_back();
        GameObject* o = Get(r.id);
        // Exact comparison is right here, as both values were copied from the same sum. An entry
        // replaced by an earlier time no longer matches, and one whose object is gone gets null.
        if (o && o->destroyAt_ == r.at) {
            DestroyNow(*o);
            any = true;
        }
    }
    if (!removeComponentsAtFrameEnd_.empty()) {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        // The list is swapped out because OnDestroy may ask for more removals; those go into the
        // emptied member and wait for the next call. The object list below does the same.
        list.swap(removeComponentsAtFrameEnd_);
        // A component may already be gone with its object; the slot says.
        for (auto [index, generation] : list)
            if (Component* c = GetComponent(index, generation)) DestroyComponentNow(*c);
        any = true;
    }
    if (!removeAtFrameEnd_.empty()) {
        std::vector<ObjectId> ids;
        ids.swap(removeAtFrameEnd_);
        for (ObjectId id : ids)
            if (GameObject* o = Get(id)) DestroyNow(*o);
        any = true;
    }
    return any;
}

void ObjectStore::FreeComponentSlot(Component& c) {
    HandleSlot<Component>& slot = components_[c.componentIndex_];
    slot.target = nullptr;
    // Moving the generation on makes handles to the old component miss, even once the index is
    // used again.
    slot.generation = NextGeneration(slot.generation);
    freeComponents_.push_back(c.componentIndex_);
}

void ObjectStore::DestroyComponentNow(Component& c) {
    GameObject& obj = *c.object_;
    // Marked first, so GetComponent on the object no longer returns it while the callbacks below
    // run.
    c.destroyRequested_ = true;
    obj.ComponentsChanged();
    engine_.DeactivateComponent(c);
    c.StopAllRoutines();
    engine_.routines().StopAllOf(&c);
    UnindexComponent(c);
    // A component that was never woken gets no OnDestroy.
    if (c.awoken_) c.OnDestroy();
    FreeComponentSlot(c);
    auto& list = obj.components_;
    // Searched for only now, since the callbacks may have added components and moved the list's
    // storage. The erase deletes the component, so c must not be used after it.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
}

void ObjectStore::DestroyNow(GameObject& root) {
    if (!Get(root.id_)) return;
    // Collect the subtree; mark it so nothing re-activates it meanwhile.
    std::vector<GameObject*> tree{&root};
    // Index loop because the list grows as it is walked. Parents always come before their
    // children, which the reverse pass at the end relies on.
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->destroyRequested_ = true;
        for (GameObject* c : tree[i]->transform_.children_) tree.push_back(c);
    }
    bool parentActive = !root.transform_.parent_ || root.transform_.parent_->activeInHierarchy_;
    UpdateActiveState(root, parentActive);  // OnDisable for all, leaves the indices
    // OnDestroy runs for the whole tree before anything is unlinked or freed, so a callback can
    // still reach the other objects and components in it.
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            c->destroyRequested_ = true;
            o->ComponentsChanged();
            c->StopAllRoutines();
            if (c->awoken_) c->OnDestroy();
        }
    }
    // The top object is unlinked only after the callbacks, which may still look at its parent.
    if (GameObject* p = root.transform_.parent_) {
        auto& sib = p->transform_.children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
        root.transform_.parent_ = nullptr;
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), &root);
        if (it != roots_.end()) roots_.erase(it);
    }
    // No more OnDestroy calls from here: what remains is to take the tree out of routines, phases,
    // slots and the name and serial indices before its memory goes.
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            engine_.routines().StopAllOf(c.get());
            engine_.RemoveFromPhases(*c);
            FreeComponentSlot(*c);
        }
        auto nit = allByName_.find(o->name_);
        if (nit != allByName_.end()) nit->second.erase({o->serial_, o});
        bySerial_.erase(o->serial_);
    }
    // Free slots last: components' destructors may still read their objects.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        // Copied out because the object holding it is deleted below. Walking backwards deletes
        // children before their parents.
        uint32_t idx = (*it)->id_.index;
        HandleSlot<GameObject>& slot = objects_[idx];
        slot.generation = NextGeneration(slot.generation);
        GameObject* dead = slot.target;
        // Cleared before the delete, so a lookup by handle from a destructor finds nothing. The
        // index joins the free list only after the delete, so the slot cannot be reused in
        // between.
        slot.target = nullptr;
        delete dead;
        freeObjects_.push_back(idx);
        --liveObjects_;
    }
}

// Runs no callbacks and leaves names, tags, kinds, roots and the parent's child list alone, so it
// fits only a detached tree that was never registered. Serials and slots are released because
// allocating and attaching had already taken them.
void ObjectStore::FreeObjectTree(GameObject& root) {
    std::vector<GameObject*> tree{&root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (GameObject* c : tree[i]->transform_.children_) tree.push_back(c);
    for (GameObject* o : tree) {
        for (auto& c : o->components_) FreeComponentSlot(*c);
        bySerial_.erase(o->serial_);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        uint32_t idx = (*it)->id_.index;
        HandleSlot<GameObject>& slot = objects_[idx];
        slot.generation = NextGeneration(slot.generation);
        delete slot.target;
        slot.target = nullptr;
        freeObjects_.push_back(idx);
        --liveObjects_;
    }
}

void ObjectStore::DestroyAllExceptSurvivors() {
    // Copied because DestroyNow takes each root out of roots_. DestroyAll copies it for the same
    // reason.
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots)
        if (!r->survivesLoad_) DestroyNow(*r);
    // Survivors keep the removals asked for them.
    std::erase_if(removeAtFrameEnd_, [&](ObjectId id) { return Get(id) == nullptr; });
    delayedRemovals_.erase(std::remove_if(delayedRemovals_.begin(), delayedRemovals_.end(),
                                          [&](const DelayedRemoval& d) { return Get(d.id) == nullptr; }),
                           delayedRemovals_.end());
    // Dropping entries from the middle breaks the heap order, so it is built anew. Component
    // removals need no such pass; RemoveDue checks each one's generation.
    std::make_heap(delayedRemovals_.begin(), delayedRemovals_.end(), std::greater<>{});
}

void ObjectStore::DestroyAll() {
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) DestroyNow(*r);
}

// ---------------------------------------------------------------------------
// Handles and lookups

GameObject* ObjectStore::FindBySerial(uint64_t serial) const {
    auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? nullptr : Get(it->second);
}

const ObjectStore::SerialSet* ObjectStore::TagSet(std::string_view tag) const {
    // A few recently used tags are checked before the map. Null means the tag has no entry at all;
    // a tag whose objects have all gone still gives its empty set.
    for (unsigned i = 0; i < 4; ++i) {
        const TagCacheEntry& e = tagCache_[i];
        if (e.name && SameText(*e.name, tag)) {
            tagCacheLast_ = i;
            return e.set;
        }
    }
    auto it = activeByTag_.find(tag);
    if (it == activeByTag_.end()) return nullptr;
    // The mask runs 0, 1, 2, 3 and back to 0, so a fifth tag replaces the one cached longest ago.
    // Tags not found are not cached, as an entry may appear later.
    tagCacheLast_ = tagCacheNext_++ & 3u;
    tagCache_[tagCacheLast_] = {&it->first, &it->second};
    return &it->second;
}

ObjectStore::TagKey ObjectStore::KeyOfTag(std::string_view tag) {
    auto it = activeByTag_.find(tag);
    // An entry made now stays (entries are never erased), so the key is good
    // for objects that take the tag later.
    if (it == activeByTag_.end()) it = activeByTag_.emplace(std::string(tag), SerialSet{}).first;
    return TagKey(&it->second);
}

void ObjectStore::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    // Gives active objects only, in serial order. An unknown tag leaves out empty.
    if (const SerialSet* set = TagSet(tag))
        for (const auto& [serial, obj] : *set) out.push_back(obj);
}

size_t ObjectStore::CountWithTag(std::string_view tag) const {
    const SerialSet* set = TagSet(tag);
    return set ? set->size() : 0;
}

GameObject* ObjectStore::Find(std::string_view name) const {
    auto it = allByName_.find(name);
    if (it == allByName_.end()) return nullptr;
    // Returns the active object with the lowest serial, stepping over inactive ones of the same
    // name; FindAnyByName takes the first of either sort.
    for (const auto& [serial, obj] : it->second)
        if (obj->activeInHierarchy_) return obj;
    return nullptr;
}

GameObject* ObjectStore::FindAnyByName(std::string_view name) const {
    auto it = allByName_.find(name);
    if (it == allByName_.end() || it->second.empty()) return nullptr;
    return it->second.begin()->second;
}

GameObject* ObjectStore::FindByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    // "#42" is a serial, built digit by digit as 4, then 4 * 10 + 2. Any other character after the
    // # makes the whole path fail.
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
            // For "A/B" each A is tried until one has a B below it, so an A without one does not
            // end the search. The second pass tries roots again, which does no harm as they failed
            // before.
            if (Transform* t = obj->transform_.Find(rest)) return &t->gameObject();
        }
    return nullptr;
}

Component* ObjectStore::FindFirst(const TypeInfo& kind) const {
    // The id may lie past the end if no component of that kind was ever indexed. Otherwise the
    // oldest one on an active object is returned.
    if (kind.id >= kindIndex_.size() || kindIndex_[kind.id].set.empty()) return nullptr;
    return kindIndex_[kind.id].set.begin()->second;
}

void ObjectStore::FindAll(const TypeInfo& kind, std::vector<Component*>& out) const {
    out.clear();
    // Fills a list of the caller's own, which stays unchanged if components are then added or
    // removed, though its pointers last only as long as the components do.
    ForEachComponent(kind, [&](Component* c) { out.push_back(c); });
}

}  // namespace eng
