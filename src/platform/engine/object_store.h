// The object store: every scene object and component of an engine, in
// generation-checked slots, with the indexes the per-frame lookups use (by
// tag, by name, by kind, by serial) and the list of roots in scene order.
//
// Objects are created and removed here; removal is deferred to the end of a
// frame (or a delay in game time), so a pointer taken within a frame stays
// valid until that frame ends. The store keeps the indexes in step with
// activation; the engine runs the lifecycle hooks (Awake, OnEnable, Start,
// OnDisable) that activation implies.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/type_registry.h"

namespace eng {

class Engine;

class ObjectStore {
public:
    explicit ObjectStore(Engine& engine);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // ---- Creating and removing
    // A new empty object; active unless its parent is inactive.
    GameObject& Create(std::string_view name, Transform* parent = nullptr);
    // Removes an object (and its children) at the end of this frame, or after
    // `delaySeconds` of game time. A later request never postpones an earlier one.
    void Destroy(GameObject& obj, double delaySeconds = 0);
    // Removes one component at the end of this frame.
    void Destroy(Component& c);
    // The object's root (and so the whole tree) survives the next scene load.
    void MarkSurviveLoad(GameObject& obj);

    // ---- Handles
    GameObject* Get(ObjectId id) const { return ResolveHandle(objects_, id.index, id.generation); }
    GameObject* FindBySerial(uint64_t serial) const;
    Component* GetComponent(uint32_t index, uint32_t generation) const {
        return ResolveHandle(components_, index, generation);
    }

    // ---- Lookups. Tag and kind lookups are indexed; all skip inactive
    // objects (except FindAnyByName and FindByPath) and return scene
    // (creation) order.
    GameObject* FindWithTag(std::string_view tag) const {
        // The tag looked up last (nearly always "Player") without a call.
        const TagCacheEntry& e = tagCache_[tagCacheLast_];
        if (e.name && SameText(*e.name, tag)) return FirstOf(e.set);
        return FirstOf(TagSet(tag));
    }
    // A tag looked up once, for a caller that asks every frame: FindWithTag
    // with it gives the same answer as with the name, with no string work.
    class TagKey {
    public:
        TagKey() = default;

    private:
        friend class ObjectStore;
        explicit TagKey(const void* set) : set_(set) {}
        const void* set_ = nullptr;
    };
    TagKey KeyOfTag(std::string_view tag);
    GameObject* FindWithTag(TagKey key) const { return FirstOf(static_cast<const SerialSet*>(key.set_)); }
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    size_t CountWithTag(std::string_view tag) const;
    bool AnyWithTag(std::string_view tag) const { return FindWithTag(tag) != nullptr; }
    // First active object of that name.
    GameObject* Find(std::string_view name) const;
    // First object of that name in scene order, active or not.
    GameObject* FindAnyByName(std::string_view name) const;
    // "Parent/Child" from a root, or a name, or "#serial".
    GameObject* FindByPath(std::string_view path) const;
    Component* FindFirst(const TypeInfo& kind) const;
    void FindAll(const TypeInfo& kind, std::vector<Component*>& out) const;
    template <class T>
    T* FindFirst() const;
    template <class T>
    void FindAll(std::vector<T*>& out) const;
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> v;
        FindAll(v);
        return v;
    }
    // Services iterate these for their components (components of active
    // objects, in scene order). The callback must not activate, deactivate,
    // add or remove components (copy the list first).
    template <class F>
    void ForEachComponent(const TypeInfo& kind, F&& f) const;

    // Root objects in scene order (removed ones excluded).
    std::vector<GameObject*> Roots() const { return roots_; }
    size_t count() const { return liveObjects_; }

private:
    friend class Engine;
    friend class SceneLoader;
    friend class SceneBuilder;
    friend class GameObject;
    friend class Transform;
    friend class ObjectRef;
    friend class ComponentRefBase;

    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using SerialSet = std::set<std::pair<uint64_t, GameObject*>>;
    using ComponentSet = std::set<std::pair<uint64_t, Component*>>;
    struct DelayedRemoval {
        double at;
        ObjectId id;
        bool operator>(const DelayedRemoval& o) const { return at > o.at; }
    };

    // Objects not yet registered are invisible to lookups and run no hooks
    // (scene building makes whole trees this way, then registers them).
    GameObject& AllocateObject(std::string_view name);
    void AttachComponent(GameObject& obj, std::unique_ptr<Component> c, const TypeInfo& type);
    void FreeObjectTree(GameObject& obj);  // unregistered objects only (failed builds)
    void RegisterTree(GameObject& root);   // indexes the tree and runs created/enabled steps
    void UpdateActiveState(GameObject& obj, bool parentActive);
    void IndexComponent(Component& c);
    void UnindexComponent(Component& c);
    void FreeComponentSlot(Component& c);

    // Called by GameObject and Transform.
    void OnObjectActiveChanged(GameObject& obj);
    void OnTagChanged(GameObject& obj, const std::string& oldTag);
    void OnNameChanged(GameObject& obj, const std::string& oldName);

    // True when the component or its object (or an ancestor) is to be removed
    // at the end of this frame.
    bool IsRemovalDue(const Component& c, double gameTime) const;
    // Removals that are due (end of frame); true when any happened.
    bool RemoveDue(double gameTime);
    void DestroyNow(GameObject& obj);
    void DestroyComponentNow(Component& c);
    // Scene unload: every root that does not survive, now.
    void DestroyAllExceptSurvivors();
    void DestroyAll();

    // Every creature looks up "Player" every frame: the last few tags looked
    // up skip the string hash. Map nodes never move and are never erased, so
    // the cached pointers stay valid.
    const SerialSet* TagSet(std::string_view tag) const;
    static GameObject* FirstOf(const SerialSet* set) { return set && !set->empty() ? set->begin()->second : nullptr; }
    static bool SameText(const std::string& a, std::string_view b) {
        const size_t n = b.size();
        if (a.size() != n) return false;
        const char* p = a.data();
        const char* q = b.data();
        // Tags are short: compare them a word at a time, the last word
        // overlapping the one before, without a call.
        if (n >= 8) {
            for (size_t i = 0; i + 8 <= n; i += 8)
                if (Word8(p + i) != Word8(q + i)) return false;
            return Word8(p + n - 8) == Word8(q + n - 8);
        }
        if (n >= 4) return Word4(p) == Word4(q) && Word4(p + n - 4) == Word4(q + n - 4);
        for (size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
    static uint64_t Word8(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static uint32_t Word4(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    struct TagCacheEntry {
        const std::string* name = nullptr;
        const SerialSet* set = nullptr;
    };
    mutable TagCacheEntry tagCache_[4];
    mutable unsigned tagCacheNext_ = 0;
    mutable unsigned tagCacheLast_ = 0;  // the entry that answered last

    Engine& engine_;
    std::vector<HandleSlot<GameObject>> objects_;  // owns its objects
    std::vector<uint32_t> freeObjects_;
    size_t liveObjects_ = 0;
    uint64_t nextSerial_ = 1;
    std::unordered_map<uint64_t, ObjectId> bySerial_;
    std::vector<GameObject*> roots_;  // registered roots in creation order

    std::vector<HandleSlot<Component>> components_;
    std::vector<uint32_t> freeComponents_;

    std::unordered_map<std::string, SerialSet, StringHash, std::equal_to<>> activeByTag_;
    std::unordered_map<std::string, SerialSet, StringHash, std::equal_to<>> allByName_;
    // By TypeInfo::id, components of active objects. The set keeps scene
    // order under insertion and removal; services walk every creature's
    // component each frame, so walks read a flat copy, made again only after
    // the kind's set changed.
    struct KindIndex {
        ComponentSet set;
        std::vector<Component*> flat;
        bool flatStale = false;
    };
    const std::vector<Component*>& FlatKind(size_t kindId) const;
    mutable std::vector<KindIndex> kindIndex_;

    std::vector<ObjectId> removeAtFrameEnd_;
    std::vector<std::pair<uint32_t, uint32_t>> removeComponentsAtFrameEnd_;  // component slot, generation
    std::vector<DelayedRemoval> delayedRemovals_;                            // min-heap on `at`
};

template <class F>
void ObjectStore::ForEachComponent(const TypeInfo& kind, F&& f) const {
    if (kind.id >= kindIndex_.size()) return;
    // By index through the vector itself: a callback that breaks the rule
    // above and walks the kind again sees a remade list, never freed memory.
    const std::vector<Component*>& flat = FlatKind(kind.id);
    for (size_t i = 0; i < flat.size(); ++i) f(flat[i]);
}

template <class T>
T* ObjectStore::FindFirst() const {
    if (const TypeInfo* kind = KindInfo<T>::info) return static_cast<T*>(FindFirst(*kind));
    return nullptr;
}

template <class T>
void ObjectStore::FindAll(std::vector<T*>& out) const {
    out.clear();
    if (const TypeInfo* kind = KindInfo<T>::info)
        ForEachComponent(*kind, [&](Component* c) { out.push_back(static_cast<T*>(c)); });
}

}  // namespace eng
