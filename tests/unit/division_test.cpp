// The parts of a divided question and how their answers settle it: a part
// refuted alone leaves the question open while other parts are, the
// question's own assumptions failing settles it at once, and a request for
// a part stands until a part is given to the worker that made it.  The
// searches themselves are left out: each event is fed by hand, in one
// thread, as the workers would report it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "solver/division.h"

namespace {

// One report to the division: worker w settles its part with r at
// refutedAt, or gives a part away.
struct Event {
    size_t worker;
    Completion r;
    size_t refutedAt;
    bool gives;  // instead of settling: claims a request and gives a part
};

struct Case {
    const char* name;
    size_t assumed;               // the question's own assumptions
    std::vector<Event> events;    // after worker 1 asked for a part, in order
    Completion answer;            // the question's, or Stopped while open
    size_t refutedAt;             // after Refuted
    size_t winner;
};

const Completion F = Completion::Found, R = Completion::Refuted, N = Completion::None, S = Completion::Stopped;

TEST(Division, PartsSettleTheQuestion) {
    const std::vector<Case> cases = {
        {"the lead alone refutes it", 2, {{0, R, 1, false}}, R, 1, 0},
        {"a part given, both refuted within their parts", 2,
         {{0, S, 0, true}, {0, R, 2, false}, {1, R, 3, false}}, R, 1, 1},
        {"a part given, one refuted: still open", 2, {{0, S, 0, true}, {1, R, 2, false}}, S, 0, 0},
        {"a part shows the question's own assumptions fail", 3, {{0, S, 0, true}, {1, R, 1, false}}, R, 1, 1},
        {"a part found settles it, whatever the others", 1,
         {{0, S, 0, true}, {1, F, 0, false}, {0, R, 1, false}}, F, 0, 1},
        {"with no assumptions, every part refuted is no completion at all", 0,
         {{0, S, 0, true}, {1, R, 0, false}, {0, R, 2, false}}, N, 0, 0},
        {"a stopped part settles nothing", 1, {{0, S, 0, true}, {1, S, 0, false}, {0, R, 1, false}}, S, 0, 0},
    };
    for (const Case& c : cases) {
        Division d;
        std::atomic<bool> stop{false};
        d.begin(c.assumed, 2, &stop);
        // Worker 1 has nothing yet: its request stands until a part is given.
        d.setDepth(0, c.assumed);
        bool asked = false;
        Part part;
        for (const Event& e : c.events) {
            if (e.gives) {
                if (!asked) {
                    // take() would wait; what it does first is ask.
                    std::thread waiter([&] { ASSERT_TRUE(d.take(1, part)) << c.name; });
                    while (!d.wantsPart()) std::this_thread::yield();
                    ASSERT_TRUE(d.claim(0, c.assumed)) << c.name;
                    Part given;
                    given.assumptions.resize(c.assumed + 1);
                    d.give(given);
                    waiter.join();
                    EXPECT_EQ(part.assumptions.size(), c.assumed + 1) << c.name;
                    EXPECT_FALSE(d.wantsPart()) << c.name;
                    asked = true;
                }
                continue;
            }
            d.settle(e.worker, e.r, e.refutedAt);
        }
        EXPECT_EQ(int(d.answer()), int(c.answer)) << c.name;
        EXPECT_EQ(stop.load(), c.answer != S) << c.name;
        if (c.answer != S) {
            EXPECT_EQ(d.winner(), c.winner) << c.name;
        }
        if (c.answer == R) {
            EXPECT_EQ(d.refutedAt(), c.refutedAt) << c.name;
        }
    }
}

// Parts are cut from the largest: of the busy searches, only one whose part
// has the fewest assumptions may take on a request, a request is taken on
// once, and a settled question hands out nothing more.
TEST(Division, RequestsGoToTheLargestPartOnce) {
    Division d;
    std::atomic<bool> stop{false};
    d.begin(1, 3, &stop);
    d.setDepth(0, 1);
    d.setDepth(1, 4);
    Part part;
    std::thread waiter([&] { EXPECT_TRUE(d.take(2, part)); });
    while (!d.wantsPart()) std::this_thread::yield();
    EXPECT_FALSE(d.claim(1, 4)) << "a deeper part was cut while the lead's is larger";
    ASSERT_TRUE(d.claim(0, 1));
    EXPECT_FALSE(d.claim(0, 1)) << "one request, taken on twice";
    Part given;
    given.assumptions.resize(2);
    d.give(given);
    waiter.join();
    EXPECT_EQ(part.assumptions.size(), 2u);
    EXPECT_FALSE(d.wantsPart());
    d.settle(0, Completion::Found, 0);
    EXPECT_FALSE(d.take(1, part)) << "a part handed out after the question was settled";
}

}  // namespace
