// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as the user waits for it: from the start of a process to its main window mapped on
// the screen, with the process's peak memory at that moment; the program and a bare Qt window
// are started in turn, and the medians compared. Runs on an X display with a window manager
// (scripts/with-desktop.sh). Usage: startup_bench PROGRAM BARE_WINDOW [RUNS [MENU_WINDOW]]
#include "ratio_report.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Launch {
    double milliseconds = 0;
    double peakKiB = 0;
    double cpuMilliseconds = 0; // on every thread of the process: less sensitive to load
};

int IgnoreXError(Display*, XErrorEvent*) {
    return 0; // a window that went away between the event and the question
}

// Sees every top-level window of the display being mapped.
class MapWatcher {
public:
    MapWatcher() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            return;
        }
        XSetErrorHandler(IgnoreXError);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        protocolsAtom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~MapWatcher() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    bool ready() const { return display_ != nullptr; }

    // Forgets the events of earlier windows.
    void drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Waits until a window of process `pid` is mapped; false when `deadline` came first.
    bool waitForMap(pid_t pid, Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == CreateNotify) {
                    // A window manager maps the program's window inside a frame: its own
                    // mapping is reported to listeners of the window itself. Wine makes the
                    // window that carries the process inside one of its own: windows made in
                    // a new window are followed too.
                    const Window created = event.xcreatewindow.window;
                    XSelectInput(display_, created, StructureNotifyMask | SubstructureNotifyMask);
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display_, created, &attributes) != 0 &&
                        attributes.map_state == IsViewable && PidOf(created) == pid) {
                        mapped_ = created;
                        return true;
                    }
                } else if (event.type == MapNotify && PidOf(event.xmap.window) == pid) {
                    mapped_ = event.xmap.window;
                    return true;
                }
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&connection, 1, 1);
        }
        return false;
    }

    // Asks the window last seen mapped to close, as its close box does.
    void closeMapped() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = mapped_;
        event.xclient.message_type = protocolsAtom_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteAtom_);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, mapped_, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    long PidOf(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return pid;
    }

    Display* display_;
    Atom pidAtom_ = None;
    Atom protocolsAtom_ = None;
    Atom deleteAtom_ = None;
    Window mapped_ = None;
};

double PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}

double CpuMilliseconds(pid_t pid) {
    double total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds) {
            total += nanoseconds / 1e6;
        }
    }
    return total;
}

// Starts `program`, times it up to its window mapped, reads its peak, and ends it.
bool Measure(MapWatcher& watcher, const std::string& program, Launch& launch) {
    watcher.drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        return false;
    }
    const bool mapped = watcher.waitForMap(pid, start + std::chrono::seconds(30));
    launch.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    launch.peakKiB = PeakKiB(pid);
    launch.cpuMilliseconds = CpuMilliseconds(pid);
    // Closed as a user closes it, so that the next start finds what a normal end leaves (the
    // program's lock released), not what a crash leaves; killed only if it does not end.
    if (mapped) {
        watcher.closeMapped();
    }
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (!mapped || Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the display settles
    return mapped;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every launch of one program, and their medians.
struct Series {
    std::string program;
    std::vector<double> times, peaks, cpu;
    double time() const { return Median(times); }
    double peak() const { return Median(peaks); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW [RUNS [MENU_WINDOW]]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    // The program, the bare window, and as the reference of the time goal the bare window with
    // a menu bar and a label: a window that draws text loads its font before it is mapped,
    // which no window of the program can avoid.
    std::vector<Series> series{{argv[1], {}, {}, {}}, {argv[2], {}, {}, {}}};
    if (argc > 4) {
        series.push_back({argv[4], {}, {}, {}});
    }
    MapWatcher watcher;
    if (!watcher.ready()) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return 1;
    }
    // A first round unmeasured, so that all start with their files in the cache; then turns,
    // each round begun by the next one.
    for (int round = -1; round < runs; ++round) {
        for (std::size_t turn = 0; turn < series.size(); ++turn) {
            Series& one = series[(turn + static_cast<std::size_t>(round + 1)) % series.size()];
            Launch launch;
            if (!Measure(watcher, one.program, launch)) {
                std::fprintf(stderr, "startup_bench: a window did not show within 30 s\n");
                return 1;
            }
            if (round >= 0) {
                one.times.push_back(launch.milliseconds);
                one.peaks.push_back(launch.peakKiB);
                one.cpu.push_back(launch.cpuMilliseconds);
            }
        }
    }
    const Series& program = series[0];
    const Series& bare = series[1];
    std::printf("start-up to the main window mapped, median of %d: program %.1f ms, "
                "bare window %.1f ms\n",
                runs, program.time(), bare.time());
    std::printf("processor time used by then, median of %d: program %.1f ms, bare window %.1f "
                "ms\n",
                runs, Median(program.cpu), Median(bare.cpu));
    std::printf("peak memory at that moment, median of %d: program %.0f KiB, bare window %.0f "
                "KiB\n",
                runs, program.peak(), bare.peak());
    if (series.size() > 2) {
        const Series& menu = series[2];
        std::printf("reference, the bare window with a menu bar and a label: %.1f ms and %.0f "
                    "KiB, %.3f and %.3f times the bare window; the program takes %.3f and %.3f "
                    "times it\n",
                    menu.time(), menu.peak(), menu.time() / bare.time(), menu.peak() / bare.peak(),
                    program.time() / menu.time(), program.peak() / menu.peak());
        bench::PrintRatio("StartUpToWindowMapped", "WindowWithMenuAndLabel",
                          program.time() / menu.time(), 1.20);
    } else {
        // Under wine, each start also brings wine's own processes up: a wider goal there.
        const char* goal = std::getenv("KELDRUN_STARTUP_GOAL");
        bench::PrintRatio("StartUpToWindowMapped", "BareWindow", program.time() / bare.time(),
                          goal != nullptr ? std::atof(goal) : 1.20);
    }
    bench::PrintRatio("PeakMemoryAtWindowMapped", "BareWindow", program.peak() / bare.peak(), 1.30);
    return 0;
}
