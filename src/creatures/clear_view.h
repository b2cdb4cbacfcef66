// Whether the player can shoot a creature: a ray from the player's eyes to the
// creature's body meets nothing but the two of them. A creature that stands
// to attack from behind a rock or a tree, its body hidden, can never be hit
// and its wave never ends; it must step round first.
#pragma once

#include "platform/core/math.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace creatures {

// Heights above the object's origin, in units: the low body of a dinosaur
// (where a shot aimed at its middle goes when it is small, at its legs when
// it is large) and a standing player's eyes.
inline constexpr float kCreatureBodyHeight = 1.0f;
inline constexpr float kPlayerEyeHeight = 1.6f;

bool HasClearView(eng::Engine& engine, const eng::GameObject& creature, const eng::GameObject& player);

}  // namespace creatures
