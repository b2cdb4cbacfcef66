// Registers the frontend component kinds.
#pragma once

namespace frontend {
void RegisterFrontendKinds();
}
