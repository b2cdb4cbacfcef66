// The attack interface of the shooter package: a creature behaviour that
// knows when its attack lands (the beat on which its attack sound and the
// on-screen blood play) implements this, so the package's CreatureAttackDamage
// hurts the player once per attack and never after the creature is down. The
// package never needs to know the behaviour's kind.
#pragma once

#include <cstdint>

namespace shooter {

class CreatureAttacker {
public:
    virtual ~CreatureAttacker() = default;
    // Attacks landed since the creature started; rises by one on each beat.
    virtual int32_t attackBeats() const = 0;
    // Dying or dead: its attacks hurt nobody, whatever its animation shows.
    virtual bool isDown() const = 0;
};

}  // namespace shooter
