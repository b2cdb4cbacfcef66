// Registers the adsdk component kinds. The advertising services have no
// components of their own: the game reaches them through AdsService
// (ads_service.h), which the app installs.
#pragma once

namespace adsdk {
void RegisterAdsdkKinds();
}
