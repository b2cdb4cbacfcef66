/*
 * Drives the loading screen from two sources: the game clock fills the bar, and the menu's
 * sceneToLoad supplies the text. OnEnable resets the start time and the remembered scene, so each
 * showing begins afresh, and Update recomputes both from there.
 */
#include "frontend/loading_screen.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/engine.h"

namespace frontend {

void LoadingScreen::Describe(eng::TypeBuilder<LoadingScreen>& t) {
    t.field("menu", &LoadingScreen::menu);
    t.field("levelName", &LoadingScreen::levelName);
    t.field("progressBar", &LoadingScreen::progressBar);
    t.field("seconds", &LoadingScreen::seconds);
}

std::string LevelTitle(const std::string& scene) {
    std::string title;
    for (size_t i = 0; i < scene.size(); ++i) {
        const auto c = static_cast<unsigned char>(scene[i]);
        // A space goes in only where a capital follows a lowercase letter, so a run such as "ABC"
        // stays whole. The casts to unsigned char keep the cctype calls defined for negative
        // chars.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(scene[i - 1]))) title += ' ';
        title += static_cast<char>(std::toupper(c));
    }
    return title;
}

void LoadingScreen::OnEnable() {
    shownAt_ = engine().time().time;
    shownScene_.clear();
    // Applied at once, so the bar does not keep its fill from the previous showing.
    Update();
}

void LoadingScreen::Update() {
    const double elapsed = engine().time().time - shownAt_;
    // With 8 seconds, 2 elapsed give 0.25. A zero or negative duration shows a full bar and avoids
    // the division.
    if (eng::Image* bar = progressBar.get())
        bar->SetFillAmount(seconds > 0 ? static_cast<float>(std::clamp(elapsed / seconds, 0.0, 1.0)) : 1.0f);
    const MenuManager* m = menu.get();
    eng::Text* text = levelName.get();
    if (!m || !text || m->sceneToLoad() == shownScene_) return;  // rebuilt only when the choice changes
    shownScene_ = m->sceneToLoad();
    text->text = "LOADING " + LevelTitle(shownScene_);
}

}  // namespace frontend
