// The plain chronological search, kept as the reference that tests and
// benchmarks compare the program's search with.  The program never runs
// it: its depth is the number of slots on the call stack and its time is
// exponential.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Thrown by solve once it has visited more slots than PlainSearchStepLimit.
// Field and the used flags are then left part-filled: load the puzzle again.
struct StepLimitReached : std::runtime_error {
    StepLimitReached() : std::runtime_error("step limit reached") {}
};

// Slot visits allowed before solve gives up by throwing; 0 means no limit.
extern uint64_t PlainSearchStepLimit;
// Slot visits made since it was last set to 0.
extern uint64_t PlainSearchSteps;

// Fills Slots[index..] by backtracking in slot order, trying each slot's
// words in vocabulary order.
// Pre: slots before index hold words, counts and letters agree with them.
// Post: true leaves the first complete filling in Field; false leaves Field
// and the used flags as they were at entry.
bool solve(size_t index);
