/*
 * Checks rounding to whole numbers, the 16 and 32 bit range checks, and random draws from a
 * generator with a fixed start. The tests that use a TestProgram steer its draws through a clock
 * they set or a scripted list, so exact results can be expected. Rnd2 joins both subjects: it
 * scales a draw into a range and rounds halves to even.
 */
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

#include <set>

using namespace ovalis;

TEST(Numbers, NearestWholeNumberHalvesToEven) {
    const std::pair<double, double> cases[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(roundHalfEven(in), out) << in;
}

TEST(Numbers, SixteenAndThirtyTwoBitRanges) {
    // The range is checked after rounding: 32767.4 lies above the largest 16 bit value, yet it
    // rounds to 32767 and passes.
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_EQ(toInt16(-32768.5), -32768);  // the half goes to the even -32768
    EXPECT_THROW(toInt16(32767.5), Error); // ... and here to 32768
    EXPECT_THROW(toInt16(-32769), Error);
    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
    EXPECT_THROW(toInt32(2147483648.0), Error);
    EXPECT_THROW(toInt32(std::nan("")), Error);
    EXPECT_EQ(checkedInt16(-32768), -32768);
    EXPECT_THROW(checkedInt16(32768), Error);
    // Shifted in 64 bits, this is 2147483648, one above the largest 32 bit value.
    EXPECT_THROW(checkedInt32(qint64(1) << 31), Error);
    try {
        toInt16(1e6);
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Overflow);
    }
}

TEST(RandomGenerator, SameStartEveryRunAndUniformInUnitInterval) {
    LcgRandom a, b;
    std::set<float> seen;
    for (int i = 0; i < 10000; ++i) {
        const float x = a.Rnd();
        ASSERT_EQ(x, b.Rnd());
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        seen.insert(x);
    }
    EXPECT_GT(seen.size(), 9990u);
    // Each number is k / 2^24 exactly.
    LcgRandom c;
    const float x = c.Rnd();
    // The state must be read after the draw it belongs to; scaling by 2^24 is exact in a double.
    EXPECT_EQ(double(x) * 16777216.0, double(c.state()));
}

TEST(RandomGenerator, RandomizeReseedsFromTheClockAlone) {
    test::TestProgram t;
    Program& p = t.program();
    EXPECT_EQ(p.Rnd(), LcgRandom().Rnd()); // the program starts at the fixed state

    t.clock().setNow(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123)));
    p.Randomize();
    const float first = p.Rnd();
    // This extra draw moves the generator on, so the repeat below shows that its position has no
    // part in the new seed.
    p.Rnd();
    p.Randomize(); // the same clock reading repeats the same draw
    EXPECT_EQ(p.Rnd(), first);
    t.clock().advance(1);
    p.Randomize(); // a later reading gives another
    EXPECT_NE(p.Rnd(), first);
    EXPECT_EQ(t.random().randomizeCalls(), 3);
}

TEST(RandomGenerator, ScriptedValuesComeFirst) {
    test::TestProgram t;
    t.random().script({0.5f, 0.0f, 0.999f});
    EXPECT_EQ(t.program().Rnd(), 0.5f);
    EXPECT_EQ(t.program().Rnd(), 0.0f);
    EXPECT_EQ(t.program().Rnd(), 0.999f);
    EXPECT_EQ(t.program().Rnd(), LcgRandom().Rnd()); // then the generator from its start
}

TEST(Rnd2Test, DriftTargetsRoundHalvesToEven) {
    test::TestProgram t;
    Random& r = t.program().random();
    t.random().script({0.5f, 0.5f, 0.0f, 0.99999f, 0.25f});
    EXPECT_EQ(Rnd2(r, 0, 5), 2); // 2.5 -> 2
    EXPECT_EQ(Rnd2(r, 0, 7), 4); // 3.5 -> 4
    EXPECT_EQ(Rnd2(r, 10, 20), 10);
    // 10 + 0.99999 * 10 = 19.9999, which rounds to the upper bound itself.
    EXPECT_EQ(Rnd2(r, 10, 20), 20);
    // 200 + 0.25 * (100 - 200) = 175.
    EXPECT_EQ(Rnd2(r, 200, 100), 175); // low above high: between the two
}
