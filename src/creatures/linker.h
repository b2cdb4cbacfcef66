// Linker: on the object of an animated creature model, names the Move that
// drives it, so the model's state behaviours (AnimationFinish) can reach it.
#pragma once

#include "creatures/move.h"
#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace creatures {

class Linker : public eng::Component {
public:
    eng::Ref<Move> Euoplocephalus;  // set in the scene

    static void Describe(eng::TypeBuilder<Linker>& t);
};

}  // namespace creatures
