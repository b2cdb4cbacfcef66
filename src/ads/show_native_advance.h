// ShowNativeAdvance: shows the loading-screen native ad (400 x 220, middle
// centre) while its object is active and the component enabled; hides the
// native ad when either goes. Without an ads manager it does nothing.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace ads {

class ShowNativeAdvance : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ads
