#include "ui_fixture.h"

#include "platform/services/ui/picture_catalog.h"

using namespace uitest;

namespace {

eng::Picture OneRect(eng::Color c) {
    eng::Picture p;
    p.Rect({0, 0}, {1, 1}, c);
    return p;
}

TEST_F(UiTest, ImagesNamingACatalogPictureCarryItsShapesIntoTheDrawList) {
    ui->pictures().Add("badge", OneRect(eng::Color::Red()));
    Build(R"([{"name": "Canvas", "components": [{"kind": "Canvas"}], "children": [
        {"name": "Known", "components": [{"kind": "Image", "fields": {"picture": "badge"}}]},
        {"name": "Unknown", "components": [{"kind": "Image", "fields": {"picture": "nothing-here"}}]},
        {"name": "Plain", "components": [{"kind": "Image"}]}]}])");
    Frame();
    const auto& items = ui->drawList();
    ASSERT_EQ(items.size(), 3u);
    const eng::Picture* badge = ui->pictures().Find("badge");
    EXPECT_EQ(items[0].pictureShapes, badge);
    EXPECT_EQ(items[1].pictureShapes, nullptr);
    EXPECT_EQ(items[1].picture, "nothing-here");  // still named, drawn plain
    EXPECT_EQ(items[2].pictureShapes, nullptr);

    // Replacing a picture keeps the entry where it is and takes effect at once.
    ui->pictures().Add("badge", OneRect(eng::Color::Blue()));
    EXPECT_EQ(ui->pictures().Find("badge"), badge);
    EXPECT_EQ(badge->shapes.front().color, eng::Color::Blue());

    // A picture set at run time is picked up on the next pass.
    engine->objects().FindByPath("Canvas/Plain")->GetComponent<eng::Image>()->SetPicture("badge");
    Frame();
    EXPECT_EQ(ui->drawList()[2].pictureShapes, badge);
    EXPECT_EQ(ui->pictures().Names(), std::vector<std::string>{"badge"});
}

}  // namespace
