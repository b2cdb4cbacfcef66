#include "ads/ads_kinds.h"

#include "platform/engine/type_registry.h"

namespace ads {

void RegisterAdsKinds() {}

}  // namespace ads
