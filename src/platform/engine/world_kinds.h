// The kinds of the world a scene is built from, registered in one place so
// every program that loads scenes knows the same names.
#pragma once

namespace eng {

// Registers Terrain, Water, Model, Camera, SnapToGround, PropScatter
// (prop_scatter.h) and Weather (weather.h).
void RegisterWorldKinds();

}  // namespace eng
