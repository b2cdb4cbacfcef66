#include "frontend/music_loops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/services/audio/audio_service.h"
#include "platform/services/audio/clip_synth.h"

namespace frontend {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = eng::kSynthSampleRate;

// Semitones from A4 (440 Hz).
double NoteHz(int semitones) { return 440.0 * std::pow(2.0, semitones / 12.0); }

// A loop being rendered. Every sound is written modulo the loop's length, so
// tails that run past the end come back in at the start and the loop has no
// seam.
class LoopBuffer {
public:
    explicit LoopBuffer(double seconds) : samples_(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f) {}

    // A soft electric-piano voice: three harmonics, a short attack, an
    // exponential decay with time constant `decay`, and a 30 ms release at
    // the end of `length`.
    void Note(double start, double length, double hz, float amp, double attack = 0.01, double decay = 0.6) {
        static constexpr float kHarmonics[] = {1.0f, 0.3f, 0.1f};
        const size_t first = static_cast<size_t>(std::lround(start * kRate));
        const size_t count = static_cast<size_t>(std::lround(length * kRate));
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double env = std::min(1.0, t / attack) * std::exp(-t / decay);
            env *= std::min(1.0, (length - t) / 0.03);
            double s = 0;
            for (size_t h = 0; h < std::size(kHarmonics); ++h)
                s += kHarmonics[h] * std::sin(kTwoPi * hz * static_cast<double>(h + 1) * t);
            At(first + i) += static_cast<float>(amp * env * s);
        }
    }

    // A held tone over the whole loop. The frequency is rounded to whole
    // cycles per loop so it joins itself; a slow swell keeps it alive.
    void Drone(double hz, float amp, double swellHz) {
        const double seconds = static_cast<double>(samples_.size()) / kRate;
        const double cycles = std::max(1.0, std::round(hz * seconds));
        const double swells = std::max(1.0, std::round(swellHz * seconds));
        for (size_t i = 0; i < samples_.size(); ++i) {
            const double phase = static_cast<double>(i) / static_cast<double>(samples_.size());
            const double swell = 0.75 + 0.25 * std::sin(kTwoPi * swells * phase);
            samples_[i] += static_cast<float>(
                amp * swell * (std::sin(kTwoPi * cycles * phase) + 0.25 * std::sin(kTwoPi * 2 * cycles * phase)));
        }
    }

    // A soft drum: a sine falling from 110 to 45 Hz under a fast decay.
    void Thump(double start, float amp) {
        const size_t first = static_cast<size_t>(std::lround(start * kRate));
        const size_t count = static_cast<size_t>(0.22 * kRate);
        double phase = 0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += kTwoPi * (45.0 + 65.0 * std::exp(-t / 0.04)) / kRate;
            const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.07);
            At(first + i) += static_cast<float>(amp * env * std::sin(phase));
        }
    }

    // Peak-normalised 16-bit clip.
    eng::AudioClip Finish(const char* name, float peak) const {
        float maxAbs = 0;
        for (float s : samples_) maxAbs = std::max(maxAbs, std::fabs(s));
        const float scale = maxAbs > 0 ? peak / maxAbs : 0;
        eng::AudioClip clip;
        clip.name = name;
        clip.sampleRate = kRate;
        clip.samples.resize(samples_.size());
        for (size_t i = 0; i < samples_.size(); ++i)
            clip.samples[i] =
                static_cast<int16_t>(std::lround(std::clamp(samples_[i] * scale, -1.0f, 1.0f) * 32767.0f));
        return clip;
    }

private:
    float& At(size_t i) { return samples_[i % samples_.size()]; }
    std::vector<float> samples_;
};

}  // namespace

eng::AudioClip RenderMenuLoop() {
    // C, Am, F, G; one bar of three beats each at 120 bpm.
    constexpr double kBeat = 0.5, kBar = 3 * kBeat;
    // Chord tones in semitones from A4: root, third, fifth.
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    LoopBuffer loop(4 * kBar);
    for (int bar = 0; bar < 4; ++bar) {
        const double at = bar * kBar;
        const int* c = chords[bar];
        loop.Note(at, kBar + 0.4, NoteHz(c[0] - 24), 0.45f, 0.01, 0.9);                              // bass
        for (int k = 0; k < 3; ++k) loop.Note(at, kBar + 0.3, NoteHz(c[k] - 12), 0.12f, 0.25, 2.0);  // pad
        // Eighth-note arpeggio up and back: root, third, fifth, octave, fifth, third.
        const int arp[6] = {c[0], c[1], c[2], c[0] + 12, c[2], c[1]};
        for (int n = 0; n < 6; ++n) loop.Note(at + n * kBeat / 2, 0.9, NoteHz(arp[n]), 0.22f, 0.005, 0.35);
    }
    return loop.Finish(kMenuMusicClip, 0.45f);
}

eng::AudioClip RenderLevelLoop() {
    // Two bars of four beats at 120 bpm.
    constexpr double kBeat = 0.5;
    LoopBuffer loop(8 * kBeat);
    loop.Drone(NoteHz(-31), 0.18f, 0.5);   // D2, swelling twice over the loop
    loop.Drone(NoteHz(-24), 0.08f, 0.25);  // A2
    for (int beat = 0; beat < 8; ++beat) {
        loop.Thump(beat * kBeat, beat % 4 == 0 ? 0.9f : 0.55f);
        // Muted eighth-note pulse on D3, accented on the beat.
        loop.Note(beat * kBeat, 0.2, NoteHz(-19), 0.16f, 0.004, 0.08);
        loop.Note(beat * kBeat + kBeat / 2, 0.2, NoteHz(-19), 0.09f, 0.004, 0.08);
    }
    // A short motif over the second bar, D, F, E, C, landing on D as the
    // loop comes round (its tail wraps into the first bar).
    const int motif[5] = {-7, -4, -5, -9, -7};
    const double hold[5] = {0.45, 0.45, 0.45, 0.45, 1.6};
    for (int n = 0; n < 5; ++n) loop.Note((4 + n) * kBeat, hold[n], NoteHz(motif[n]), 0.2f, 0.02, 0.5);
    return loop.Finish(kLevelMusicClip, 0.45f);
}

const eng::AudioClip& MenuMusicLoop() {
    static const eng::AudioClip clip = RenderMenuLoop();
    return clip;
}

const eng::AudioClip& LevelMusicLoop() {
    static const eng::AudioClip clip = RenderLevelLoop();
    return clip;
}

void AddMusicClips(eng::Engine& engine) {
    eng::AudioService* audio = engine.service<eng::AudioService>();
    if (!audio) return;
    audio->clips().Add(kMenuMusicClip, MenuMusicLoop());
    audio->clips().Add(kLevelMusicClip, LevelMusicLoop());
}

}  // namespace frontend
