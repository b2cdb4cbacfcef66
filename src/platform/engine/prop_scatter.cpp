/*
 * Scatters template instances over a rectangle in x and z by drawing random candidate points and
 * rejecting those that break a rule. The service collects the scatter components once a scene has
 * loaded and runs the enabled ones in scene order. A run first checks its settings, then settles
 * the area, gathers the circles to keep clear, draws the grove centres and finally tests
 * candidates one by one. Accepted points are remembered, because later candidates must keep their
 * distance from them. The random draws share one sequence, so their order decides the layout.
 */
#include "platform/engine/prop_scatter.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/engine/model.h"
#include "platform/engine/terrain.h"

namespace eng {

namespace {

// A circle in x and z that candidates must stay out of, fixed at the tagged object's position when
// the run starts.
struct ClearDisc {
    float x, z, radius;
};

// Squared distance in the plane from (x, z) to a line through points.
float SegmentsDistance2(const std::vector<Vec2>& line, float x, float z) {
    // Starts beyond any real distance, so a line without a segment excludes nothing.
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a = line[i], b = line[i + 1];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float len2 = dx * dx + dz * dz;
        // Clamping t keeps the nearest point on the segment itself: for (0,0) to (10,0) and the
        // point (13,4), t falls from 1.3 to 1 and the squared distance is 9 + 16 = 25. A segment
        // whose ends coincide would divide by zero, so it is measured from its first point.
        const float t = len2 > 0 ? Clamp01(((x - a.x) * dx + (z - a.y) * dz) / len2) : 0;
        const float px = a.x + dx * t - x, pz = a.y + dz * t - z;
        best = std::min(best, px * px + pz * pz);
    }
    return best;
}

}  // namespace

void PropScatter::Describe(TypeBuilder<PropScatter>& t) {
    t.field("seed", &PropScatter::seed);
    t.field("count", &PropScatter::count);
    t.field("kinds", &PropScatter::kinds);
    t.field("spacing", &PropScatter::spacing);
    t.field("keepClear", &PropScatter::keepClear);
    t.field("paths", &PropScatter::paths);
    t.field("keepDry", &PropScatter::keepDry);
    t.field("areaSize", &PropScatter::areaSize);
    t.field("edgeMargin", &PropScatter::edgeMargin);
    t.field("attemptsPerProp", &PropScatter::attemptsPerProp);
    t.field("groves", &PropScatter::groves);
    t.field("groveRadius", &PropScatter::groveRadius);
    t.field("groveShare", &PropScatter::groveShare);
    t.field("groveSpacing", &PropScatter::groveSpacing);
    t.state("placed", &PropScatter::placed);
    t.op("Place", &PropScatter::Place);
}

void PropScatter::Place() {
    if (done_) return;
    // Set before the checks, so a run that fails or has a count of 0 is not tried again by a later
    // call.
    done_ = true;
    const std::string where = "PropScatter on '" + gameObject().name() + "'";
    auto fail = [&](const std::string& field, const std::string& why) {
        engine().log().Error(where + ": field '" + field + "': " + why + "; no props placed");
    };
    if (count <= 0) {
        if (count < 0) fail("count", "must not be negative");
        return;
    }
    if (kinds.empty()) return fail("kinds", "no kinds to place");
    if (spacing < 0) return fail("spacing", "must not be negative");
    if (attemptsPerProp < 1) return fail("attemptsPerProp", "must be at least 1");
    float totalWeight = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Kind& k = kinds[i];
        const std::string field = "kinds[" + std::to_string(i) + "]";
        if (k.weight < 0) return fail(field + ".weight", "must not be negative");
        if (k.minScale <= 0 || k.maxScale < k.minScale)
            return fail(field + ".minScale", "scales must be above 0 with minScale <= maxScale");
        // Written as a negated range test so that NaN, which fails every comparison, is rejected
        // too.
        if (!(k.colorVariation >= 0 && k.colorVariation <= 0.5f))
            return fail(field + ".colorVariation", "must be within 0..0.5");
        // A kind of weight 0 may lack a valid template, but its scales and colour variation have
        // already been checked.
        if (k.weight == 0) continue;
        std::string err;
        if (k.prop.empty()) return fail(field + ".template", "no template given");
        if (!engine().loader().ValidateTemplate(k.prop.name, err)) return fail(field + ".template", err);
        totalWeight += k.weight;
    }
    if (totalWeight <= 0) return fail("kinds", "every weight is 0");
    if (groves < 0) return fail("groves", "must not be negative");
    if (groves > 0 && !(groveRadius > 0)) return fail("groveRadius", "must be above 0");
    if (!(groveShare >= 0 && groveShare <= 1)) return fail("groveShare", "must be within 0..1");
    if (groveSpacing < 0) return fail("groveSpacing", "must not be negative");
    for (size_t i = 0; i < keepClear.size(); ++i)
        if (keepClear[i].radius < 0) return fail("keepClear[" + std::to_string(i) + "].radius", "must not be negative");
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].points.size() < 2)
            return fail("paths[" + std::to_string(i) + "].points", "needs two points or more");
        if (paths[i].width < 0) return fail("paths[" + std::to_string(i) + "].width", "must not be negative");
    }

    Terrain* terrain = engine().objects().FindFirst<Terrain>();
    // The water test and each prop's height read the surface later, so the heights have to exist
    // by then.
    if (terrain && terrain->heights().empty()) terrain->Rebuild();
    if (keepDry && !terrain) return fail("keepDry", "the scene has no Terrain");
    const Vec3 centre = transform().position();
    float minX, maxX, minZ, maxZ;
    // Both sides must be above 0 for the given area to count; otherwise the terrain's extent is
    // used. A centre x of 100 with a size of 40 gives 80 to 120, and a margin of 5 then leaves 85
    // to 115.
    if (areaSize.x > 0 && areaSize.y > 0) {
        minX = centre.x - areaSize.x * 0.5f;
        minZ = centre.z - areaSize.y * 0.5f;
        maxX = minX + areaSize.x;
        maxZ = minZ + areaSize.y;
    } else if (terrain) {
        const Vec3 o = terrain->origin();
        minX = o.x;
        minZ = o.z;
        maxX = o.x + terrain->size.x;
        maxZ = o.z + terrain->size.y;
    } else {
        return fail("areaSize", "no area given and the scene has no Terrain");
    }
    minX += edgeMargin;
    minZ += edgeMargin;
    maxX -= edgeMargin;
    maxZ -= edgeMargin;
    if (maxX <= minX || maxZ <= minZ) return fail("edgeMargin", "leaves no area to place in");

    std::vector<ClearDisc> clear;
    std::vector<GameObject*> tagged;
    for (const KeepClear& k : keepClear) {
        // Positions are copied before the first prop is placed, so props of this run that carry
        // the tag add no circles.
        engine().objects().FindAllWithTag(k.tag, tagged);
        for (GameObject* o : tagged) {
            const Vec3 p = o->transform().position();
            clear.push_back({p.x, p.z, k.radius});
        }
    }

    // Going through 32 bits first keeps a negative seed from being sign-extended: -1 becomes
    // 4294967295. Adding, removing or moving a draw from this stream changes the layout of
    // existing seeds.
    Random rng(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
    // Colours come from a stream of their own, so shading the props leaves
    // where they stand as it was.
    Random shades(static_cast<uint64_t>(static_cast<uint32_t>(seed)) ^ 0x9E3779B97F4A7C15ull);
    // Picks a kind in proportion to its weight. With weights 1, 0 and 3, a draw of 0.5 gives pick
    // = 2; the first kind takes off 1, the second is skipped, and 1 < 3 chooses the third. If
    // rounding leaves pick too large for every kind, the last one with a weight is used.
    auto pickKind = [&]() -> size_t {
        float pick = rng.Value() * totalWeight;
        size_t chosen = 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i].weight <= 0) continue;
            chosen = i;
            if (pick < kinds[i].weight) break;
            pick -= kinds[i].weight;
        }
        return chosen;
    };
    // Grove centres, each with the kind it favours. A seed without groves
    // draws nothing here, so its layout is what it always was.
    struct Grove {
        float x, z;
        size_t kind;
    };
    std::vector<Grove> groveList;
    for (int32_t g = 0; g < groves; ++g) {
        const float x = rng.Range(minX, maxX), z = rng.Range(minZ, maxZ);
        groveList.push_back({x, z, pickKind()});
    }
    // A grove's own kind stands for two props in three; the rest are mixed in.
    constexpr float kFavouredShare = 0.67f;
    const float groveGap = groveSpacing > 0 ? groveSpacing : spacing;

    struct Spot {
        float x, z, gap;
    };
    std::vector<Spot> spots;
    spots.reserve(static_cast<size_t>(count));
    // Widened before multiplying, since the product can exceed 32 bits. Rejected points use up
    // attempts, which ends the loop in a crowded area.
    const int64_t attempts = static_cast<int64_t>(count) * attemptsPerProp;
    for (int64_t a = 0; a < attempts && static_cast<int32_t>(spots.size()) < count; ++a) {
        float x, z, gap = spacing, nearCentre = 0;
        const Grove* grove = nullptr;
        if (!groveList.empty() && rng.Value() < groveShare) {
            grove = &groveList[static_cast<size_t>(rng.Range(0, static_cast<int>(groveList.size())))];
            // Denser towards the middle than an even spread over the disc.
            const float r = groveRadius * std::pow(rng.Value(), 0.75f);
            const float angle = rng.Range(0.0f, 6.2831853f);
            x = grove->x + r * std::cos(angle);
            z = grove->z + r * std::sin(angle);
            gap = groveGap;
            nearCentre = 1 - r / groveRadius;
            // A grove near the border is cut off there, and the dropped point still costs an
            // attempt.
            if (x < minX || x > maxX || z < minZ || z > maxZ) continue;
        } else {
            x = rng.Range(minX, maxX);
            z = rng.Range(minZ, maxZ);
        }
        bool free = true;
        for (const ClearDisc& d : clear)
            if ((x - d.x) * (x - d.x) + (z - d.z) * (z - d.z) < d.radius * d.radius) {
                free = false;
                break;
            }
        // Compares squares: a quarter of width squared is half the width squared, so a width of 4
        // blocks points closer than 2.
        for (size_t i = 0; free && i < paths.size(); ++i)
            if (SegmentsDistance2(paths[i].points, x, z) < paths[i].width * paths[i].width * 0.25f) free = false;
        if (free && keepDry && terrain->HeightAt(x, z) < terrain->transform().position().y + terrain->waterLevel)
            free = false;
        for (size_t i = 0; free && i < spots.size(); ++i) {
            // Two props keep the smaller of their gaps: a grove's edge may
            // touch a lone tree's clearing.
            const float g = std::min(gap, spots[i].gap);
            if ((x - spots[i].x) * (x - spots[i].x) + (z - spots[i].z) * (z - spots[i].z) < g * g) free = false;
        }
        if (!free) continue;
        spots.push_back({x, z, gap});

        // Drawn even when the grove's kind replaces it. The mixed-in share can also land on the
        // favoured kind: with two equal weights it gets about 0.67 + 0.33 / 2 = 0.835 of the
        // grove's props.
        size_t kindIndex = pickKind();
        if (grove && rng.Value() < kFavouredShare) kindIndex = grove->kind;
        const Kind* kind = &kinds[kindIndex];
        const float yaw = rng.Range(0.0f, 360.0f);
        // The oldest, biggest trees stand in the middle of a grove.
        const float u = std::min(1.0f, rng.Value() * (1 - 0.5f * nearCentre) + 0.5f * nearCentre);
        const float s = kind->minScale + (kind->maxScale - kind->minScale) * u;
        const float y = terrain ? terrain->HeightAt(x, z) : centre.y;
        std::string err;
        GameObject* prop = engine().loader().Instantiate(kind->prop, {x, y, z}, Quat::Euler(0, yaw, 0), &err);
        if (!prop) return fail("kinds", err);
        Transform& t = prop->transform();
        t.SetLocalScale(t.localScale() * s);
        t.SetParent(&transform(), true);
        // The number counts accepted points across all kinds, starting at 1.
        prop->SetName(prop->name() + std::to_string(spots.size()));
        if (kind->colorVariation > 0) {
            const float v = kind->colorVariation;
            // With a variation of 0.2, draws of 0.1 and 0.1 give shade 1.1 and warm 0.05, so red
            // is multiplied by 1.155, green by 1.1 and blue by 1.045.
            const float shade = 1 + shades.Range(-v, v), warm = shades.Range(-v, v) * 0.5f;
            for (Model* m : prop->GetComponentsInChildren<Model>()) {
                m->tint.r *= shade * (1 + warm);
                m->tint.g *= shade;
                m->tint.b *= shade * (1 - warm);
            }
        }
        ++placed;
    }
    if (placed < count)
        engine().log().Warning(where + ": placed " + std::to_string(placed) + " of " + std::to_string(count) +
                               " props; the area is too crowded for the spacing and keep-clear radii");
}

void PropScatterService::OnSceneLoaded() {
    // Copied first: placing adds objects, which the kind index may not see
    // change while it is walked.
    scatters_.clear();
    if (const TypeInfo* kind = KindInfo<PropScatter>::info)
        engine_.objects().ForEachComponent(*kind,
                                           [&](Component* c) { scatters_.push_back(static_cast<PropScatter*>(c)); });
    // Spacing holds only within one scatter, since each run keeps its own list of spots. A
    // disabled scatter is skipped without being marked as done, so it can still be placed later.
    for (PropScatter* s : scatters_)
        if (s->enabled()) s->Place();
}

PropScatterService& InstallPropScatter(Engine& engine) {
    return engine.AddService(std::make_unique<PropScatterService>(engine));
}

}  // namespace eng
