// Private to the physics service: the kinematic solid bodies kept out of
// Bullet's broad phase (creatures and their hit volumes, moved by navigation
// and animation every step), on a hashed grid of the ground plane.
//
// Such bodies pair with nothing static or kinematic, so Bullet's pair search
// over them (thousands of overlapping leaves re-inserted every step) found
// nothing it kept. Each body is listed in the cell of its bounding sphere's
// centre, so a move costs a store and, when it crosses a cell edge, two list
// links; queries widen what they visit by the largest sphere listed.
// Allocates only when a body is added (slot table, bucket table growth).
#pragma once

#include <LinearMath/btVector3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace eng::physics {

class KinematicGrid {
public:
    static constexpr float kCell = 2.0f;
    // Spheres larger than `largest` (a cell by default) are kept on a list
    // every query walks; queries widen what they visit by the largest
    // sphere on the cells.
    static constexpr float kLargest = kCell;
    explicit KinematicGrid(float largest = kLargest) : largest_(largest) {}

    struct Entry {
        btVector3 centre{0, 0, 0};
        float radius = 0;
        int32_t cx = 0, cz = 0;
        uint32_t next = kNone, prev = kNone;
        bool listed = false;
        bool oversize = false;
    };

    void Insert(uint32_t slot, const btVector3& centre, float radius);
    void Move(uint32_t slot, const btVector3& centre);
    void Remove(uint32_t slot);
    bool Contains(uint32_t slot) const { return slot < entries_.size() && entries_[slot].listed; }
    const Entry& At(uint32_t slot) const { return entries_[slot]; }
    size_t Count() const { return count_; }

    // Calls visit(slot, entry) once for every listed body whose sphere may
    // come within `pad` (per axis, on the ground plane) of the segment a-b.
    template <class F>
    void ForSegment(const btVector3& a, const btVector3& b, float pad, F&& visit) const;
    // The same for every body whose sphere may meet the box lo-hi.
    template <class F>
    void ForBox(const btVector3& lo, const btVector3& hi, F&& visit) const;

private:
    static constexpr uint32_t kNone = 0xffffffffu;

    // Far-off or broken coordinates land on the outermost cells instead of
    // overflowing the cell index.
    static int32_t CellOf(float v) {
        const float c = std::floor(v / kCell);
        if (!(c > -1e9f)) return -1000000000;
        if (!(c < 1e9f)) return 1000000000;
        return static_cast<int32_t>(c);
    }
    uint32_t Bucket(int32_t cx, int32_t cz) const {
        const uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u;
        return h & (static_cast<uint32_t>(heads_.size()) - 1);
    }
    void Link(uint32_t slot);
    void Unlink(uint32_t slot);
    void Grow();
    template <class F>
    void VisitCell(int32_t cx, int32_t cz, F& visit) const;
    template <class F>
    void VisitOversize(F& visit) const;

    std::vector<Entry> entries_;   // by body slot
    std::vector<uint32_t> heads_;  // by bucket, a power of two in size
    std::vector<uint32_t> oversize_;
    size_t count_ = 0;
    float largest_;
    float maxRadius_ = 0;  // of the listed spheres on cells; never shrinks
    // The cells ever used, so long rays walk only the populated area.
    int32_t minCx_ = 0, maxCx_ = -1, minCz_ = 0, maxCz_ = -1;
};

template <class F>
void KinematicGrid::VisitCell(int32_t cx, int32_t cz, F& visit) const {
    for (uint32_t s = heads_[Bucket(cx, cz)]; s != kNone; s = entries_[s].next) {
        const Entry& e = entries_[s];
        if (e.cx == cx && e.cz == cz) visit(s, e);
    }
}

template <class F>
void KinematicGrid::VisitOversize(F& visit) const {
    for (uint32_t s : oversize_) visit(s, entries_[s]);
}

template <class F>
void KinematicGrid::ForSegment(const btVector3& a, const btVector3& b, float pad, F&& visit) const {
    if (count_ == 0) return;
    VisitOversize(visit);
    if (maxCx_ < minCx_) return;
    const float e = maxRadius_ + pad;
    const float ax = static_cast<float>(a.x()), az = static_cast<float>(a.z());
    const float dx = static_cast<float>(b.x()) - ax, dz = static_cast<float>(b.z()) - az;
    int32_t c0 = CellOf(std::fmin(ax, ax + dx) - e), c1 = CellOf(std::fmax(ax, ax + dx) + e);
    c0 = std::max(c0, minCx_);
    c1 = std::min(c1, maxCx_);
    for (int32_t cx = c0; cx <= c1; ++cx) {
        // The part of the segment whose x lies within e of this column.
        const float x0 = static_cast<float>(cx) * kCell - e, x1 = static_cast<float>(cx + 1) * kCell + e;
        float t0 = 0, t1 = 1;
        if (std::fabs(dx) > 1e-12f) {
            float u0 = (x0 - ax) / dx, u1 = (x1 - ax) / dx;
            if (u0 > u1) std::swap(u0, u1);
            t0 = std::fmax(t0, u0);
            t1 = std::fmin(t1, u1);
            if (t0 > t1) continue;
        } else if (ax < x0 || ax > x1) {
            continue;
        }
        const float za = az + dz * t0, zb = az + dz * t1;
        const int32_t r0 = std::max(CellOf(std::fmin(za, zb) - e), minCz_);
        const int32_t r1 = std::min(CellOf(std::fmax(za, zb) + e), maxCz_);
        for (int32_t cz = r0; cz <= r1; ++cz) VisitCell(cx, cz, visit);
    }
}

template <class F>
void KinematicGrid::ForBox(const btVector3& lo, const btVector3& hi, F&& visit) const {
    if (count_ == 0) return;
    VisitOversize(visit);
    const float e = maxRadius_;
    const int32_t c0 = std::max(CellOf(static_cast<float>(lo.x()) - e), minCx_);
    const int32_t c1 = std::min(CellOf(static_cast<float>(hi.x()) + e), maxCx_);
    const int32_t r0 = std::max(CellOf(static_cast<float>(lo.z()) - e), minCz_);
    const int32_t r1 = std::min(CellOf(static_cast<float>(hi.z()) + e), maxCz_);
    if (c1 < c0 || r1 < r0) return;
    // A box wider than the crowd is cheaper to answer from the list itself.
    if (static_cast<size_t>(c1 - c0 + 1) * static_cast<size_t>(r1 - r0 + 1) > count_) {
        for (uint32_t s = 0; s < entries_.size(); ++s)
            if (entries_[s].listed && !entries_[s].oversize) visit(s, entries_[s]);
        return;
    }
    for (int32_t cx = c0; cx <= c1; ++cx)
        for (int32_t cz = r0; cz <= r1; ++cz) VisitCell(cx, cz, visit);
}

}  // namespace eng::physics
