#pragma once

// Real input to a program on an X server and the frames it presents, for the benchmarks that time
// what the user waits for: keys and pointer events go through the XTEST extension as a user's do,
// and every change of the screen's pixels is reported by the DAMAGE extension on the root window
// (a GL frame presented on Xvfb is written into the window, which damages the screen). A wait for
// a frame blocks on the X connection, reads the screen's pixels in a rectangle when something was
// drawn, and ends at the first frame whose pixels satisfy the caller's condition: the time of that
// frame is the time its damage arrived, on a monotonic clock.
//
// Main thread of the benchmark only. Nothing here throws; a display that cannot be opened or
// lacks an extension leaves Ok() false, and every wait then gives a negative time.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zbbench {

// A rectangle of the screen, in pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The pixels of a rectangle of the screen, 0xRRGGBB, rows top first; empty when it was not read.
struct ScreenPixels {
    ScreenRect rect;
    std::vector<uint32_t> rgb;

    // The pixels that differ clearly from the other reading of the same rectangle.
    int Differences(const ScreenPixels& other) const {
        if (rgb.size() != other.rgb.size())
            return static_cast<int>(std::max(rgb.size(), other.rgb.size()));
        int count = 0;
        for (size_t i = 0; i < rgb.size(); ++i) {
            const uint32_t a = rgb[i];
            const uint32_t b = other.rgb[i];
            const int d = std::abs(static_cast<int>(a >> 16 & 0xff) - static_cast<int>(b >> 16 & 0xff)) +
                          std::abs(static_cast<int>(a >> 8 & 0xff) - static_cast<int>(b >> 8 & 0xff)) +
                          std::abs(static_cast<int>(a & 0xff) - static_cast<int>(b & 0xff));
            count += d > 30 ? 1 : 0;
        }
        return count;
    }
    int Size() const { return static_cast<int>(rgb.size()); }
};

class ScreenWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit ScreenWatch(int display) {
        mDisplay = XOpenDisplay((":" + std::to_string(display)).c_str());
        if (mDisplay == nullptr)
            return;
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor) ||
            !XDamageQueryExtension(mDisplay, &mDamageEvent, &error))
            return;
        mDamage = XDamageCreate(mDisplay, DefaultRootWindow(mDisplay), XDamageReportNonEmpty);
        XSync(mDisplay, False);
        mOk = true;
    }
    ~ScreenWatch() {
        if (mDisplay == nullptr)
            return;
        if (mDamage != 0)
            XDamageDestroy(mDisplay, mDamage);
        XCloseDisplay(mDisplay);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Ok() const { return mOk; }

    // --- Input. Each call sends its events at once; the time the input was given is the time of
    // the call's return.

    // A key with modifiers held, by key symbol names ("Control_L", "a").
    Clock::time_point Key(const std::vector<std::string>& modifiers, const std::string& key) {
        for (const std::string& m : modifiers)
            FakeKey(m, true);
        FakeKey(key, true);
        FakeKey(key, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            FakeKey(*m, false);
        return Flush();
    }
    Clock::time_point Move(int x, int y) {
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        return Flush();
    }
    Clock::time_point Button(unsigned int button, bool down) {
        XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
        return Flush();
    }
    // A press and release of a button, with modifiers held.
    Clock::time_point Click(int x, int y, const std::vector<std::string>& modifiers = {},
                            unsigned int button = 1) {
        for (const std::string& m : modifiers)
            FakeKey(m, true);
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
        XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            FakeKey(*m, false);
        return Flush();
    }

    // Steps of the wheel down (button 5) at the point, sent together.
    Clock::time_point WheelDown(int x, int y, int steps) {
        XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
        for (int i = 0; i < steps; ++i) {
            XTestFakeButtonEvent(mDisplay, 5, True, CurrentTime);
            XTestFakeButtonEvent(mDisplay, 5, False, CurrentTime);
        }
        return Flush();
    }

    // --- Frames.

    ScreenPixels Read(const ScreenRect& rect) {
        ScreenPixels pixels;
        pixels.rect = rect;
        XImage* image =
            XGetImage(mDisplay, DefaultRootWindow(mDisplay), rect.x, rect.y, static_cast<unsigned>(rect.w),
                      static_cast<unsigned>(rect.h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.rgb.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h));
        for (int y = 0; y < rect.h; ++y) {
            uint32_t* row = &pixels.rgb[static_cast<size_t>(y) * static_cast<size_t>(rect.w)];
            if (image->bits_per_pixel == 32) {
                // The server's own order of 32-bit pixels, the usual case: rows copied whole.
                const auto* from = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
                for (int x = 0; x < rect.w; ++x)
                    row[x] = from[x] & 0xffffff;
            } else {
                for (int x = 0; x < rect.w; ++x)
                    row[x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // The rectangle's pixels as no frame drawn since changes them: read again while frames came
    // during the reading (a slow program may present one late), up to ten times.
    ScreenPixels ReadSettled(const ScreenRect& rect) {
        TakeDamage();
        ScreenPixels pixels = Read(rect);
        for (int i = 0; i < 10 && TakeDamage(); ++i)
            pixels = Read(rect);
        return pixels;
    }

    // Waits up to the deadline for the first frame after now whose pixels in the rectangle satisfy
    // the condition: the time that frame arrived, or a default time point when none did. The
    // condition is also tried once on the screen as it stands, for a frame that came before the
    // wait began (it then answers the time the wait began).
    Clock::time_point WaitForFrame(const ScreenRect& rect,
                                   const std::function<bool(const ScreenPixels&)>& shows,
                                   std::chrono::milliseconds deadline) {
        const Clock::time_point end = Clock::now() + deadline;
        if (!mOk)
            return {};
        Clock::time_point arrived = Clock::now();
        bool damaged = TakeDamage();
        if (damaged && shows(Read(rect)))
            return arrived;
        while (Clock::now() < end) {
            if (!WaitForDamage(end))
                break;
            arrived = Clock::now();
            TakeDamage();
            if (shows(Read(rect)))
                return arrived;
        }
        return {};
    }

    // Waits until no frame changed the rectangle's pixels for the quiet time, up to the deadline:
    // the time of the last frame that changed them since the call (the call's time when none did),
    // or a default time point when the screen did not come to rest. Frames that change nothing
    // there do not count.
    Clock::time_point WaitForRest(const ScreenRect& rect, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds deadline) {
        const Clock::time_point end = Clock::now() + deadline;
        if (!mOk)
            return {};
        Clock::time_point changed = Clock::now();
        TakeDamage();
        ScreenPixels last = Read(rect);
        while (Clock::now() < end) {
            if (Clock::now() >= changed + quiet)
                return changed;
            const Clock::time_point until = std::min(end, changed + quiet);
            if (!WaitForDamage(until)) {
                if (until < end)
                    return changed;
                break;
            }
            const Clock::time_point arrived = Clock::now();
            TakeDamage();
            ScreenPixels now = Read(rect);
            if (now.Differences(last) > 0) {
                changed = arrived;
                last = std::move(now);
            }
        }
        return {};
    }

private:
    void FakeKey(const std::string& name, bool down) {
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code = XKeysymToKeycode(mDisplay, symbol);
        if (code != 0)
            XTestFakeKeyEvent(mDisplay, code, down ? True : False, CurrentTime);
    }

    Clock::time_point Flush() {
        XSync(mDisplay, False);
        return Clock::now();
    }

    // Takes every queued event; whether one was damage, which it then clears.
    bool TakeDamage() {
        bool damaged = false;
        XSync(mDisplay, False);
        while (XPending(mDisplay) > 0) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            damaged = damaged || event.type == mDamageEvent + XDamageNotify;
        }
        if (damaged)
            XDamageSubtract(mDisplay, mDamage, None, None);
        return damaged;
    }

    // Blocks until damage is reported or the time comes; whether it was reported. The damage stays
    // queued for TakeDamage.
    bool WaitForDamage(Clock::time_point until) {
        for (;;) {
            while (XPending(mDisplay) > 0) {
                XEvent event;
                XPeekEvent(mDisplay, &event);
                if (event.type == mDamageEvent + XDamageNotify)
                    return true;
                XNextEvent(mDisplay, &event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 1000)));
        }
    }

    ::Display* mDisplay = nullptr;
    Damage mDamage = 0;
    int mDamageEvent = 0;
    bool mOk = false;
};

} // namespace zbbench
