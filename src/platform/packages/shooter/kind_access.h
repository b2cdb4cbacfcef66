// Reaching components of kinds that live in later layers (the NPC controller
// "AI") by kind name through the kind registry, so the package has no compile
// dependency on the game. Every call is a no-op when the kind is not
// registered or the component is missing.
#pragma once

#include <optional>
#include <string_view>

#include "platform/engine/engine.h"

namespace shooter {

// The first enabled component of `kind` on `obj`, or null.
eng::Component* FindKindOn(const eng::GameObject& obj, std::string_view kind);
// A field's value as data, or nothing when the component has no such field.
std::optional<eng::Json> ReadField(const eng::Component& c, std::string_view field);
// Writes a field from data; false when there is no such field or the value does not fit.
bool WriteField(eng::Component& c, std::string_view field, const eng::Json& value);
// Calls an argument-less operation; false when the kind has no such operation.
bool CallOp(eng::Component& c, std::string_view op);

}  // namespace shooter
