// Registers the creaturepack component kinds.
#pragma once

namespace creaturepack {
void RegisterCreaturepackKinds();
}
