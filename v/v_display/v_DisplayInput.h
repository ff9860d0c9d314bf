#pragma once

// Input translation of a display: turns the window system's reports for one window
// (keys, characters, mouse buttons and motion, touches, scrolling, dropped files) into
// the display's key table and events. The window system itself is reached through a
// Source, so the rules hold for any back end.

#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace v {

class Display;

class DisplayInput {
public:
    /// Report actions as the window system gives them.
    enum KeyAction : int { KEY_RELEASE = 0, KEY_PRESS = 1, KEY_REPEAT = 2 };
    enum TouchAction : int { TOUCH_UP = 0, TOUCH_DOWN = 1, TOUCH_MOVE = 3 };
    /// Lock bit of key reports (with lock-key modifiers turned on).
    static constexpr int kNumLockBit = 0x20;

    /// What the translation asks of the window system at the time of a report.
    class Source {
    public:
        virtual ~Source() = default;
        /// Whether the key is down now.
        virtual bool IsKeyPressed(int key) = 0;
        /// The cursor position in window coordinates.
        virtual void GetCursorPosition(double& x, double& y) = 0;
        /// The window system's clock in seconds (double clicks are measured with it).
        virtual double GetTime() = 0;
    };

    DisplayInput(Display& display, std::unique_ptr<Source> source);
    ~DisplayInput();

    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    /// Key report: key code, scan code, KeyAction, lock and modifier bits of the report.
    void OnKey(int key, int scancode, int action, int lockModifiers);
    /// Character report: one code point, delivered as UTF-8 text.
    void OnCharacter(unsigned int codepoint);
    /// Mouse-button report: the window system's button (0 left, 1 right, 2 middle) and
    /// KEY_PRESS or KEY_RELEASE. The pointer is placed where the latest motion report left the
    /// cursor (where the source says it is before the first one): a report handled late must not
    /// take the place the cursor has moved on to since.
    void OnMouseButton(int button, int action);
    /// Cursor-motion report in window coordinates. With no button down it is a hover
    /// (Display::MoveCursor), which asks for no frame itself; with a button down it is a pointer
    /// move of each button held, and asks for the next frame.
    void OnCursorPosition(double x, double y);
    /// Touch report: identifier, TouchAction and window coordinates.
    void OnTouch(int id, int action, double x, double y);
    /// Scroll report: wheel offsets.
    void OnScroll(double dx, double dy);
    /// Drop report: the dropped paths (UTF-8), in the order reported.
    void OnDrop(int count, const char** paths);

    /// Modifier bits of the latest report that recomputed them.
    int GetModifiers() const { return mModifiers; }
    /// Mouse buttons now down, by v::Pointer button number.
    const std::bitset<3>& GetPressedButtons() const { return mPressedButtons; }

    /// The keypad key a report arrives as: without Num Lock the keypad digits 1, 2, 3, 4,
    /// 6, 7, 8, 9 and the decimal key become End, Down, Page Down, Left, Right, Home, Up,
    /// Page Up and Delete; every other key keeps its code.
    static int RemapKeypadKey(int key, bool numLock);
    /// UTF-8 of a code point; empty for surrogates and values above U+10FFFF.
    static std::string EncodeUTF8(unsigned int codepoint);

private:
    /// Recomputes the modifier bits from the live state of the eight modifier keys.
    int UpdateModifiers();
    /// Where the reports so far leave the cursor.
    void GetReportedCursorPosition(double& x, double& y);

    Display& mDisplay;
    std::unique_ptr<Source> mSource;
    std::bitset<3> mPressedButtons;
    int mModifiers = 0;
    bool mMotionReported = false;
    double mMotionX = 0.0;
    double mMotionY = 0.0;
};

} // namespace v
