/*
 * Does nothing when called, as there is no kind to add.
 */
#include "platform/packages/adsdk/adsdk_kinds.h"

#include "platform/engine/type_registry.h"

namespace adsdk {

void RegisterAdsdkKinds() {}

}  // namespace adsdk
