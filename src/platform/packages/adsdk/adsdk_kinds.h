// Registers the adsdk component kinds.
#pragma once

namespace adsdk {
void RegisterAdsdkKinds();
}
