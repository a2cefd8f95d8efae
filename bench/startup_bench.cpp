// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as the user waits for it: from the start of a process to its main window mapped on
// the screen, with the process's peak memory at that moment; the program and a bare Qt window
// are started in turn, and the medians compared. Runs on an X display with a window manager
// (scripts/with-desktop.sh). Usage: startup_bench PROGRAM BARE_WINDOW [RUNS]
#include "ratio_report.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
                    // mapping is reported to listeners of the window itself.
                    const Window created = event.xcreatewindow.window;
                    XSelectInput(display_, created, StructureNotifyMask);
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display_, created, &attributes) != 0 &&
                        attributes.map_state == IsViewable && PidOf(created) == pid) {
                        return true;
                    }
                } else if (event.type == MapNotify && PidOf(event.xmap.window) == pid) {
                    return true;
                }
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&connection, 1, 1);
        }
        return false;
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
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the display settles
    return mapped;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], bare = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    MapWatcher watcher;
    if (!watcher.ready()) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return 1;
    }
    std::vector<double> programTimes, bareTimes, programPeaks, barePeaks, programCpu, bareCpu;
    // A first round unmeasured, so both start with their files in the cache; then turns, each
    // round with the other one first.
    for (int round = -1; round < runs; ++round) {
        Launch programLaunch, bareLaunch;
        const bool programFirst = round % 2 == 0;
        bool mapped = true;
        if (programFirst) {
            mapped = Measure(watcher, program, programLaunch);
        }
        mapped = Measure(watcher, bare, bareLaunch) && mapped;
        if (!programFirst) {
            mapped = Measure(watcher, program, programLaunch) && mapped;
        }
        if (!mapped) {
            std::fprintf(stderr, "startup_bench: a window did not show within 30 s\n");
            return 1;
        }
        if (round >= 0) {
            programTimes.push_back(programLaunch.milliseconds);
            bareTimes.push_back(bareLaunch.milliseconds);
            programPeaks.push_back(programLaunch.peakKiB);
            barePeaks.push_back(bareLaunch.peakKiB);
            programCpu.push_back(programLaunch.cpuMilliseconds);
            bareCpu.push_back(bareLaunch.cpuMilliseconds);
        }
    }
    const double programTime = Median(programTimes), bareTime = Median(bareTimes);
    const double programPeak = Median(programPeaks), barePeak = Median(barePeaks);
    std::printf("start-up to the main window mapped, median of %d: program %.1f ms, "
                "bare window %.1f ms\n",
                runs, programTime, bareTime);
    std::printf("processor time used by then, median of %d: program %.1f ms, bare window %.1f "
                "ms\n",
                runs, Median(programCpu), Median(bareCpu));
    std::printf("peak memory at that moment, median of %d: program %.0f KiB, bare window %.0f "
                "KiB\n",
                runs, programPeak, barePeak);
    bench::PrintRatio("StartUpToWindowMapped", "BareWindow", programTime / bareTime, 1.20);
    bench::PrintRatio("PeakMemoryAtWindowMapped", "BareWindow", programPeak / barePeak, 1.30);
    return 0;
}
