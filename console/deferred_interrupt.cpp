// The handler only stores to lock-free atomics, which is safe in a signal
// handler; the work reads the flag between its steps.  On Windows the
// console's control handler runs on a thread of its own, and the program
// ends afterwards as the console's default handler ends it.
#include "console/deferred_interrupt.h"

#include <csignal>
#include <cstdio>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "console/signal_catch.h"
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

SignalCatch workCatch;  // SIGINT and SIGTERM while the work runs

extern "C" void onSignal(int number) {
    if (caughtSignal == 0) caughtSignal = number;
    stopFlag->store(true);
}

void install() { workCatch.install(onSignal, {SIGINT, SIGTERM}); }

void uninstall() { workCatch.release(); }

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
