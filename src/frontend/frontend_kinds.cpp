#include "frontend/frontend_kinds.h"

#include "platform/engine/type_registry.h"

namespace frontend {

void RegisterFrontendKinds() {}

}  // namespace frontend
