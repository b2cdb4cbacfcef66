// The game's background music, generated in code: one short loop for the
// menu and one for the levels. Each is rendered once per run (the first call
// makes it; later engines share the same samples) and added to an engine's
// clip library under its name, before any scene data names it.
//
// Scene data names these clips on the AudioSource next to a MusicManager;
// keep the names in step with assets/scenes and assets/templates.
#pragma once

#include "platform/engine/engine.h"
#include "platform/services/audio/audio_clip.h"

namespace frontend {

inline constexpr const char* kMenuMusicClip = "menu_music";
inline constexpr const char* kLevelMusicClip = "level_music";

// A calm six-second waltz in C: arpeggiated chords over a soft pad and bass.
const eng::AudioClip& MenuMusicLoop();
// A driving four-second loop in D minor: a drone, a pulse and a short motif.
const eng::AudioClip& LevelMusicLoop();

// Render a fresh copy each call; the game uses the shared ones above (the
// start-up cost is measured in bench/menu_bench.cpp).
eng::AudioClip RenderMenuLoop();
eng::AudioClip RenderLevelLoop();

// Adds both loops to the engine's audio service; nothing without one.
void AddMusicClips(eng::Engine& engine);

}  // namespace frontend
