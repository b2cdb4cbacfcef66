/*
 * Turns JSON into values for the codecs and records of the header, and keeps the table of
 * component kinds. A failed load returns its reason in `err`, and each enclosing record puts its
 * field name in front, so the text grows into a path on the way out. References can also load
 * other data: a template name is validated through the engine's loader.
 */
#include "platform/engine/type_registry.h"

#include <charconv>

#include "platform/engine/engine.h"

namespace eng {

// Entries before a bad one are already written, so the codecs load into a local array. Slots past
// the list's end are untouched, which lets a colour of three numbers keep its alpha of 1.
bool LoadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, std::string& err) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        err = "expected a list of " + std::to_string(minCount) +
              (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers, got " + j.dump();
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            err = "expected numbers, got " + j.dump();
            return false;
        }
        if (!NumberToFloat(j[i], out[i], err)) return false;
    }
    return true;
}

bool NumberToFloat(const Json& j, float& out, std::string& err) {
    if (!j.is_number()) {
        err = "expected a number, got " + j.dump();
        return false;
    }
    const double d = j.get<double>();
    // Tested as a double, because converting a value outside float range is undefined.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        err = "number " + j.dump() + " is out of range (at most 3.4e38 either way)";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// A null result means two things: with isNull set the data asked for no object, otherwise the
// search failed and `err` says why. Callers must look at isNull before they report a failure.
GameObject* ResolveObjectRef(const Json& j, CodecContext& ctx, std::string& err, bool& isNull) {
    isNull = false;
    if (j.is_null()) {
        isNull = true;
        return nullptr;
    }
    if (j.is_object() && j.contains("id") && j["id"].is_number_unsigned() && ctx.engine) {
        if (GameObject* o = ctx.engine->objects().FindBySerial(j["id"].get<uint64_t>())) return o;
        err = "no object with id " + j["id"].dump();
        return nullptr;
    }
    if (!j.is_string()) {
        err = "expected an object path, got " + j.dump();
        return nullptr;
    }
    const std::string path = j.get<std::string>();
    if (path.empty()) {
        isNull = true;
        return nullptr;
    }
    // The data being loaded comes first, so its own object wins over one at the same path in the
    // running scene.
    GameObject* obj = ctx.resolve ? ctx.resolve(path) : nullptr;
    if (!obj && ctx.engine) obj = ctx.engine->objects().FindByPath(path);
    if (!obj) err = "no object at path '" + path + "'";
    return obj;
}

// A load finds the object by id alone; the name is not read back.
Json SaveObjectRef(const GameObject* obj) {
    if (!obj) return Json();
    return Json{{"id", obj->serial()}, {"name", obj->name()}};
}

bool Codec<TemplateRef>::Load(const Json& j, TemplateRef& out, CodecContext& ctx, std::string& err) {
    if (j.is_null()) {
        out = {};
        return true;
    }
    if (!j.is_string()) {
        err = "expected a template name, got " + j.dump();
        return false;
    }
    std::string name = j.get<std::string>();
    // A bad template name thus fails while the data loads. An empty name, or a context without an
    // engine, skips the check.
    if (ctx.engine && !name.empty() && !ctx.engine->loader().ValidateTemplate(name, err)) return false;
    out.name = std::move(name);
    return true;
}

Json SaveRecord(const void* rec, const std::vector<FieldInfo>& fields) {
    Json o = Json::object();
    for (const FieldInfo& f : fields) o[f.name] = f.save(rec);
    return o;
}

// Fields absent from the data keep their values, and those loaded before a fault stay changed.
bool LoadRecord(void* rec, const std::vector<FieldInfo>& fields, const Json& j, CodecContext& ctx, std::string& err) {
    if (!j.is_object()) {
        err = "expected a record, got " + j.dump();
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* found = nullptr;
        for (const FieldInfo& f : fields)
            if (f.name == it.key()) found = &f;
        if (!found) {
            err = "unknown field '" + it.key() + "'";
            return false;
        }
        if (!found->load(rec, it.value(), ctx, err)) {
            // With the list codec's index, a nested fault reads like "waves: [2]: count: expected
            // an integer".
            err = it.key() + ": " + err;
            return false;
        }
    }
    return true;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view n) const {
    for (const OpInfo& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

const RoutineInfo* TypeInfo::FindRoutine(std::string_view n) const {
    for (const RoutineInfo& r : routines)
        if (r.name == n) return &r;
    return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second.get();
}

// A known name returns its existing entry. Entries are held by pointer, so references survive
// growth of the map, and an id is the entry's index in ordered_.
TypeInfo& TypeRegistry::Add(std::string name) {
    auto& slot = byName_[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = std::move(name);
        slot->id = static_cast<uint32_t>(ordered_.size());
        ordered_.push_back(slot.get());
    }
    return *slot;
}

}  // namespace eng
