// One declaration per component kind drives scene loading, templates and the
// console. A kind declares its designer fields, run-time fields, operations
// and routines once, next to the class:
//
//   class ScoreManager : public Component {
//   public:
//       static void Describe(TypeBuilder<ScoreManager>& t) {
//           t.field("score", &ScoreManager::score);
//           t.op("AddScore", &ScoreManager::AddScore);
//       }
//   };
//   RegisterKind<ScoreManager>("ScoreManager");
//
// Values cross this boundary as JSON (nlohmann::json). A type is storable in a
// field when Codec<T> is specialised for it; codecs for numbers, text, vectors,
// lists, enumerations (EnumNames<E>), nested records (a static
// Describe(RecordBuilder<R>&)), object and component references and templates
// are here; services add their own (audio clips, ...).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/component.h"

namespace eng {

using Json = nlohmann::json;

// What a codec needs to turn data into values: reference resolution.
struct CodecContext {
    Engine* engine = nullptr;
    // Resolves an object path of the data being loaded; null when not found.
    std::function<GameObject*(std::string_view path)> resolve;
};

// A JSON number as a float; false (with `err`) for anything else and for a
// number beyond float range (1e39 would become infinity).
bool NumberToFloat(const Json& j, float& out, std::string& err);

template <class T, class Enable = void>
struct Codec;  // specialise: kType, Save(const T&), Load(const Json&, T&, CodecContext&, std::string& err)

// ---------------------------------------------------------------------------
// Scalars
template <>
struct Codec<int32_t> {
    static constexpr const char* kType = "int";
    static Json Save(const int32_t& v) { return v; }
    static bool Load(const Json& j, int32_t& out, CodecContext&, std::string& err) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            long long v = j.is_number_unsigned()
                              ? static_cast<long long>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                              : j.get<long long>();
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                err = "integer out of 32-bit range";
                return false;
            }
            out = static_cast<int32_t>(v);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // Range first: converting 1e300 to an integer is undefined.
            if (d >= -2147483648.0 && d <= 2147483647.0 && d == std::floor(d)) {
                out = static_cast<int32_t>(d);
                return true;
            }
        }
        err = "expected an integer, got " + j.dump();
        return false;
    }
};

template <>
struct Codec<uint64_t> {
    static constexpr const char* kType = "uint64";
    static Json Save(const uint64_t& v) { return v; }
    static bool Load(const Json& j, uint64_t& out, CodecContext&, std::string& err) {
        if (j.is_number_unsigned() || (j.is_number_integer() && j.get<long long>() >= 0)) {
            out = j.get<uint64_t>();
            return true;
        }
        err = "expected a non-negative integer, got " + j.dump();
        return false;
    }
};

template <>
struct Codec<float> {
    static constexpr const char* kType = "float";
    static Json Save(const float& v) { return static_cast<double>(v); }
    static bool Load(const Json& j, float& out, CodecContext&, std::string& err) { return NumberToFloat(j, out, err); }
};

template <>
struct Codec<double> {
    static constexpr const char* kType = "double";
    static Json Save(const double& v) { return v; }
    static bool Load(const Json& j, double& out, CodecContext&, std::string& err) {
        if (!j.is_number() || !std::isfinite(j.get<double>())) {
            err = "expected a number, got " + j.dump();
            return false;
        }
        out = j.get<double>();
        return true;
    }
};

template <>
struct Codec<bool> {
    static constexpr const char* kType = "bool";
    static Json Save(const bool& v) { return v; }
    static bool Load(const Json& j, bool& out, CodecContext&, std::string& err) {
        if (!j.is_boolean()) {
            err = "expected true or false, got " + j.dump();
            return false;
        }
        out = j.get<bool>();
        return true;
    }
};

template <>
struct Codec<std::string> {
    static constexpr const char* kType = "string";
    static Json Save(const std::string& v) { return v; }
    static bool Load(const Json& j, std::string& out, CodecContext&, std::string& err) {
        if (!j.is_string()) {
            err = "expected a text, got " + j.dump();
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
};

bool LoadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, std::string& err);

template <>
struct Codec<Vec3> {
    static constexpr const char* kType = "vec3";
    static Json Save(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static bool Load(const Json& j, Vec3& out, CodecContext&, std::string& err) {
        float f[3];
        if (!LoadFloats(j, f, 3, 3, err)) return false;
        out = {f[0], f[1], f[2]};
        return true;
    }
};

template <>
struct Codec<Vec2> {
    static constexpr const char* kType = "vec2";
    static Json Save(const Vec2& v) { return Json::array({v.x, v.y}); }
    static bool Load(const Json& j, Vec2& out, CodecContext&, std::string& err) {
        float f[2];
        if (!LoadFloats(j, f, 2, 2, err)) return false;
        out = {f[0], f[1]};
        return true;
    }
};

// Rotations are Euler angles in degrees in data.
template <>
struct Codec<Quat> {
    static constexpr const char* kType = "rotation";
    static Json Save(const Quat& q) {
        Vec3 e = q.EulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
    static bool Load(const Json& j, Quat& out, CodecContext&, std::string& err) {
        float f[3];
        if (!LoadFloats(j, f, 3, 3, err)) return false;
        out = Quat::Euler(f[0], f[1], f[2]);
        return true;
    }
};

template <>
struct Codec<Color> {
    static constexpr const char* kType = "color";
    static Json Save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static bool Load(const Json& j, Color& out, CodecContext&, std::string& err) {
        float f[4] = {1, 1, 1, 1};
        if (!LoadFloats(j, f, 3, 4, err)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

// ---------------------------------------------------------------------------
// Enumerations: specialise EnumNames<E> with a static `items` array of
// {name, value} pairs. Data may give the name or the integer value.
template <class E>
struct EnumNames;

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kType = "enum";
    static Json Save(const E& v) {
        for (const auto& [name, value] : EnumNames<E>::items)
            if (value == v) return name;
        return static_cast<long long>(v);
    }
    static bool Load(const Json& j, E& out, CodecContext&, std::string& err) {
        if (j.is_string()) {
            for (const auto& [name, value] : EnumNames<E>::items)
                if (j.get<std::string>() == name) {
                    out = value;
                    return true;
                }
        } else if (j.is_number_integer()) {
            for (const auto& [name, value] : EnumNames<E>::items)
                if (static_cast<long long>(value) == j.get<long long>()) {
                    out = value;
                    return true;
                }
        }
        std::string names;
        for (const auto& [name, value] : EnumNames<E>::items) names += std::string(names.empty() ? "" : ", ") + name;
        err = "expected one of " + names + ", got " + j.dump();
        return false;
    }
};

// ---------------------------------------------------------------------------
// Lists
template <class T>
struct Codec<std::vector<T>> {
    static constexpr const char* kType = "list";
    static Json Save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(Codec<T>::Save(e));
        return a;
    }
    static bool Load(const Json& j, std::vector<T>& out, CodecContext& ctx, std::string& err) {
        if (!j.is_array()) {
            err = "expected a list, got " + j.dump();
            return false;
        }
        std::vector<T> v(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!Codec<T>::Load(j[i], v[i], ctx, err)) {
                err = "[" + std::to_string(i) + "]: " + err;
                return false;
            }
        }
        out = std::move(v);
        return true;
    }
};

// ---------------------------------------------------------------------------
// References. In data an object reference is a path ("Canvas/PausePanel"),
// "#N" (a serial), {"id": N}, or null. A component reference names the object
// the same way; the component is the first of the field's kind on it.
GameObject* ResolveObjectRef(const Json& j, CodecContext& ctx, std::string& err, bool& isNull);
Json SaveObjectRef(const GameObject* obj);

template <>
struct Codec<ObjectRef> {
    static constexpr const char* kType = "object";
    static Json Save(const ObjectRef& r) { return SaveObjectRef(r.get()); }
    static bool Load(const Json& j, ObjectRef& out, CodecContext& ctx, std::string& err) {
        bool isNull = false;
        GameObject* obj = ResolveObjectRef(j, ctx, err, isNull);
        if (!obj && !isNull) return false;
        out = ObjectRef(obj);
        return true;
    }
};

template <class T>
struct Codec<Ref<T>> {
    static constexpr const char* kType = "component";
    static Json Save(const Ref<T>& r) {
        T* c = r.get();
        return c ? SaveObjectRef(&static_cast<Component*>(c)->gameObject()) : Json();
    }
    static bool Load(const Json& j, Ref<T>& out, CodecContext& ctx, std::string& err) {
        bool isNull = false;
        GameObject* obj = ResolveObjectRef(j, ctx, err, isNull);
        if (isNull) {
            out = Ref<T>();
            return true;
        }
        if (!obj) return false;
        T* c = obj->GetComponent<T>();
        if (!c) {
            err = "object '" + obj->name() + "' has no component of the referenced kind";
            return false;
        }
        out = Ref<T>(c);
        return true;
    }
};

// An object template by name (assets/templates/<name>.json).
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

template <>
struct Codec<TemplateRef> {
    static constexpr const char* kType = "template";
    static Json Save(const TemplateRef& t) { return t.name.empty() ? Json() : Json(t.name); }
    static bool Load(const Json& j, TemplateRef& out, CodecContext& ctx, std::string& err);
};

// ---------------------------------------------------------------------------
// Field, operation and routine tables.

enum class FieldAccess : uint8_t {
    Designer,  // set in scene data and by the console
    Runtime,   // run-time state: the console reads and writes it; scene data may not set it
};

struct FieldInfo {
    std::string name;
    const char* typeName = "";
    FieldAccess access = FieldAccess::Designer;
    std::function<Json(const void* owner)> save;
    std::function<bool(void* owner, const Json&, CodecContext&, std::string& err)> load;
};

struct OpInfo {
    std::string name;
    size_t arity = 0;
    bool property = false;  // a read-only value: `get` reads it like a field
    std::function<bool(Component&, const std::vector<Json>& args, Json& result, CodecContext&, std::string& err)>
        invoke;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Component&)> start;
};

struct TypeInfo {
    std::string name;
    uint32_t id = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<RoutineInfo> routines;
    bool hasUpdate = false, hasLateUpdate = false, hasFixedUpdate = false;
    bool hasOnGUI = false, hasGizmos = false;

    const FieldInfo* FindField(std::string_view n) const;
    const OpInfo* FindOp(std::string_view n) const;
    const RoutineInfo* FindRoutine(std::string_view n) const;
};

// Fields of nested records (e.g. a wave description inside a spawner).
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}
    // The member may be declared in a base of the record.
    template <class V, class B>
    requires std::is_base_of_v<B, R> RecordBuilder& field(std::string name, V B::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<V>::kType;
        f.save = [member](const void* o) { return Codec<V>::Save(static_cast<const R*>(o)->*member); };
        f.load = [member](void* o, const Json& j, CodecContext& ctx, std::string& err) {
            return Codec<V>::Load(j, static_cast<R*>(o)->*member, ctx, err);
        };
        fields_.push_back(std::move(f));
        return *this;
    }
    // A field whose value must pass `check` (bool(const V&, std::string& err));
    // a value that fails leaves the field as it was.
    template <class V, class B, class Check>
    requires std::is_base_of_v<B, R> RecordBuilder& field(std::string name, V B::*member, Check check) {
        field(std::move(name), member);
        fields_.back().load = [member, check](void* o, const Json& j, CodecContext& ctx, std::string& err) {
            V value{};
            if (!Codec<V>::Load(j, value, ctx, err) || !check(static_cast<const V&>(value), err)) return false;
            static_cast<R*>(o)->*member = std::move(value);
            return true;
        };
        return *this;
    }

private:
    std::vector<FieldInfo>& fields_;
};

template <class R>
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        RecordBuilder<R> b(f);
        R::Describe(b);
        return f;
    }();
    return fields;
}

template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) {
    R::Describe(b);
};

Json SaveRecord(const void* rec, const std::vector<FieldInfo>& fields);
bool LoadRecord(void* rec, const std::vector<FieldInfo>& fields, const Json& j, CodecContext& ctx, std::string& err);

template <DescribedRecord R>
struct Codec<R> {
    static constexpr const char* kType = "record";
    static Json Save(const R& r) { return SaveRecord(&r, RecordFields<R>()); }
    static bool Load(const Json& j, R& out, CodecContext& ctx, std::string& err) {
        return LoadRecord(&out, RecordFields<R>(), j, ctx, err);
    }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A designer field (scene data sets it). The member may be declared in a
    // base of the kind (a settings struct the kind is made of).
    template <class V, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& field(std::string name, V B::*member) {
        return add(std::move(name), member, FieldAccess::Designer);
    }
    // A designer field whose value must pass `check` (bool(const V&, std::string& err)):
    // a value that fails leaves the field as it was, so scene data and the
    // console cannot set one the component would break on.
    template <class V, class Check>
    TypeBuilder& field(std::string name, V T::*member, Check check) {
        add(std::move(name), member, FieldAccess::Designer);
        info_.fields.back().load = [member, check](void* o, const Json& j, CodecContext& ctx, std::string& err) {
            V value{};
            if (!Codec<V>::Load(j, value, ctx, err) || !check(static_cast<const V&>(value), err)) return false;
            static_cast<T*>(o)->*member = std::move(value);
            return true;
        };
        return *this;
    }
    // Run-time state the console may read and write; scene data may not set it.
    template <class V, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& state(std::string name, V B::*member) {
        return add(std::move(name), member, FieldAccess::Runtime);
    }
    // A class-wide (static) value.
    template <class V>
    TypeBuilder& shared(std::string name, V* variable, FieldAccess access = FieldAccess::Runtime) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<V>::kType;
        f.access = access;
        f.save = [variable](const void*) { return Codec<V>::Save(*variable); };
        f.load = [variable](void*, const Json& j, CodecContext& ctx, std::string& err) {
            return Codec<V>::Load(j, *variable, ctx, err);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A public operation. Arguments and the result convert through Codec.
    template <class R, class... A>
    TypeBuilder& op(std::string name, R (T::*fn)(A...)) {
        OpInfo o;
        o.name = std::move(name);
        o.arity = sizeof...(A);
        o.invoke = [fn](Component& c, const std::vector<Json>& args, Json& result, CodecContext& ctx,
                        std::string& err) {
            return Invoke<R, A...>(static_cast<T&>(c), fn, args, result, ctx, err, std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }
    // A const operation: the same, for getters.
    template <class R, class... A>
    TypeBuilder& op(std::string name, R (T::*fn)(A...) const) {
        OpInfo o;
        o.name = std::move(name);
        o.arity = sizeof...(A);
        o.invoke = [fn](Component& c, const std::vector<Json>& args, Json& result, CodecContext& ctx,
                        std::string& err) {
            if (args.size() != sizeof...(A)) {
                err = "expects " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size());
                return false;
            }
            return InvokeConst<R, A...>(static_cast<const T&>(c), fn, args, result, ctx, err,
                                        std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }
    // A read-only property, read by `get` like a field.
    template <class R>
    TypeBuilder& property(std::string name, R (T::*fn)() const) {
        OpInfo o;
        o.name = std::move(name);
        o.property = true;
        o.invoke = [fn](Component& c, const std::vector<Json>&, Json& result, CodecContext&, std::string&) {
            result = Codec<std::decay_t<R>>::Save((static_cast<T&>(c).*fn)());
            return true;
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }
    // A routine that can be started by its name.
    TypeBuilder& routine(std::string name, Routine (T::*fn)()) {
        info_.routines.push_back({std::move(name), [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

private:
    template <class V, class B>
    TypeBuilder& add(std::string name, V B::*member, FieldAccess access) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<V>::kType;
        f.access = access;
        f.save = [member](const void* o) { return Codec<V>::Save(static_cast<const T*>(o)->*member); };
        f.load = [member](void* o, const Json& j, CodecContext& ctx, std::string& err) {
            return Codec<V>::Load(j, static_cast<T*>(o)->*member, ctx, err);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class... A, size_t... I>
    static bool Invoke(T& self, R (T::*fn)(A...), const std::vector<Json>& args, Json& result, CodecContext& ctx,
                       std::string& err, std::index_sequence<I...>) {
        if (args.size() != sizeof...(A)) {
            err = "expects " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size());
            return false;
        }
        std::tuple<std::decay_t<A>...> values;
        bool ok = true;
        ((ok = ok && LoadArg<I>(std::get<I>(values), args[I], ctx, err)), ...);
        if (!ok) return false;
        if constexpr (std::is_void_v<R>) {
            (self.*fn)(std::get<I>(values)...);
        } else if constexpr (std::is_same_v<R, Routine>) {
            self.StartRoutine((self.*fn)(std::get<I>(values)...));
        } else {
            result = Codec<std::decay_t<R>>::Save((self.*fn)(std::get<I>(values)...));
        }
        return true;
    }
    template <class R, class... A, size_t... I>
    static bool InvokeConst(const T& self, R (T::*fn)(A...) const, const std::vector<Json>& args, Json& result,
                            CodecContext& ctx, std::string& err, std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> values;
        bool ok = true;
        ((ok = ok && LoadArg<I>(std::get<I>(values), args[I], ctx, err)), ...);
        if (!ok) return false;
        if constexpr (std::is_void_v<R>) (self.*fn)(std::get<I>(values)...);
        else result = Codec<std::decay_t<R>>::Save((self.*fn)(std::get<I>(values)...));
        return true;
    }
    template <size_t I, class V>
    static bool LoadArg(V& out, const Json& j, CodecContext& ctx, std::string& err) {
        if (Codec<V>::Load(j, out, ctx, err)) return true;
        err = "argument " + std::to_string(I + 1) + ": " + err;
        return false;
    }

    TypeInfo& info_;
};

// The table of component kinds. Type information is static data, like RTTI:
// it is filled once at start-up and never changes afterwards.
class TypeRegistry {
public:
    static TypeRegistry& Global();
    const TypeInfo* Find(std::string_view name) const;
    const std::vector<const TypeInfo*>& all() const { return ordered_; }
    TypeInfo& Add(std::string name);

private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::vector<const TypeInfo*> ordered_;
};

template <class T>
struct KindInfo {
    static inline const TypeInfo* info = nullptr;
};

template <class T>
concept DescribedKind = requires(TypeBuilder<T>& b) {
    T::Describe(b);
};

// Registers a kind once; later calls return the same information.
template <class T>
const TypeInfo& RegisterKind(std::string name) {
    if (KindInfo<T>::info) return *KindInfo<T>::info;
    TypeInfo& info = TypeRegistry::Global().Add(std::move(name));
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (DescribedKind<T>) {
        TypeBuilder<T> b(info);
        T::Describe(b);
    }
    // A hook is "used" when the kind (or a base below Component) overrides it.
    info.hasUpdate = !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>;
    info.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>;
    info.hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>;
    info.hasOnGUI = !std::is_same_v<decltype(&T::OnGUI), decltype(&Component::OnGUI)>;
    info.hasGizmos = !std::is_same_v<decltype(&T::OnDrawGizmos), decltype(&Component::OnDrawGizmos)>;
    KindInfo<T>::info = &info;
    return info;
}

}  // namespace eng
