// Registers the creature component kinds and their state behaviours.
#pragma once

namespace creatures {
void RegisterCreatureKinds();
}
