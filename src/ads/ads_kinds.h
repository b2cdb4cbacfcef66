// Registers the ads component kinds.
#pragma once

namespace ads {
void RegisterAdsKinds();
}
