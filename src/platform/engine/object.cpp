/*
 * An object with a parent stores no world placement: reads combine its local values with the
 * parent's, up to the root, and world setters convert back to local values first. Placement
 * setters end in Touch(), which raises the version and tells the listener. Changes of name, tag
 * and active flag are passed to the ObjectStore so that its indices keep matching; before
 * registration only the fields change, and the store files the object when it registers it. A new
 * component is handed to the store, which gives it its owner, serial and slot.
 */
#include "platform/engine/object.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/engine.h"

namespace eng {

// ---------------------------------------------------------------------------
// Transform

uint32_t Transform::ParentVersion() const { return parent_->transform_.version(); }

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

Vec3 Transform::ParentedPosition() const { return parent_->transform_.TransformPoint(localPosition_); }

void Transform::SetParentedPosition(Vec3 p) {
    localPosition_ = parent_->transform_.InverseTransformPoint(p);
    Touch();
}

Quat Transform::ParentedRotation() const { return parent_->transform_.rotation() * localRotation_; }

void Transform::SetParentedRotation(Quat q) {
    // World rotation is parent * local, so the parent's inverse goes on the left. The product of
    // two unit rotations is nearly unit already, and only one that has drifted is normalized.
    const Quat local = parent_->transform_.rotation().Inverse() * q;
    const float n = local.x * local.x + local.y * local.y + local.z * local.z + local.w * local.w;
    localRotation_ = n > 0.99999f && n < 1.00001f ? local : Normalize(local);
    Touch();
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplied axis by axis up the tree with rotations ignored, so under a turned, unevenly
    // scaled parent this is only an approximation.
    return Scale(parent_->transform_.lossyScale(), localScale_);
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}

void Transform::SetLocalRotation(Quat q) {
    localRotation_ = Normalize(q);
    Touch();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - position();
    // A target closer than about 1e-6 gives no usable direction; the rotation stays as it was.
    if (LengthSquared(dir) < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    Quat r = Quat::AngleAxis(degrees, axis);
    // The side of the product picks the axes: on the right r turns about the object's own axes, on
    // the left about the world's.
    if (space == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::Rotate(Vec3 e, Space space) {
    Quat r = Quat::Euler(e);
    if (space == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::Translate(Vec3 delta, Space space) {
    // The delta is turned but not scaled, so a Self move of 1 covers one world unit whatever the
    // object's scale.
    if (space == Space::Self) SetPosition(position() + rotation() * delta);
    else SetPosition(position() + delta);
}

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + rotation() * Scale(lossyScale(), local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 l = rotation().Inverse() * (world - position());
    Vec3 s = lossyScale();
    // An axis scaled to zero has no inverse; it gives 0 instead of a division by zero.
    return {s.x != 0 ? l.x / s.x : 0, s.y != 0 ? l.y / s.y : 0, s.z != 0 ? l.z / s.z : 0};
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    GameObject* np = newParent ? &newParent->gameObject() : nullptr;
    if (np == parent_) return;
    for (GameObject* p = np; p; p = p->transform_.parent_)
        if (p == owner_) return;  // would make a cycle
    // Read while the old parent is still linked, as both are computed through it. Scale is not
    // kept: localScale_ stays, so the world size follows the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    if (parent_) {
        auto& sib = parent_->transform_.children_;
        sib.erase(std::remove(sib.begin(), sib.end(), owner_), sib.end());
    }
    // The sum up the new parents must not land on a value read before.
    const uint32_t before = version();
    parent_ = np;
    // Makes version() still read as before under the new parent: with before 10 and the parent at
    // 7, version_ becomes 3, and the touches below take the sum past 10. Unsigned wrapping keeps
    // this true when the parent's count is larger.
    version_ = before - (np ? np->transform_.version() : 0u);
    if (np) np->transform_.children_.push_back(owner_);
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
    }
    Touch();
    // Comes last because it can run enable and disable steps, which must see the finished link and
    // placement.
    owner_->engine().objects().OnObjectActiveChanged(*owner_);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first live child of that name is taken for good: if two children are called "A" and
        // only the second has a "B", "A/B" is not found.
        for (GameObject* c : cur->children_)
            if (!c->isDestroyed() && c->name() == part) {
                next = &c->transform_;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        // "A/B" leaves "B" for the next turn. An empty rest ends the loop, so "A/" finds A, and an
        // empty path finds this transform itself.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const GameObject* p = owner_; p; p = p->transform_.parent_)
        if (&p->transform_ == &other) return true;
    return false;
}

Transform& Transform::root() {
    GameObject* o = owner_;
    while (o->transform_.parent_) o = o->transform_.parent_;
    return o->transform_;
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Engine& engine, ObjectId id, uint64_t serial)
    : transform_(*this), engine_(&engine), id_(id), serial_(serial) {
    ComponentsChanged();
}

void GameObject::ComponentsChanged() {
    // One counter for every engine: a value is never seen twice, even on an
    // object made where a removed one was.
    static std::atomic<uint64_t> next{0};
    componentsVersion_ = next.fetch_add(1, std::memory_order_relaxed) + 1;
}

GameObject::~GameObject() = default;

void GameObject::SetName(std::string_view name) {
    if (name == name_) return;
    // The store files objects under their name, so it needs the old one to find the entry to
    // remove.
    std::string old = name_;
    name_ = std::string(name);
    if (registered_) engine_->objects().OnNameChanged(*this, old);
}

void GameObject::SetTag(std::string_view tag) {
    if (tag == tag_) return;
    std::string old = tag_;
    tag_ = std::string(tag);
    if (registered_) engine_->objects().OnTagChanged(*this, old);
}

void GameObject::SetLayer(int layer) {
    layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    // No version changes here, so the listener is the only one told of a new layer.
    if (transform_.listener_) transform_.listener_->OnTransformChanged(transform_);
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    if (registered_) engine_->objects().OnObjectActiveChanged(*this);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // Compares the address of the type record, so only the exact type matches, not a type derived
    // from it.
    for (const auto& c : components_)
        if (!c->destroyRequested_ && &c->type() == &type) return c.get();
    return nullptr;
}

Component* GameObject::GetComponent(std::string_view kindName) const {
    for (const auto& c : components_)
        if (!c->destroyRequested_ && c->type().name == kindName) return c.get();
    return nullptr;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    // Taken before the move empties c; the component itself stays at the same address.
    Component& ref = *c;
    engine_->objects().AttachComponent(*this, std::move(c), type);
    return ref;
}

}  // namespace eng
