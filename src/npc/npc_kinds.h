// Registers the npc component kinds.
#pragma once

namespace npc {
void RegisterNpcKinds();
}
