#include "platform/services/ui/pad_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {
Vec2 Centre(const ScreenRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// Reading order: rows first; centres within a few pixels count as one row.
bool ReadsBefore(const ScreenRect& a, const ScreenRect& b) {
    const Vec2 ca = Centre(a), cb = Centre(b);
    if (std::fabs(ca.y - cb.y) > 4) return ca.y < cb.y;
    return ca.x < cb.x;
}
}  // namespace

std::optional<size_t> PadFocus::Nearest(const std::vector<FocusCandidate>& candidates, const ScreenRect& from,
                                        FocusMove move) {
    const Vec2 c = Centre(from);
    std::optional<size_t> best;
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Vec2 p = Centre(candidates[i].rect);
        const float dx = p.x - c.x, dy = p.y - c.y;
        float ahead = 0, side = 0;
        switch (move) {
            case FocusMove::Up: ahead = -dy, side = dx; break;
            case FocusMove::Down: ahead = dy, side = dx; break;
            case FocusMove::Left: ahead = -dx, side = dy; break;
            case FocusMove::Right: ahead = dx, side = dy; break;
        }
        if (ahead < 1) continue;  // behind, or level with the focus
        // A control in line with the focus (overlapping it across the move)
        // comes before any off to the side, however near.
        const ScreenRect& r = candidates[i].rect;
        const bool vertical = move == FocusMove::Up || move == FocusMove::Down;
        const bool inLine =
            vertical ? r.x < from.x + from.w && from.x < r.x + r.w : r.y < from.y + from.h && from.y < r.y + r.h;
        const float score = ahead + 2 * std::fabs(side) + (inLine ? 0.0f : 1e6f);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void PadFocus::Update(const std::vector<FocusCandidate>& candidates, std::optional<FocusMove> move) {
    auto find = [&](const FocusCandidate& c) -> const FocusCandidate* {
        for (const FocusCandidate& k : candidates)
            if (k.SameControl(c)) return &k;
        return nullptr;
    };
    if (has_) {
        if (const FocusCandidate* same = find(current_)) {
            current_ = *same;  // the control may have moved
            if (move)
                if (const auto next = Nearest(candidates, current_.rect, *move)) current_ = candidates[*next];
            return;
        }
    }
    if (candidates.empty()) {
        // Nothing to focus (between panels): keep where it was for later.
        if (has_) Remember(current_);
        has_ = false;
        return;
    }
    // Back to where it was before this panel, if that shows again.
    for (size_t i = historySize_; i-- > 0;)
        if (const FocusCandidate* back = find(history_[i])) {
            historySize_ = i;
            current_ = *back;
            has_ = true;
            return;
        }
    if (has_) Remember(current_);
    size_t pick = 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
        const FocusCandidate& c = candidates[i];
        const FocusCandidate& p = candidates[pick];
        if (c.first != p.first ? c.first : ReadsBefore(c.rect, p.rect)) pick = i;
    }
    current_ = candidates[pick];
    has_ = true;
}

void PadFocus::Remember(const FocusCandidate& c) {
    if (historySize_ == kHistory) {
        std::move(history_.begin() + 1, history_.end(), history_.begin());
        --historySize_;
    }
    history_[historySize_++] = c;
}

}  // namespace eng
