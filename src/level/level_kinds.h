// Registers the level-play component kinds.
#pragma once

namespace level {
void RegisterLevelKinds();
}
