// Ctrl-C and SIGTERM during work that can stop early and still say what it
// found: while a DeferredInterrupt lives, they set a stop flag instead of
// ending the program, and once the work has reported, endIfInterrupted()
// ends the program by that signal, as it would have ended without this.
// A signal the program was started with ignored stays ignored.  SIGHUP is
// left as it is: the terminal that would show the report is gone.
#pragma once

#include <atomic>

class DeferredInterrupt {
public:
    // Pre: no other DeferredInterrupt lives.  stop outlives this.
    explicit DeferredInterrupt(std::atomic<bool>& stop);
    // Puts back the handlers there were before.
    ~DeferredInterrupt();
    DeferredInterrupt(const DeferredInterrupt&) = delete;
    DeferredInterrupt& operator=(const DeferredInterrupt&) = delete;

    // Whether Ctrl-C or SIGTERM came while this lived.
    bool interrupted() const;
};

// Ends the program by the signal a DeferredInterrupt caught, if any: its
// default action, as without the catch.  Returns when none came.
void endIfInterrupted();
