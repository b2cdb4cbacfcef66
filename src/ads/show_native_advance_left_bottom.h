// ShowNativeAdvanceLeftBottom: shows the native ad at the bottom left
// (312 x 290) while its object is active and the component enabled; hides
// the native ad when either goes. Every native ad shares one instance name,
// so hiding from any of these components removes whichever is shown.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"

namespace ads {

class ShowNativeAdvanceLeftBottom : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ads
