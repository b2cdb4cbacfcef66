// ScoreManager: the progress store. Holds the coin balance, shows it in a text
// widget and keeps it under "HightScore", written and flushed every frame.
// One per scene that shows or changes coins; reached through Instance().
// Where a scene has more than one, each takes up the changes the others
// stored before it changes or writes the balance, so they keep one balance.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type_registry.h"
#include "platform/services/ui/text.h"

namespace level {

class ScoreManager : public eng::Component {
public:
    int32_t score = 0;
    eng::Ref<eng::Text> scoreText;

    static void Describe(eng::TypeBuilder<ScoreManager>& t);

    // The current scene's store: the cached one while it lives, otherwise the
    // first ScoreManager of the scene (absent when there is none).
    static ScoreManager* Instance(eng::Engine& engine);

    void Start() override;
    void Update() override;

    void AddScore(int amount);
    void MinusScore(int amount);
    void UpdateScore();

private:
    // Adds what other stores changed in "HightScore" since this one last
    // read or wrote it.
    void TakeOthersChanges();

    int32_t stored_ = 0;  // "HightScore" as this store last read or wrote it
    static eng::Ref<ScoreManager> _Insatance;
    static uint64_t instanceEngine_;  // the engine `_Insatance` belongs to
};

// Adds without signed overflow: the balance saturates at the 32-bit limits.
int32_t SaturatingAdd(int32_t a, int64_t b);

}  // namespace level
