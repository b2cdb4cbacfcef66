// The gamepad's focus among the controls on screen: where it starts, where a
// d-pad press takes it, and where it goes back to when a panel over it goes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/services/ui/pad_focus.h"

namespace {

using eng::FocusCandidate;
using eng::FocusMove;
using eng::PadFocus;

FocusCandidate Widget(uint64_t serial, float x, float y, float w = 100, float h = 40, bool first = false) {
    FocusCandidate c;
    c.rect = {x, y, w, h};
    c.widgetSerial = serial;
    c.first = first;
    return c;
}

FocusCandidate Panel(uint32_t index, float x, float y) {
    FocusCandidate c;
    c.rect = {x, y, 100, 30};
    c.guiId = {99, index};
    return c;
}

// A pause panel: two icons at the top corners, four buttons in a column.
const std::vector<FocusCandidate> kPause = {Widget(1, 330, 150, 80, 80),  Widget(2, 870, 150, 80, 80),
                                            Widget(3, 480, 258, 320, 64), Widget(4, 480, 342, 320, 64),
                                            Widget(5, 480, 426, 320, 64), Widget(6, 480, 510, 320, 64)};

TEST(PadFocus, DpadMovesToTheNearestControlThatWayAndStopsAtTheEdge) {
    const struct {
        uint64_t from;
        FocusMove move;
        uint64_t to;
    } rows[] = {
        {3, FocusMove::Down, 4}, {4, FocusMove::Down, 5}, {6, FocusMove::Down, 6},  // the bottom: stays
        {4, FocusMove::Up, 3},   {3, FocusMove::Up, 1},   {1, FocusMove::Right, 2}, {2, FocusMove::Left, 1},
        {3, FocusMove::Left, 1}, {1, FocusMove::Left, 1}, {1, FocusMove::Down, 3},
    };
    for (const auto& r : rows) {
        const auto from = std::find_if(kPause.begin(), kPause.end(), [&](auto& c) { return c.widgetSerial == r.from; });
        const auto next = PadFocus::Nearest(kPause, from->rect, r.move);
        const uint64_t got = next ? kPause[*next].widgetSerial : r.from;
        EXPECT_EQ(got, r.to) << r.from << " move " << static_cast<int>(r.move);
    }
}

TEST(PadFocus, StartsOnTheMarkedButtonElseTheFirstInReadingOrder) {
    PadFocus f;
    f.Update(kPause, std::nullopt);
    ASSERT_TRUE(f.has());
    EXPECT_EQ(f.current().widgetSerial, 1u) << "top left first";
    std::vector<FocusCandidate> marked = kPause;
    marked[2].first = true;
    PadFocus g;
    g.Update(marked, std::nullopt);
    EXPECT_EQ(g.current().widgetSerial, 3u);
    g.Update(marked, FocusMove::Down);
    EXPECT_EQ(g.current().widgetSerial, 4u) << "the mark only places the start";
    PadFocus none;
    none.Update({}, std::nullopt);
    EXPECT_FALSE(none.has());
}

TEST(PadFocus, APanelOverTheFocusTakesItAndGivesItBackWhenItGoes) {
    std::vector<FocusCandidate> pause = kPause;
    pause[2].first = true;
    PadFocus f;
    f.Update(pause, std::nullopt);
    f.Update(pause, FocusMove::Down);
    ASSERT_EQ(f.current().widgetSerial, 4u);
    // The settings panel opens over the pause panel: only its controls show.
    const std::vector<FocusCandidate> settings = {Panel(0, 300, 100), Panel(1, 300, 140), Panel(2, 600, 600)};
    f.Update(settings, std::nullopt);
    EXPECT_EQ(f.current().widgetSerial, 0u);
    EXPECT_EQ(f.current().guiId.index, 0u);
    f.Update(settings, FocusMove::Down);
    EXPECT_EQ(f.current().guiId.index, 1u);
    // A frame with nothing on screen between the two panels.
    f.Update({}, std::nullopt);
    EXPECT_FALSE(f.has());
    f.Update(pause, std::nullopt);
    EXPECT_EQ(f.current().widgetSerial, 4u) << "back on the button that opened the panel";
    // The same control keeps the focus when it moves.
    pause[3].rect.y += 10;
    f.Update(pause, std::nullopt);
    EXPECT_EQ(f.current().rect.y, pause[3].rect.y);
}

}  // namespace
