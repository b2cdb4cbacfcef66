// Components: behaviour attached to a scene object.
//
// Lifecycle, in order: Awake (created, object active), OnEnable, Start (before
// its first frame), then every frame Update and LateUpdate, every physics step
// FixedUpdate, and OnDisable / OnDestroy at the end. Hooks are opt-in: the
// engine only calls a per-frame hook on kinds that override it (detected when
// the kind is registered), so idle components cost nothing per frame.
//
// Components refer to objects and other components through ObjectRef and
// Ref<T>, which read as none once their target is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/block_pool.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace eng {

class Collider;
struct Collision;

class Component {
public:
    virtual ~Component() = default;
    // From the engine's block pool (block_pool.h): the components of one kind
    // side by side, each on its own cache lines.
    static void* operator new(std::size_t size) { return AllocateBlock(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeBlock(p, size); }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    Engine& engine() const { return *engine_; }
    const TypeInfo& type() const { return *type_; }
    // Serial of this component: unique for the run.
    uint64_t serial() const { return serial_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
    const std::string& tag() const { return object_->tag(); }
    bool CompareTag(std::string_view t) const { return object_->CompareTag(t); }

    template <class T>
    T* GetComponent() const {
        return object_->GetComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren() const {
        return object_->GetComponentInChildren<T>();
    }

    // Routines owned by this component. The first step runs inside the call.
    RoutineHandle StartRoutine(Routine routine);
    // Starts a routine declared under this name in the kind's declaration;
    // returns none (and logs) when the kind has no such routine.
    RoutineHandle StartRoutine(std::string_view name);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics notifications (dispatched by the physics service).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // Immediate-mode user interface, once per UI pass (the UI service calls it).
    virtual void OnGUI() {}
    // Debug drawing for the scene view (the debug-draw service calls it).
    virtual void OnDrawGizmos() {}

private:
    friend class Engine;
    friend class ObjectStore;
    friend class GameObject;
    friend class RoutineScheduler;
    friend class SceneBuilder;
    friend class ComponentRefBase;

    // What the frame reads first: the object, the engine, the started flag.
    GameObject* object_ = nullptr;
    Engine* engine_ = nullptr;  // the object's, kept here to save reaching the object
    const TypeInfo* type_ = nullptr;
    uint64_t serial_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;    // OnEnable ran and OnDisable has not yet
    bool destroyRequested_ = false;  // removed (at the end of a frame)
    bool removalAsked_ = false;      // Destroy(component) was called; removal follows at the frame's end
    uint32_t componentGeneration_ = 0;
    uint32_t componentIndex_ = 0;
    int32_t phaseIndex_[3] = {-1, -1, -1};  // position in Update / LateUpdate / FixedUpdate lists
    int32_t pendingStartIndex_ = -1;
    std::vector<RoutineHandle> routines_;
};

// A handle to a scene object; reads as none once the object is removed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const GameObject* obj);  // NOLINT: implicit on purpose, like a pointer
    GameObject* get() const { return slots_ ? ResolveHandle(*slots_, id_.index, id_.generation) : nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }
    ObjectId id() const { return id_; }

private:
    const std::vector<HandleSlot<GameObject>>* slots_ = nullptr;  // the object store's table
    ObjectId id_{};
};

// A handle to a component of kind T (or a kind derived from it).
class ComponentRefBase {
public:
    ComponentRefBase() = default;
    explicit ComponentRefBase(const Component* c);
    Component* getBase() const { return slots_ ? ResolveHandle(*slots_, index_, generation_) : nullptr; }

protected:
    const std::vector<HandleSlot<Component>>* slots_ = nullptr;  // the object store's table
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A component of kind T on an object, looked up again only when that object's
// components change (GameObject::componentsVersion): the same answer as
// GetComponent<T>() every time, without the search.
template <class T>
class CachedComponent {
public:
    T* Get(const GameObject& obj) {
        if (version_ != obj.componentsVersion()) {
            found_ = obj.GetComponent<T>();
            version_ = obj.componentsVersion();
        }
        return found_;
    }

private:
    uint64_t version_ = 0;  // no object has version 0
    T* found_ = nullptr;
};

template <class T>
class Ref : public ComponentRefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* c) : ComponentRefBase(c) {}  // NOLINT: implicit, like a pointer
    T* get() const { return static_cast<T*>(getBase()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return getBase() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
};

}  // namespace eng
