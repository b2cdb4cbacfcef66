/*
 * Turns its object on each frame, by the idle rate or by the horizontal drag.
 */
#include "cameras/rotate_car.h"

namespace cameras {

void rotateCar::Update() {
    const eng::Input& in = engine().input();
    if (in.GetButton(0)) engine().log().Info("Mouse down");
    const float drag = in.GetAxis("Mouse X");
    // A drag of 3 turns it by -6 degrees; holding still reads 0 and gives the idle spin.
    const float degrees = drag == 0 ? sensitivity : drag * -2.0f;
    transform().Rotate(eng::Vec3::Up(), degrees, eng::Space::Self);
}

}  // namespace cameras
