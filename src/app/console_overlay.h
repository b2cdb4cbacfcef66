// ConsoleOverlay: the in-game console, opened and closed with the back-quote
// key. It runs lines through the same app::Console as scripts and tests, so a
// command behaves the same typed in the game as in a script, and it shows each
// JSON answer under its command.
//
// Lines typed during a frame run after that frame is drawn, never inside the
// Dear ImGui frame, because a command may step the engine or take a
// screenshot.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "app/console.h"

namespace app {

class ConsoleOverlay {
public:
    static constexpr size_t kMaxScrollback = 300;
    static constexpr size_t kMaxShownAnswer = 4000;  // bytes of one answer shown

    explicit ConsoleOverlay(Console& console) : console_(console) {}

    bool isOpen() const { return open_; }
    void SetOpen(bool open);
    void Toggle() { SetOpen(!open_); }

    // Dear ImGui calls; from RenderFrame::drawUi only. Nothing when closed.
    void Draw(float screenWidth, float screenHeight);
    // Runs the lines entered since the last call; their answers join the
    // scrollback.
    void RunQueued();
    // Runs one line now, as if typed (tests, and the runner's own commands).
    Json Submit(const std::string& line);

    struct Entry {
        std::string text;
        bool isCommand = false;
        bool ok = true;
    };
    const std::deque<Entry>& scrollback() const { return scrollback_; }

private:
    void Push(Entry e);

    Console& console_;
    bool open_ = false;
    bool focusInput_ = false;
    bool scrollToEnd_ = false;
    std::array<char, 512> input_{};
    std::vector<std::string> queued_;
    std::vector<std::string> history_;
    int historyPos_ = -1;
    std::deque<Entry> scrollback_;
};

}  // namespace app
