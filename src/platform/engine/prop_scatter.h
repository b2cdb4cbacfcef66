// PropScatter: places a level's props (trees, rocks, bushes, ...) when the
// scene loads, so a level file says "180 props of these kinds, this far
// apart, clear of these objects" instead of listing each one.
//
// Placement is repeatable: the same seed and fields give the same props on
// every machine. Candidate points are drawn uniformly over the area (or,
// with `groves`, mostly round a few grove centres, so woods stand in clumps
// with open ground between them) and rejected when closer than `spacing` to a placed prop, or closer than a
// keep-clear radius to an active object with that tag, or inside a path's
// band, or (with `keepDry`) in water; each accepted point
// takes a kind by weight, a yaw and a uniform scale, and sits on the first
// Terrain's surface. Props are template instances made children of the
// scatter's object, named after the template's root plus a running number
// ("Tree1", "Rock2", ...).
//
// When it runs: PropScatterService places every PropScatter of a scene in its
// OnSceneLoaded, after all the scene's objects exist (so keep-clear objects
// anywhere in the file count) and before the services installed after it
// (the navigation mesh build), so static props are in the mesh. The app
// installs it first. A PropScatter created later places only when its
// "Place" operation is called, and then is not in an already-built mesh.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/type_registry.h"

namespace eng {

class PropScatter : public Component {
public:
    struct Kind {
        TemplateRef prop;
        float weight = 1;  // relative; kinds of weight 0 are never chosen
        float minScale = 1;
        float maxScale = 1;
        // 0..0.5: each prop's Model tint is shaded up to this much lighter or
        // darker and warmer or cooler, so no two trees are quite the same green.
        float colorVariation = 0;
        static void Describe(RecordBuilder<Kind>& r) {
            r.field("template", &Kind::prop);
            r.field("weight", &Kind::weight);
            r.field("minScale", &Kind::minScale);
            r.field("maxScale", &Kind::maxScale);
            r.field("colorVariation", &Kind::colorVariation);
        }
    };
    struct KeepClear {
        std::string tag;
        float radius = 0;  // world units, measured in x and z
        static void Describe(RecordBuilder<KeepClear>& r) {
            r.field("tag", &KeepClear::tag);
            r.field("radius", &KeepClear::radius);
        }
    };

    // A path through the props: nothing is placed within width / 2 of the
    // line through its points (world x and z).
    struct ClearPath {
        std::vector<Vec2> points;
        float width = 4;
        static void Describe(RecordBuilder<ClearPath>& r) {
            r.field("points", &ClearPath::points);
            r.field("width", &ClearPath::width);
        }
    };

    int32_t seed = 1;
    int32_t count = 0;
    std::vector<Kind> kinds;
    float spacing = 0;  // least distance between two props (x and z)
    std::vector<KeepClear> keepClear;
    std::vector<ClearPath> paths;
    bool keepDry = false;          // nothing where the first Terrain's ground is under its water level
    Vec2 areaSize{0, 0};           // x and z, centred on the object; zero: the first Terrain's extent
    float edgeMargin = 0;          // kept free inside the area's edges
    int32_t attemptsPerProp = 50;  // candidate points drawn per wanted prop before giving up
    // Groves: this many centres are drawn over the area first; `groveShare`
    // of the props then stand within `groveRadius` of one (thicker towards
    // its middle, the biggest there), `groveSpacing` apart, and each grove
    // favours one kind. The rest are scattered evenly, `spacing` apart. 0
    // groves: all evenly.
    int32_t groves = 0;
    float groveRadius = 25;
    float groveShare = 0.75f;
    float groveSpacing = 0;  // 0: `spacing`
    int32_t placed = 0;      // run-time state: props placed

    static void Describe(TypeBuilder<PropScatter>& t);

    // Places the props once; later calls do nothing. Bad data (no kinds, a
    // missing template, no area) is logged as an error naming the object and
    // the field, and nothing is placed. Fewer props than `count` (the area is
    // too crowded) is a warning.
    void Place();
    bool hasPlaced() const { return done_; }

private:
    bool done_ = false;
};

// Places every PropScatter of a newly loaded scene; see the header comment.
class PropScatterService : public EngineService {
public:
    explicit PropScatterService(Engine& engine) : engine_(engine) {}
    void OnSceneLoaded() override;

private:
    Engine& engine_;
    std::vector<PropScatter*> scatters_;
};

// Adds the PropScatterService. Install it before any service whose
// OnSceneLoaded reads the placed props (navigation).
PropScatterService& InstallPropScatter(Engine& engine);

}  // namespace eng
