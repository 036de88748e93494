// How the answers of a divided question's parts settle it: a part refuted
// alone leaves its unit open while other parts of it are, a unit's own
// assumptions failing settles the unit at once, a completion of a later
// unit waits for the units before it, and parts of moot units are no
// longer handed out.  The searches themselves are left out: each answer is
// fed by hand, as the workers would report it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "solver/division.h"

namespace {

const Completion F = Completion::Found, R = Completion::Refuted, N = Completion::None, S = Completion::Stopped;
const UnitAnswer Open = UnitAnswer::Open, Refuted = UnitAnswer::Refuted, Found = UnitAnswer::Found;

// A worker's answer to a part of a unit; the completion it reports is the
// unit's number, so that the one kept tells which unit it came from.
struct Answer {
    size_t worker;
    size_t unit;
    Completion r;
    size_t refutedAt;
};

struct Case {
    const char* name;
    std::vector<size_t> own;        // per unit: its own assumptions
    size_t given;                   // parts of unit 0 given away before the answers, one to each waiting worker
    std::vector<Answer> answers;    // in order
    Completion answer;              // the question's, or Stopped while open
    std::vector<UnitAnswer> units;  // how each came out
    size_t refutedAt;               // after Refuted of one unit
};

// Worker w takes a part of unit 0 that worker 0, holding unit 0, gives away.
void giveAway(Division& d, size_t w, size_t own) {
    Part part;
    std::thread waiter([&] { EXPECT_TRUE(d.take(w, part)); });
    while (!d.wantsPart()) std::this_thread::yield();
    ASSERT_TRUE(d.claim(0, 0, own));
    Part given;
    given.assumptions.resize(own + 1);
    d.give(given);
    waiter.join();
    EXPECT_EQ(part.assumptions.size(), own + 1);
    EXPECT_FALSE(d.wantsPart());
}

TEST(Division, AnswersOfThePartsSettleTheQuestion) {
    const std::vector<Case> cases = {
        {"the lead alone refutes its one unit", {2}, 0, {{0, 0, R, 1}}, R, {Refuted}, 1},
        {"both parts refuted within their parts", {2}, 1, {{0, 0, R, 2}, {1, 0, R, 3}}, R, {Refuted}, 1},
        {"one part of two refuted: still open", {2}, 1, {{1, 0, R, 2}}, S, {Open}, 0},
        {"a part shows the unit's own assumptions fail", {3}, 1, {{1, 0, R, 1}}, R, {Refuted}, 1},
        {"a part found settles it, whatever the others", {1}, 1, {{1, 0, F, 0}, {0, 0, R, 1}}, F, {Found}, 0},
        {"with no assumptions, every part refuted is no completion at all", {0}, 1,
         {{1, 0, R, 0}, {0, 0, R, 2}}, N, {Refuted}, 0},
        {"a stopped part settles nothing", {1}, 1, {{1, 0, S, 0}, {0, 0, R, 1}}, S, {Open}, 0},
        {"a later unit's completion waits for the units before it", {1, 1, 1}, 0,
         {{1, 1, F, 0}, {2, 2, R, 0}}, S, {Open, Found, Refuted}, 0},
        {"and answers once they are refuted", {1, 1, 1}, 0, {{1, 1, F, 0}, {0, 0, R, 0}}, F,
         {Refuted, Found, Open}, 0},
        {"an earlier unit's completion wins over a later one's", {1, 1, 1}, 0,
         {{2, 2, F, 0}, {1, 1, F, 0}, {0, 0, R, 0}}, F, {Refuted, Found, Found}, 0},
        {"the first unit found settles it at once", {1, 1, 1}, 0, {{0, 0, F, 0}}, F, {Found, Open, Open}, 0},
        {"every unit refuted", {1, 2, 1}, 0, {{1, 1, R, 1}, {2, 2, R, 0}, {0, 0, R, 0}}, R,
         {Refuted, Refuted, Refuted}, 0},
    };
    for (const Case& c : cases) {
        Division d;
        std::atomic<bool> stop{false};
        d.begin(c.own, 3, &stop);
        for (size_t u = 1; u < c.own.size(); ++u) d.queue(u, std::vector<Assumption>(c.own[u]));
        for (size_t w = 1; w <= c.given; ++w) giveAway(d, w, c.own[0]);
        for (const Answer& a : c.answers) {
            const std::vector<uint32_t> completion(1, uint32_t(a.unit));
            d.settle(a.worker, a.unit, a.r, a.refutedAt, &completion);
        }
        EXPECT_EQ(int(d.answer()), int(c.answer)) << c.name;
        EXPECT_EQ(stop.load(), c.answer != S) << c.name;
        for (size_t u = 0; u < c.units.size(); ++u) EXPECT_EQ(int(d.units()[u]), int(c.units[u])) << c.name << ", unit " << u;
        if (c.answer == F) {
            size_t first = 0;
            while (c.units[first] != Found) ++first;
            ASSERT_EQ(d.completion().size(), 1u) << c.name;
            EXPECT_EQ(d.completion()[0], first) << c.name << ": the completion kept is not the earliest unit's";
        }
        if (c.answer == R && c.own.size() == 1) {
            EXPECT_EQ(d.refutedAt(), c.refutedAt) << c.name;
        }
    }
}

// A search that races units whole beside the parts goes from the earliest
// open unit to the next: a unit it refutes is settled at once, one its
// parts settled is skipped, and its completion of a later unit waits for the
// units before it like any other.
TEST(Division, AUnitRacedWholeSettlesItAndTheRaceGoesOn) {
    Division d;
    std::atomic<bool> stop{false};
    d.begin({1, 1, 1, 1}, 3, &stop);
    for (size_t u = 1; u < 4; ++u) d.queue(u, std::vector<Assumption>(1));
    EXPECT_EQ(d.firstOpen(), 0u);
    d.settleWhole(2, 0, R, 0, nullptr);
    EXPECT_EQ(int(d.units()[0]), int(Refuted));
    EXPECT_TRUE(d.moot(0)) << "the lead goes on with a unit already refuted";
    Part part;
    ASSERT_TRUE(d.take(1, part));
    ASSERT_EQ(part.unit, 1u);
    d.settle(1, 1, R, 1, nullptr);
    EXPECT_EQ(d.firstOpen(), 2u) << "the race takes a unit its parts settled";
    const std::vector<uint32_t> three(1, 3);
    d.settleWhole(2, 3, F, 0, &three);
    EXPECT_EQ(int(d.answer()), int(S)) << "a later unit's completion answered before unit 2";
    EXPECT_EQ(d.firstOpen(), 2u);
    d.settleWhole(2, 2, R, 0, nullptr);
    ASSERT_EQ(int(d.answer()), int(F));
    EXPECT_EQ(d.completion(), three);
    EXPECT_EQ(d.firstOpen(), 4u) << "a unit offered to race once the question is settled";
}

// Parts are cut from the earliest unit and then the largest part: of the
// busy searches, only one whose part comes first may take on a request, a
// request is taken on once, and the parts of a moot unit are not handed out.
TEST(Division, PartsGoOutEarliestFirstAndNotOnceMoot) {
    Division d;
    std::atomic<bool> stop{false};
    d.begin({1, 1, 1}, 3, &stop);
    d.queue(1, std::vector<Assumption>(1));
    d.queue(2, std::vector<Assumption>(1));
    Part part;
    ASSERT_TRUE(d.take(1, part));
    EXPECT_EQ(part.unit, 1u) << "units go out in their order";
    d.setDepth(1, 1, 1);
    EXPECT_FALSE(d.claim(1, 1, 1)) << "a later unit's part was cut while the lead holds unit 0";
    // Unit 1 has a completion: unit 2 is moot and is not handed out; the
    // lead's unit 0 still needs an answer.
    const std::vector<uint32_t> completion(1, 1);
    d.settle(1, 1, F, 0, &completion);
    EXPECT_TRUE(d.moot(2));
    EXPECT_FALSE(d.moot(0));
    std::thread waiter([&] { EXPECT_TRUE(d.take(2, part)); });
    while (!d.wantsPart()) std::this_thread::yield();
    ASSERT_TRUE(d.claim(0, 0, 1));
    EXPECT_FALSE(d.claim(0, 0, 1)) << "one request, taken on twice";
    Part given;
    given.assumptions.resize(2);
    d.give(given);
    waiter.join();
    EXPECT_EQ(part.unit, 0u);
    d.settle(0, 0, R, 1, nullptr);
    EXPECT_EQ(int(d.answer()), int(S)) << "unit 0 has a part open";
    d.settle(2, 0, R, 1, nullptr);
    EXPECT_EQ(int(d.answer()), int(F));
    EXPECT_FALSE(d.take(1, part)) << "a part handed out after the question was settled";
}

}  // namespace
