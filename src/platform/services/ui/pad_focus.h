// PadFocus: which control a gamepad has the focus on, among the buttons and
// sliders on screen, and how the d-pad moves it.
//
// The UI service hands it this frame's candidates (immediate-mode controls
// and shown interactable Button widgets, in drawing order) once per frame.
// The focus stays on its control while that is a candidate. When its control
// goes (a panel opened over it, or closed), it returns to the control it had
// before, if that is shown again (so closing the settings puts it back on
// the Settings button); otherwise it takes a button marked `padFocusFirst`,
// or else the first candidate in reading order (top to bottom, then left to
// right). A d-pad press moves it to the nearest candidate whose centre lies
// that way, those in line with it (overlapping it across the move) first,
// weighing sideways distance twice as much as distance ahead; with none that
// way it stays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/services/ui/gui.h"
#include "platform/services/ui/ui_types.h"

namespace eng {

struct FocusCandidate {
    ScreenRect rect;
    Gui::ControlId guiId;       // immediate-mode control, when widgetSerial is 0
    uint64_t widgetSerial = 0;  // the Button widget's object
    bool slider = false;
    bool first = false;  // takes the focus when a panel shows (Button::padFocusFirst)
    bool SameControl(const FocusCandidate& o) const {
        return widgetSerial == o.widgetSerial && (widgetSerial != 0 || guiId == o.guiId);
    }
};

enum class FocusMove : uint8_t { Up, Down, Left, Right };

class PadFocus {
public:
    void Update(const std::vector<FocusCandidate>& candidates, std::optional<FocusMove> move);
    void Clear() {
        has_ = false;
        historySize_ = 0;
    }
    bool has() const { return has_; }
    const FocusCandidate& current() const { return current_; }

    // Index of the candidate the move reaches from `from`, or nullopt.
    static std::optional<size_t> Nearest(const std::vector<FocusCandidate>& candidates, const ScreenRect& from,
                                         FocusMove move);

private:
    void Remember(const FocusCandidate& c);
    static constexpr size_t kHistory = 4;  // panels over panels, deep enough
    bool has_ = false;
    FocusCandidate current_;
    std::array<FocusCandidate, kHistory> history_{};
    size_t historySize_ = 0;
};

}  // namespace eng
