// Sounds generated in code, so the game has its roars, shots and music without
// shipping recordings. Every generator is deterministic for its seed, mono,
// 16-bit at kSynthSampleRate, peak-normalised, with no clicks at either end.
#pragma once

#include <cstdint>

#include "platform/services/audio/audio_clip.h"

namespace eng {

inline constexpr int kSynthSampleRate = 22050;

// A sine with 5 ms fades. `amplitude` is the peak, 0..1.
AudioClip MakeTone(float frequencyHz, float seconds, float amplitude = 0.5f);
// White noise decaying by e every 1 / decayPerSecond seconds.
AudioClip MakeNoiseBurst(float seconds, float decayPerSecond, uint64_t seed = 1);
// A creature voice: a few detuned harmonics of `baseHz` gliding up then down,
// with a rough tremolo and breathy low-passed noise. Roars are long and
// high-ish (base ~70 Hz), growls short and low with more rasp.
AudioClip MakeRoar(float seconds = 1.6f, float baseHz = 70.0f, uint64_t seed = 7);
AudioClip MakeGrowl(float seconds = 0.9f, float baseHz = 52.0f, uint64_t seed = 11);
// A crack of noise with a very fast decay over a low thump and a short tail.
AudioClip MakeGunshot(float seconds = 0.6f, uint64_t seed = 3);
// A gun's report, shaped per gun: `crackSeconds` is how fast the crack dies,
// `thumpHz` the pitch of its low body, `tailSeconds` how long it rings out
// and `tailCutoffHz` how bright that tail is (a rifle is sharp and long, a
// shotgun dull and heavy, a pistol short).
AudioClip MakeWeaponShot(float seconds, float crackSeconds, float thumpHz, float tailSeconds, float tailCutoffHz,
                         uint64_t seed);
// A spent brass case bouncing on the ground: two or three bright tinkles.
AudioClip MakeShellDrop(uint64_t seed = 31);
// A blade cutting the air.
AudioClip MakeSwish(uint64_t seed = 33);
// One "lub-dub" of a heart, low and soft.
AudioClip MakeHeartbeat();
// A soft, dull thud.
AudioClip MakeFootstep(float seconds = 0.16f, uint64_t seed = 5);
// A footstep on leaves and earth: a thud with a short rustle; the seed
// varies it, so a few seeds give a set that does not repeat audibly.
AudioClip MakeLeafStep(float seconds = 0.22f, uint64_t seed = 21);
// A spoken line without words: `syllables` voiced syllables on a pitch of
// about `pitchHz` (a man's voice ~110 Hz), each with its own vowel colour,
// rising (`rise` > 0, a question or an order) or falling at the end.
AudioClip MakeVoiceLine(float seconds, float pitchHz, int syllables, float rise, uint64_t seed);
// A rising four-note chime for coins.
AudioClip MakeRewardChime();
// One second of an engine at idle that loops without a seam: firing pulses at
// `firingHz` (a whole number, so every cycle ends where the clip starts) over
// their first harmonics, with a little filtered rumble that repeats exactly
// too. Played looping with its pitch following the revs.
AudioClip MakeEngineLoop(int firingHz = 36, uint64_t seed = 13);
// An 8-second pad and bass progression that loops without a seam.
AudioClip MakeMusicLoop();
// Thunder: a sharp crack, then a low rumble that rolls in a few swells and
// dies away over `seconds`.
AudioClip MakeThunder(float seconds = 5.0f, uint64_t seed = 31);
// Steady rain with gusts of wind in it, `seconds` long, looping without a
// seam (its end is cross-faded into its start).
AudioClip MakeRainLoop(float seconds = 6.0f, uint64_t seed = 37);
// Ambient loops for the levels, seamless like the rain: surf on a shore with
// gulls now and then; dry desert wind in gusts with a thin whistle; jungle
// insects with bird calls.
AudioClip MakeSurfLoop(float seconds = 8.0f, uint64_t seed = 41);
AudioClip MakeDesertWindLoop(float seconds = 8.0f, uint64_t seed = 43);
AudioClip MakeJungleLoop(float seconds = 8.0f, uint64_t seed = 47);

}  // namespace eng
