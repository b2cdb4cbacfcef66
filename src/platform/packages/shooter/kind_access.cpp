/*
 * Looks up types, fields and operations by name in the type registry and reads, writes or calls
 * them through their type information. A name that is not found gives an empty or false result, so
 * callers need to check it.
 */
#include "platform/packages/shooter/kind_access.h"

namespace shooter {

eng::Component* FindKindOn(const eng::GameObject& obj, std::string_view kind) {
    const eng::TypeInfo* type = eng::TypeRegistry::Global().Find(kind);
    if (!type) return nullptr;
    // Compares the exact type, so a component of a derived kind does not match.
    for (const auto& c : obj.components())
        if (&c->type() == type && c->enabled() && !obj.isDestroyed()) return c.get();
    return nullptr;
}

std::optional<eng::Json> ReadField(const eng::Component& c, std::string_view field) {
    const eng::FieldInfo* f = c.type().FindField(field);
    if (!f) return std::nullopt;
    return f->save(&c);
}

bool WriteField(eng::Component& c, std::string_view field, const eng::Json& value) {
    const eng::FieldInfo* f = c.type().FindField(field);
    if (!f) return false;
    eng::CodecContext ctx;
    ctx.engine = &c.engine();
    // The error text is dropped; callers learn of a failed load only through the false result.
    std::string err;
    return f->load(&c, value, ctx, err);
}

bool CallOp(eng::Component& c, std::string_view op) {
    const eng::OpInfo* o = c.type().FindOp(op);
    if (!o || o->arity != 0) return false;
    eng::CodecContext ctx;
    ctx.engine = &c.engine();
    eng::Json result;
    std::string err;
    return o->invoke(c, {}, result, ctx, err);
}

}  // namespace shooter
