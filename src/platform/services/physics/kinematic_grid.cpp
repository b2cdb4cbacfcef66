/*
 * Keeps bodies in doubly linked chains, one per hash bucket, with the links stored in the entries
 * themselves. Insert chains an entry by its cell or puts it on the oversize list, and Move relinks
 * only when the cell changes. Grow rebuilds the chains once there are fewer than two buckets per
 * body.
 */
#include "platform/services/physics/kinematic_grid.h"

namespace eng::physics {

void KinematicGrid::Insert(uint32_t slot, const btVector3& centre, float radius) {
    if (slot >= entries_.size()) entries_.resize(static_cast<size_t>(slot) + 1);
    if (entries_[slot].listed) Remove(slot);
    ++count_;
    // The slot is counted but not yet listed, so Grow makes room for it without linking it; Link
    // below does that once.
    if (heads_.size() < 2 * count_) Grow();
    Entry& e = entries_[slot];
    e.centre = centre;
    e.radius = radius;
    e.listed = true;
    // The negated test also sends a NaN radius to the oversize list, away from maxRadius_.
    e.oversize = !(radius <= largest_);
    if (e.oversize) {
        oversize_.push_back(slot);
        return;
    }
    maxRadius_ = std::max(maxRadius_, radius);
    e.cx = CellOf(static_cast<float>(centre.x()));
    e.cz = CellOf(static_cast<float>(centre.z()));
    Link(slot);
}

void KinematicGrid::Move(uint32_t slot, const btVector3& centre) {
    Entry& e = entries_[slot];
    e.centre = centre;
    if (e.oversize) return;
    const int32_t cx = CellOf(static_cast<float>(centre.x())), cz = CellOf(static_cast<float>(centre.z()));
    if (cx == e.cx && cz == e.cz) return;
    // Unlink finds the chain's head from the old cell, so it must run before cx and cz change.
    Unlink(slot);
    e.cx = cx;
    e.cz = cz;
    Link(slot);
}

void KinematicGrid::Remove(uint32_t slot) {
    if (!Contains(slot)) return;
    Entry& e = entries_[slot];
    if (e.oversize) std::erase(oversize_, slot);
    else Unlink(slot);
    e = Entry{};
    --count_;
}

void KinematicGrid::Link(uint32_t slot) {
    Entry& e = entries_[slot];
    const uint32_t b = Bucket(e.cx, e.cz);
    e.prev = kNone;
    e.next = heads_[b];
    if (e.next != kNone) entries_[e.next].prev = slot;
    heads_[b] = slot;
    if (maxCx_ < minCx_) {
        minCx_ = maxCx_ = e.cx;
        minCz_ = maxCz_ = e.cz;
    } else {
        minCx_ = std::min(minCx_, e.cx);
        maxCx_ = std::max(maxCx_, e.cx);
        minCz_ = std::min(minCz_, e.cz);
        maxCz_ = std::max(maxCz_, e.cz);
    }
}

void KinematicGrid::Unlink(uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.prev != kNone) entries_[e.prev].next = e.next;
    else heads_[Bucket(e.cx, e.cz)] = e.next;
    if (e.next != kNone) entries_[e.next].prev = e.prev;
    e.next = e.prev = kNone;
}

void KinematicGrid::Grow() {
    // Bucket masks with the size minus one, so sizes stay powers of two: body 513 needs 1026 and
    // takes 1024 to 2048.
    size_t size = std::max<size_t>(heads_.size() * 2, 1024);
    while (size < 2 * count_) size *= 2;
    heads_.assign(size, kNone);
    for (uint32_t s = 0; s < entries_.size(); ++s) {
        Entry& e = entries_[s];
        if (!e.listed || e.oversize) continue;
        e.next = e.prev = kNone;
        Link(s);
    }
}

}  // namespace eng::physics
