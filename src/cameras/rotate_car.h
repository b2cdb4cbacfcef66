// rotateCar: the armoury's turntable. Spins its object about its local up
// axis by `sensitivity` degrees every frame while nobody drags, and by the
// touch drag ("Mouse X") times -2 degrees while someone does. Both rates are
// per frame, so the idle spin is faster at higher frame rates.
#pragma once

#include "platform/engine/engine.h"

namespace cameras {

class rotateCar : public eng::Component {
public:
    float sensitivity = 0;  // degrees per frame while untouched

    static void Describe(eng::TypeBuilder<rotateCar>& t) { t.field("sensitivity", &rotateCar::sensitivity); }
    void Update() override;
};

}  // namespace cameras
