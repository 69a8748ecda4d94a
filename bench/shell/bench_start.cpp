// Times programs from their start to the mapping of a window of a given title on the X display (DISPLAY),
// alternating, and prints the medians and their ratio. The window is seen through the root window's
// substructure events (no window manager: top-level windows are the root's children), so no polling.
//   bench_start RUNS TITLE_A COMMAND_A... -- TITLE_B COMMAND_B...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    std::string title;
    std::vector<char *> argv;
};

bool hasTitle(Display *display, Window window, const std::string &title)
{
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool same = title == name;
        XFree(name);
        return same;
    }
    return false;
}

// Milliseconds from the start of the program to the mapping of its window; -1 when it never shows.
double timeToWindow(Display *display, const Program &p)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The programs' own messages are not the figures.
        if (FILE *null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(p.argv[0], p.argv.data());
        _exit(127);
    }
    double ms = -1;
    const int fd = ConnectionNumber(display);
    while (ms < 0 && Clock::now() - start < std::chrono::seconds(30)) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify && hasTitle(display, e.xmap.window, p.title)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (ms >= 0)
            break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval wait{0, 100000};
        select(fd + 1, &set, nullptr, nullptr, &wait);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Let the display forget the window before the next start.
    XSync(display, True);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_start RUNS TITLE_A COMMAND_A... -- TITLE_B COMMAND_B...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    Program a, b;
    Program *current = &a;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            current = &b;
            continue;
        }
        if (current->title.empty())
            current->title = argv[i];
        else
            current->argv.push_back(argv[i]);
    }
    a.argv.push_back(nullptr);
    b.argv.push_back(nullptr);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_start: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    // One start each first: the page cache and the font cache warm for both.
    timeToWindow(display, a);
    timeToWindow(display, b);
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(timeToWindow(display, a));
        tb.push_back(timeToWindow(display, b));
        if (ta.back() < 0 || tb.back() < 0) {
            std::fprintf(stderr, "bench_start: a window never showed\n");
            return 1;
        }
    }
    const double ma = median(ta), mb = median(tb);
    std::printf("start to the window mapped, medians of %d runs\n", runs);
    std::printf("  \"%s\": %8.1f ms\n", a.title.c_str(), ma);
    std::printf("  \"%s\": %8.1f ms\n", b.title.c_str(), mb);
    std::printf("ratio: %.2f\n", ma / mb);
    XCloseDisplay(display);
    return 0;
}
