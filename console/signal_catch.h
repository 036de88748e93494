// Handlers put in place for a few signals that end a run, and the actions
// they replaced, to put back afterwards.  A signal the program was started
// with ignored (SIGINT in the background, SIGHUP under nohup) keeps being
// ignored, and the signals caught are blocked while the handler runs, so
// that it runs once however many arrive together.  POSIX only: on Windows
// the console's control handler stands in for them.
#pragma once

#ifndef _WIN32

#include <csignal>
#include <cstddef>
#include <initializer_list>

class SignalCatch {
public:
    // Pre: nothing caught by this yet; at most Most signals.
    void install(void (*handler)(int), std::initializer_list<int> signals);
    // Puts back the actions install replaced.  Post: nothing caught.
    void release();

private:
    static constexpr size_t Most = 3;
    int signals_[Most] = {};         // the signals asked for
    size_t count_ = 0;               // how many
    struct sigaction previous_[Most];  // per signal: the action replaced
    bool installed_[Most] = {};      // per signal: whether it was replaced
};

#endif
