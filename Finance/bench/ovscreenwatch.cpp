// Times an input as the user sees it on a real X screen: takes the regions of the screen, gives
// the input, then reads the regions again and again until they have stopped changing, and prints
// when the first and the last change came, in milliseconds from the input. With --gone it waits
// instead for the process to end (a zombie counts as ended) and prints the processor time it
// used meanwhile, as last seen before it ended.
//
//   ov_screenwatch [--region X,Y,W,H]... [--aside X,Y,W,H]... [--quiet MS] [--limit MS]
//                  [--gone PID] [--frames DIR]
//                  (--keys "CHORD..." | --click | [--background PIDFILE] -- COMMAND...)
//
// --keys presses and releases each chord in turn as the keyboard does (XTest: "ctrl+s",
// "End Return", "y"), --click the first button where the pointer is; the time starts as they
// go to the X server. A command instead is timed from just before it starts; with --background
// it is the program itself, left running, its id written to the file.
//
// Without a region the whole screen is watched. An aside region is watched apart: its changes are
// told as aside_first_ms, aside_last_ms and aside_changes, not in the figures of the input (a
// status bar that a timer writes to while the input is answered), and the watch ends once it too
// is quiet. --frames keeps what each change showed, to tell the program's answer from what else
// draws: DIR/changes.txt gets a line a change, "MS REGION X Y WIDTH HEIGHT" with the box of the
// pixels that changed, and DIR/NNN.ppm the region as it then stood. They are written once the
// watch ends, so the polls keep their pace.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint64_t hash = 0;
    bool aside = false;
    std::vector<std::uint8_t> pixels; // kept only for --frames
};

// What one change of one region showed.
struct Frame {
    double atMs = 0;
    size_t region = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

constexpr int kWarmReads = 3;
constexpr int kBytesPerPixel = 4; // a 24-bit screen's image comes 32 bits a pixel

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The region's pixels as one number: a change of any pixel changes it. With keep they go to
// pixels too.
std::uint64_t hash_of(xcb_connection_t* connection, xcb_window_t root, const Region& region,
                      std::vector<std::uint8_t>* keep = nullptr)
{
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(region.x),
                      static_cast<int16_t>(region.y), static_cast<uint16_t>(region.width),
                      static_cast<uint16_t>(region.height), ~0U);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return 0;
    const std::uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a, a word at a time
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ULL;
    }
    for (; i < length; ++i)
        hash = (hash ^ data[i]) * 1099511628211ULL;
    if (keep != nullptr)
        keep->assign(data, data + length);
    std::free(reply);
    return hash;
}

// The box of the pixels that differ between two images of the region; empty when none does.
Frame changed_box(const Region& region, const std::vector<std::uint8_t>& before,
                  const std::vector<std::uint8_t>& after)
{
    Frame frame;
    int left = region.width, right = -1, top = region.height, bottom = -1;
    const size_t stride = size_t(region.width) * kBytesPerPixel;
    if (before.size() != after.size() || after.size() < stride * size_t(region.height)) {
        frame.width = region.width;
        frame.height = region.height;
        return frame;
    }
    for (int y = 0; y < region.height; ++y) {
        const std::uint8_t* a = before.data() + stride * size_t(y);
        const std::uint8_t* b = after.data() + stride * size_t(y);
        if (std::memcmp(a, b, stride) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        for (int x = 0; x < region.width; ++x)
            if (std::memcmp(a + x * kBytesPerPixel, b + x * kBytesPerPixel, 3) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    if (bottom >= 0 && right >= 0) {
        frame.left = left;
        frame.top = top;
        frame.width = right - left + 1;
        frame.height = bottom - top + 1;
    }
    return frame;
}

// The frames as DIR/NNN.ppm (BGRX to RGB) and their boxes in DIR/changes.txt.
bool write_frames(const std::string& dir, const std::vector<Region>& regions,
                  const std::vector<Frame>& frames)
{
    std::ofstream changes(dir + "/changes.txt");
    for (size_t n = 0; n < frames.size(); ++n) {
        const Frame& frame = frames[n];
        const Region& region = regions[frame.region];
        changes << frame.atMs << ' ' << frame.region << ' ' << frame.left << ' ' << frame.top << ' '
                << frame.width << ' ' << frame.height << '\n';
        char name[32];
        std::snprintf(name, sizeof name, "/%03zu.ppm", n + 1);
        std::ofstream image(dir + name, std::ios::binary);
        image << "P6\n" << region.width << ' ' << region.height << "\n255\n";
        for (size_t p = 0; p + kBytesPerPixel <= frame.pixels.size(); p += kBytesPerPixel) {
            const char rgb[] = {char(frame.pixels[p + 2]), char(frame.pixels[p + 1]),
                                char(frame.pixels[p])};
            image.write(rgb, sizeof rgb);
        }
        if (!image)
            return false;
    }
    return bool(changes);
}

// The processor time the process has used, user and system, in milliseconds; -1 once gone.
double cpu_ms(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are the 14th and 15th fields; the state, the third, comes first here.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atof(field.c_str());
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool is_gone(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

int usage()
{
    std::fprintf(stderr,
                 "usage: ov_screenwatch [--region X,Y,W,H]... [--aside X,Y,W,H]... [--quiet MS] "
                 "[--limit MS] "
                 "[--gone PID] [--frames DIR] (--keys CHORDS | --click | [--background PIDFILE] -- "
                 "COMMAND...)\n");
    return 2;
}

KeySym keysym_of(const std::string& name)
{
    const std::pair<const char*, const char*> modifiers[] = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    for (const auto& [alias, real] : modifiers)
        if (name == alias)
            return XStringToKeysym(real);
    return XStringToKeysym(name.c_str());
}

// The chords as key codes, each chord's keys in the order pressed; false for an unknown name.
bool parse_chords(Display* display, const std::string& chords,
                  std::vector<std::vector<KeyCode>>& out)
{
    std::istringstream words(chords);
    std::string chord;
    while (words >> chord) {
        std::vector<KeyCode> keys;
        size_t from = 0;
        for (;;) {
            const size_t plus = chord.find('+', from);
            const std::string name = chord.substr(from, plus - from);
            const KeySym sym = keysym_of(name);
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (code == 0) {
                std::fprintf(stderr, "ov_screenwatch: no key %s\n", name.c_str());
                return false;
            }
            keys.push_back(code);
            if (plus == std::string::npos)
                break;
            from = plus + 1;
        }
        out.push_back(keys);
    }
    return true;
}

void press(Display* display, const std::vector<std::vector<KeyCode>>& chords, bool click)
{
    for (const std::vector<KeyCode>& keys : chords) {
        for (const KeyCode key : keys)
            XTestFakeKeyEvent(display, key, True, CurrentTime);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            XTestFakeKeyEvent(display, *key, False, CurrentTime);
    }
    if (click) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    // The server takes the input before the first read of the screen, which is made on another
    // connection: a read first would hold the input back for as long as it takes.
    XSync(display, False);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Region> regions;
    double quietMs = 1000;
    double limitMs = 30000;
    int gonePid = 0;
    const char* pidFile = nullptr;
    const char* framesDir = nullptr;
    const char* keys = nullptr;
    bool click = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--click") == 0) {
            click = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (std::strcmp(argv[i], "--keys") == 0) {
            keys = argv[++i];
        } else if (std::strcmp(argv[i], "--region") == 0 || std::strcmp(argv[i], "--aside") == 0) {
            Region r;
            r.aside = argv[i][2] == 'a';
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4 ||
                r.width <= 0 || r.height <= 0)
                return usage();
            regions.push_back(r);
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quietMs = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--limit") == 0) {
            limitMs = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--gone") == 0) {
            gonePid = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            framesDir = argv[++i];
        } else if (std::strcmp(argv[i], "--background") == 0) {
            pidFile = argv[++i];
        } else {
            return usage();
        }
    }
    const bool input = keys != nullptr || click;
    if (input == (i + 1 < argc))
        return usage();
    char** command = argv + i + 1;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "ov_screenwatch: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (std::none_of(regions.begin(), regions.end(), [](const Region& r) { return !r.aside; }))
        regions.push_back({0, 0, screen->width_in_pixels, screen->height_in_pixels, 0, false, {}});
    Display* display = input ? XOpenDisplay(nullptr) : nullptr;
    std::vector<std::vector<KeyCode>> chords;
    if (input && (display == nullptr || (keys != nullptr && !parse_chords(display, keys, chords))))
        return 1;
    // The first reads of a large region cost the server and this program their buffers, many
    // times a poll: they are made before the input, so that the first poll after it keeps pace.
    for (int warm = 0; warm < kWarmReads; ++warm)
        for (Region& r : regions)
            r.hash =
                hash_of(connection, screen->root, r, framesDir != nullptr ? &r.pixels : nullptr);
    std::vector<Frame> frames;
    std::vector<std::uint8_t> pixels;

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (input) {
        press(display, chords, click);
    } else if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::fprintf(stderr, "ov_screenwatch: cannot run %s\n", command[0]);
        return 1;
    }
    if (pidFile != nullptr) {
        std::FILE* out = std::fopen(pidFile, "w");
        if (out == nullptr)
            return 1;
        std::fprintf(out, "%d\n", static_cast<int>(child));
        std::fclose(out);
    }
    double firstMs = -1;
    double lastMs = -1;
    double goneMs = -1;
    double commandMs = -1;
    const double cpuBefore = gonePid > 0 ? cpu_ms(gonePid) : -1;
    double cpuLast = cpuBefore;
    int changes = 0;
    double asideFirstMs = -1;
    double asideLastMs = -1;
    int asideChanges = 0;
    int polls = 0;
    for (;;) {
        bool changed = false;
        bool asideChanged = false;
        std::vector<size_t> changedRegions;
        for (size_t n = 0; n < regions.size(); ++n) {
            Region& r = regions[n];
            const std::uint64_t hash =
                hash_of(connection, screen->root, r, framesDir != nullptr ? &pixels : nullptr);
            if (hash != r.hash) {
                r.hash = hash;
                (r.aside ? asideChanged : changed) = true;
                if (framesDir != nullptr) {
                    Frame frame = changed_box(r, r.pixels, pixels);
                    frame.region = n;
                    r.pixels.swap(pixels);
                    frame.pixels = r.pixels;
                    frames.push_back(std::move(frame));
                    changedRegions.push_back(frames.size() - 1);
                }
            }
        }
        ++polls;
        const Clock::time_point now = Clock::now();
        const double atMs = ms_between(start, now);
        for (size_t n : changedRegions)
            frames[n].atMs = atMs;
        if (changed) {
            ++changes;
            lastMs = atMs;
            if (firstMs < 0)
                firstMs = atMs;
        }
        if (asideChanged) {
            ++asideChanges;
            asideLastMs = atMs;
            if (asideFirstMs < 0)
                asideFirstMs = atMs;
        }
        const double quietFromMs = std::max(lastMs, asideLastMs);
        int status = 0;
        if (commandMs < 0 &&
            (input || pidFile != nullptr || waitpid(child, &status, WNOHANG) == child))
            commandMs = atMs;
        if (gonePid > 0) {
            const double cpu = cpu_ms(gonePid);
            if (cpu >= 0)
                cpuLast = cpu;
            if (is_gone(gonePid)) {
                goneMs = atMs;
                break;
            }
        } else if (commandMs >= 0 && (lastMs >= 0 || pidFile == nullptr) &&
                   atMs - (quietFromMs < 0 ? commandMs : quietFromMs) > quietMs) {
            // A program started must show something first.
            break;
        }
        if (atMs > limitMs)
            break;
    }
    if (commandMs < 0 && !input && pidFile == nullptr)
        waitpid(child, nullptr, 0);
    if (display != nullptr)
        XCloseDisplay(display);
    xcb_disconnect(connection);
    if (framesDir != nullptr && !write_frames(framesDir, regions, frames))
        std::fprintf(stderr, "ov_screenwatch: cannot write the frames to %s\n", framesDir);
    std::printf("first_ms=%.1f last_ms=%.1f gone_ms=%.1f command_ms=%.1f changes=%d "
                "poll_ms=%.2f",
                firstMs, lastMs, goneMs, commandMs, changes,
                polls > 0 ? ms_between(start, Clock::now()) / polls : 0.0);
    // What the process's end cost it in processor time, whatever the load of the machine.
    if (gonePid > 0)
        std::printf(" cpu_ms=%.0f", cpuLast - cpuBefore);
    if (std::any_of(regions.begin(), regions.end(), [](const Region& r) { return r.aside; }))
        std::printf(" aside_first_ms=%.1f aside_last_ms=%.1f aside_changes=%d", asideFirstMs,
                    asideLastMs, asideChanges);
    std::printf("\n");
    return 0;
}
