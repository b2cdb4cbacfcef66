// PictureCatalog: pictures by name for Image widgets, drawn from simple
// filled shapes rather than bitmaps, so the game can make its pictures in
// code (promotion art, reward icons) without shipping image files. The UI
// service owns one; an Image whose `picture` names an entry draws that
// entry's shapes, tinted by the image's colour, in place of its plain
// rectangle. A name with no entry keeps drawing the plain rectangle.
//
// Entries are never removed; adding a name again replaces its shapes in
// place, so draw items that point at an entry stay valid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace eng {

// One filled shape in unit coordinates of the image rectangle: (0, 0) its
// top-left corner, (1, 1) its bottom-right, y down like the screen.
struct PictureShape {
    enum class Kind : uint8_t {
        Rect,      // corners a and b
        Ellipse,   // inside the box with corners a and b
        Triangle,  // a, b, c
    };
    Kind kind = Kind::Rect;
    Vec2 a, b, c;
    Color color = Color::White();
};

struct Picture {
    std::vector<PictureShape> shapes;  // back to front

    Picture& Rect(Vec2 a, Vec2 b, Color color) { return Add({PictureShape::Kind::Rect, a, b, {}, color}); }
    Picture& Ellipse(Vec2 a, Vec2 b, Color color) { return Add({PictureShape::Kind::Ellipse, a, b, {}, color}); }
    Picture& Triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
        return Add({PictureShape::Kind::Triangle, a, b, c, color});
    }

private:
    Picture& Add(PictureShape s) {
        shapes.push_back(s);
        return *this;
    }
};

class PictureCatalog {
public:
    void Add(std::string_view name, Picture picture);
    const Picture* Find(std::string_view name) const;  // null when absent
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;  // sorted

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::unique_ptr<Picture>, StringHash, std::equal_to<>> pictures_;
};

}  // namespace eng
