// For the terminal test: preloaded into the program, it holds the status
// line's erase on a signal for 0.4 s after writing it, so that a redraw
// landing between the erase and the program's end, which otherwise needs
// the rarest timing, shows every time.  The handler writes the erase code
// alone with write(); the line's redraws go through stdio, which does not
// call this, and carry more bytes besides.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const ssize_t written = syscall(SYS_write, fd, data, size);
    static const char erase[] = "\x1b[J";
    if (fd == STDERR_FILENO && size == sizeof erase - 1 && std::memcmp(data, erase, size) == 0) {
        struct timespec pause = {0, 400000000};
        nanosleep(&pause, nullptr);
    }
    return written;
}
