// The handler only stores to lock-free atomics, which is safe in a signal
// handler; the work reads the flag between its steps.  On Windows the
// console's control handler runs on a thread of its own, and the program
// ends afterwards as the console's default handler ends it.
#include "console/deferred_interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

std::atomic<bool>* stopFlag = nullptr;  // the live catch's flag
volatile std::sig_atomic_t caughtSignal = 0;  // the signal caught, 0 while none

#ifdef _WIN32

BOOL WINAPI onControlEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    caughtSignal = SIGINT;
    stopFlag->store(true);
    return TRUE;
}

bool installed = false;  // the handler is registered

void install() { installed = SetConsoleCtrlHandler(onControlEvent, TRUE) != 0; }

void uninstall() {
    if (installed) SetConsoleCtrlHandler(onControlEvent, FALSE);
    installed = false;
}

#else

const int deferred[] = {SIGINT, SIGTERM};  // the signals that stop the work
const size_t deferredCount = sizeof deferred / sizeof deferred[0];
struct sigaction previous[deferredCount];  // the handlers to put back
bool installed[deferredCount] = {};        // which signals this caught

extern "C" void onSignal(int number) {
    if (caughtSignal == 0) caughtSignal = number;
    stopFlag->store(true);
}

void install() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < deferredCount; ++i) {
        struct sigaction current;
        if (sigaction(deferred[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        installed[i] = sigaction(deferred[i], &action, &previous[i]) == 0;
    }
}

void uninstall() {
    for (size_t i = 0; i < deferredCount; ++i) {
        if (installed[i]) sigaction(deferred[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

#endif

}  // namespace

DeferredInterrupt::DeferredInterrupt(std::atomic<bool>& stop) {
    stopFlag = &stop;
    caughtSignal = 0;
    install();
}

DeferredInterrupt::~DeferredInterrupt() { uninstall(); }

bool DeferredInterrupt::interrupted() const { return caughtSignal != 0; }

void endIfInterrupted() {
    const int number = caughtSignal;
    if (number == 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    // What the console's default handler does on Ctrl-C.
    ExitProcess(STATUS_CONTROL_C_EXIT);
#else
    std::signal(number, SIG_DFL);
    std::raise(number);
#endif
}
