// Scene objects and their placements.
//
// A GameObject has a name, a tag, a layer (0..31), its own active flag, a
// placement (Transform) in a parent/child tree, and components. Objects are
// owned by the engine's ObjectStore; everything else refers to them through ObjectRef (a
// generation-checked handle) or, within one frame, through plain pointers.
// Removal is always deferred to the end of a frame, so a pointer taken during a
// frame stays valid until that frame ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/block_pool.h"
#include "platform/engine/handle.h"

namespace eng {

class Engine;
class Component;
class GameObject;
class Transform;
struct TypeInfo;

enum class Space { Self, World };

// Told when a placement is set on itself (not through a parent) or its
// object's layer changes. One per placement; the physics service listens on
// the hit volumes it moves with their creature, so it needs no walk of them
// to learn which moved on their own.
class TransformListener {
public:
    virtual void OnTransformChanged(Transform& t) = 0;

protected:
    ~TransformListener() = default;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    // World placement.
    // Root objects (most creatures and props) take the inline fast path.
    Vec3 position() const { return parent_ ? ParentedPosition() : localPosition_; }
    void SetPosition(Vec3 p) {
        if (parent_) {
            SetParentedPosition(p);
            return;
        }
        localPosition_ = p;
        Touch();
    }
    Quat rotation() const { return parent_ ? ParentedRotation() : localRotation_; }
    void SetRotation(Quat q) {
        if (parent_) {
            SetParentedRotation(q);
            return;
        }
        // Rotations that are already unit length (nearly always) skip the square root.
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        localRotation_ = n > 0.99999f && n < 1.00001f ? q : Normalize(q);
        Touch();
    }
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Vec3 lossyScale() const;

    // Placement relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::Up());
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Translate(Vec3 delta, Space space = Space::Self);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }

    Transform* parent() const;
    // keepWorld: the object stays where it is in the world.
    void SetParent(Transform* newParent, bool keepWorld = true);
    const std::vector<GameObject*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* Find(std::string_view path) const;  // "Child/Grandchild"
    bool IsChildOf(const Transform& other) const;  // true for itself too
    Transform& root();

    // Grows on every change of this placement or an ancestor's (wrapping
    // round at 2^32), reparenting included; services use it to skip copying
    // placements that did not move. A move costs the same however many
    // children the object has: the count is summed up the parents when read.
    uint32_t version() const { return parent_ ? version_ + ParentVersion() : version_; }
    // Changes only when this placement itself is set (or reparented).
    uint32_t localVersion() const { return version_; }

    TransformListener* listener() const { return listener_; }
    void SetListener(TransformListener* listener) { listener_ = listener; }

private:
    friend class ObjectStore;
    friend class GameObject;
    friend class SceneBuilder;
    friend class SceneLoader;
    void Touch() {
        ++version_;
        if (listener_) listener_->OnTransformChanged(*this);
    }
    uint32_t ParentVersion() const;
    Vec3 ParentedPosition() const;
    void SetParentedPosition(Vec3 p);
    Quat ParentedRotation() const;
    void SetParentedRotation(Quat q);

    // What a move reads and writes comes first: with the Transform at the
    // start of its object, a root's move touches one cache line.
    GameObject* parent_ = nullptr;
    Vec3 localPosition_{};
    Quat localRotation_{};
    uint32_t version_ = 1;
    TransformListener* listener_ = nullptr;
    std::vector<GameObject*> children_;
    GameObject* owner_;
    Vec3 localScale_{1, 1, 1};
};

class GameObject {
public:
    GameObject(Engine& engine, ObjectId id, uint64_t serial);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    // From the engine's block pool (block_pool.h): a scene's objects side by side.
    static void* operator new(std::size_t size) { return AllocateBlock(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeBlock(p, size); }

    Engine& engine() const { return *engine_; }
    ObjectId id() const { return id_; }
    // Creation serial: unique for the run, increasing in scene order; the
    // console shows it as "#N".
    uint64_t serial() const { return serial_; }

    const std::string& name() const { return name_; }
    void SetName(std::string_view name);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);  // clamped to 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool isDestroyed() const { return destroyRequested_; }
    bool survivesSceneLoad() const { return survivesLoad_; }

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added to this object or marked for
    // removal from it, to a value no object of any engine had before; a
    // component lookup kept with it is good while it stays the same.
    uint64_t componentsVersion() const { return componentsVersion_; }
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(const TypeInfo& type) const;
    Component* GetComponent(std::string_view kindName) const;

    // Adds a component; when the object is active its created and enabled steps
    // run inside this call.
    template <class T>
    T& AddComponent();
    Component& AddComponent(const TypeInfo& type);

private:
    friend class Engine;
    friend class ObjectStore;
    friend class SceneLoader;
    friend class Transform;
    friend class SceneBuilder;

    void ComponentsChanged();

    // Hot fields first (the placement, the engine, the active flags); names,
    // tags and the component list last.
    Transform transform_;
    Engine* engine_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the engine registers the object
    bool registered_ = false;
    bool destroyRequested_ = false;
    bool survivesLoad_ = false;
    int layer_ = 0;
    ObjectId id_;
    uint64_t serial_;
    uint64_t componentsVersion_ = 0;
    double destroyAt_ = -1.0;  // game time of a pending delayed removal, < 0 none
    std::vector<std::unique_ptr<Component>> components_;
    std::string name_;
    std::string tag_ = "Untagged";
};

}  // namespace eng
