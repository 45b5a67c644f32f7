#pragma once
// The program-wide random generator: single-precision numbers uniform in
// [0, 1). It starts from the same state at every start of the program, so its
// draws repeat from run to run until something reseeds it from the clock.
#include <QtGlobal>

namespace ovalis {

class Random {
public:
    virtual ~Random() = default;
    // The next number in [0, 1) (Rnd).
    virtual float Rnd() = 0;
    // Reseeds from the time of day, given as seconds since midnight
    // (Randomize; Program passes its clock). The new state depends
    // on the clock alone: two reseeds at the same reading give the same sequence.
    virtual void Randomize(double secondsSinceMidnight) = 0;
};

// A 24-bit linear congruential generator (multiplier 0x43FD43FD, increment
// 0xC39EC3, start state 0x50000), so a number is exactly k / 2^24.
class LcgRandom : public Random {
public:
    static constexpr quint32 kStartState = 0x50000;

    explicit LcgRandom(quint32 state = kStartState) : m_state(state & 0xFFFFFF) {}
    float Rnd() override;
    void Randomize(double secondsSinceMidnight) override;

    quint32 state() const { return m_state; }
    void setState(quint32 state) { m_state = state & 0xFFFFFF; }

private:
    quint32 m_state;
};

// (high - low) x a random number + low, taken to the nearest whole number
// (halves to even); a 16-bit result (throws Error(Overflow) outside it).
qint16 Rnd2(Random& random, int low, int high);

} // namespace ovalis
