/*
 * Registers the model's Move reference under the field name Euoplocephalus.
 */
#include "creatures/linker.h"

#include "platform/engine/engine.h"

namespace creatures {

void Linker::Describe(eng::TypeBuilder<Linker>& t) { t.field("Euoplocephalus", &Linker::Euoplocephalus); }

}  // namespace creatures
