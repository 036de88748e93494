// sigaction rather than std::signal: the previous action comes back whole,
// and the handler's mask is set.
#include "console/signal_catch.h"

#ifndef _WIN32

#include <cstring>

void SignalCatch::install(void (*handler)(int), std::initializer_list<int> signals) {
    count_ = 0;
    for (const int number : signals)
        if (count_ < Most) signals_[count_++] = number;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The mask is complete before the first sigaction call below, so a signal caught early already
    // holds back the others.
    for (size_t i = 0; i < count_; ++i) sigaddset(&action.sa_mask, signals_[i]);
    for (size_t i = 0; i < count_; ++i) {
        struct sigaction current;
        // The null action only asks for the current one; a signal skipped here keeps installed_
        // false, so release leaves it alone.
        if (sigaction(signals_[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        installed_[i] = sigaction(signals_[i], &action, &previous_[i]) == 0;
    }
}

void SignalCatch::release() {
    for (size_t i = 0; i < count_; ++i) {
        if (installed_[i]) sigaction(signals_[i], &previous_[i], nullptr);
        // With the flag cleared, a second release changes nothing.
        installed_[i] = false;
    }
}

#endif
