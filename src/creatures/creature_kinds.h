// Registers the creature component kinds.
#pragma once

namespace creatures {
void RegisterCreatureKinds();
}
