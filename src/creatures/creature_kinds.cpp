#include "creatures/creature_kinds.h"

#include "creatures/dino_ai.h"

namespace creatures {

void RegisterCreatureKinds() { eng::RegisterKind<DinoAi>("DinoAi"); }

}  // namespace creatures
