/*
 * Turns the reports of one window into calls on its Display. Each handler drops values it does not
 * know, adds what the report lacks, such as modifiers, cursor place or time, and passes the result
 * on. Button reports keep the set of held buttons, which decides whether a later cursor motion is
 * a hover or a drag; motion reports keep the place that button and scroll reports then use. Held
 * buttons, modifiers and cursor place belong to one object, while click memories and touch
 * positions are shared by the process.
 */
#include "v_display/v_DisplayInput.h"

#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_display/v_Key.h"
#include "v_display/v_Redraw.h"

#include <Poco/UTF8Encoding.h>

#include <cmath>
#include <unordered_map>
#include <utility>

namespace v {

namespace {

// Double clicks and taps.
constexpr double kMinClickInterval = 0.001;
constexpr double kMaxClickInterval = 0.5;
constexpr double kMouseClickDistance = 3.0;
constexpr double kTouchTapDistance = 15.0;
// A wheel offset of 3 reaches the display as 0.3.
constexpr double kScrollFactor = 0.1;

// Time and place of the previous press or release.
struct ClickMemory {
    bool set = false;
    double time = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// Shared by every display of the process; used on the main thread only.
struct InputMemory {
    ClickMemory mousePress;
    ClickMemory mouseRelease;
    ClickMemory touchRelease;
    // Last place of each touch, keyed by its identifier alone: written on a down or a changed
    // move, erased on an up.
    std::unordered_map<int, std::pair<double, double>> touchPositions;
};

// Built on first use, so it does not depend on the order in which static objects of other files
// are initialised.
InputMemory& Memory() {
    static InputMemory memory;
    return memory;
}

// 2 when this click follows the remembered one after more than 1 ms, in less than 0.5 s
// and closer than the limit, else 1; then this click is remembered. The first click of
// the process is compared with itself and counts 1.
int CountClick(ClickMemory& previous, double time, double x, double y, double distanceLimit) {
    if (!previous.set) {
        previous = ClickMemory{true, time, x, y};
    }
    const double interval = time - previous.time;
    const double distance = std::hypot(x - previous.x, y - previous.y);
    // A press at 10.0 s on (100, 100) and one at 10.2 s on (102, 101) are 0.2 s and about 2.24
    // units apart, so with a limit of 3 the second counts 2.
    const int count =
        (interval > kMinClickInterval && interval < kMaxClickInterval && distance < distanceLimit) ? 2 : 1;
    // Remembered whatever the count was, so a third quick click is measured against the second and
    // gives 2 again, never 3.
    previous = ClickMemory{true, time, x, y};
    return count;
}

} // namespace

// The display is held by reference and must outlive this object. The source is owned and must not
// be null, since the handlers use it unchecked.
DisplayInput::DisplayInput(Display& display, std::unique_ptr<Source> source)
    : mDisplay(display), mSource(std::move(source)) {}

DisplayInput::~DisplayInput() = default;

int DisplayInput::RemapKeypadKey(int key, bool numLock) {
    if (numLock) {
        return key;
    }
    switch (key) {
    case Key::KEYPAD_1:
        return Key::END;
    case Key::KEYPAD_2:
        return Key::DOWN;
    case Key::KEYPAD_3:
        return Key::PAGE_DOWN;
    case Key::KEYPAD_4:
        return Key::LEFT;
    case Key::KEYPAD_6:
        return Key::RIGHT;
    case Key::KEYPAD_7:
        return Key::HOME;
    case Key::KEYPAD_8:
        return Key::UP;
    case Key::KEYPAD_9:
        return Key::PAGE_UP;
    case Key::KEYPAD_DECIMAL:
        return Key::DELETE;
    // Keypad 0, 5, Enter and the operators also end here and keep their keypad codes with Num Lock
    // off.
    default:
        return key;
    }
}

std::string DisplayInput::EncodeUTF8(unsigned int codepoint) {
    // Tested before the cast to int below, so a value too large for int never reaches it.
    if (codepoint > 0x10FFFFu || (codepoint >= 0xD800u && codepoint <= 0xDFFFu)) {
        return std::string();
    }
    unsigned char bytes[4];
    Poco::UTF8Encoding encoding;
    const int length = encoding.convert(static_cast<int>(codepoint), bytes, sizeof(bytes));
    // Checked before the bytes are read, so no text is built from a failed conversion or from
    // beyond the buffer. U+20AC, for example, takes three bytes.
    if (length <= 0 || length > static_cast<int>(sizeof(bytes))) {
        return std::string();
    }
    // The explicit length keeps a zero byte: code point 0 gives a text of size 1, not an empty
    // one.
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

int DisplayInput::UpdateModifiers() {
    // Starts from zero on each call, so a modifier released since the last report drops out. The
    // left and right keys of a pair set the same bit.
    int modifiers = 0;
    if (mSource->IsKeyPressed(Key::LEFT_SHIFT) || mSource->IsKeyPressed(Key::RIGHT_SHIFT)) {
        modifiers |= KeyModifier::SHIFT;
    }
    if (mSource->IsKeyPressed(Key::LEFT_CONTROL) || mSource->IsKeyPressed(Key::RIGHT_CONTROL)) {
        modifiers |= KeyModifier::CTRL;
    }
    if (mSource->IsKeyPressed(Key::LEFT_ALT) || mSource->IsKeyPressed(Key::RIGHT_ALT)) {
        modifiers |= KeyModifier::ALT;
    }
    if (mSource->IsKeyPressed(Key::LEFT_SUPER) || mSource->IsKeyPressed(Key::RIGHT_SUPER)) {
        modifiers |= KeyModifier::CMD;
    }
    // Kept for OnCursorPosition, which stamps drag moves with this value and does not poll the
    // keys itself.
    mModifiers = modifiers;
    return modifiers;
}

void DisplayInput::GetReportedCursorPosition(double& x, double& y) {
    if (!mMotionReported) {
        mSource->GetCursorPosition(x, y);
        return;
    }
    x = mMotionX;
    y = mMotionY;
}

void DisplayInput::OnKey(int key, int scancode, int action, int lockModifiers) {
    // Done before the early returns, so even a report that is then dropped refreshes what
    // GetModifiers gives.
    const int modifiers = UpdateModifiers();
    if (key == 0 || scancode == 0) {
        return;
    }
    // Remapped before the range check, so the code that is checked is the one the display
    // receives.
    key = RemapKeypadKey(key, (lockModifiers & kNumLockBit) != 0);
    if (key < 0 || key >= Display::kKeyCount) {
        return;
    }
    // A repeat goes out as one more key down; the call does not tell the two apart.
    if (action == KEY_PRESS || action == KEY_REPEAT) {
        mDisplay.OnKeyDown(key, modifiers);
    } else if (action == KEY_RELEASE) {
        mDisplay.OnKeyUp(key);
    }
}

void DisplayInput::OnCharacter(unsigned int codepoint) {
    UpdateModifiers();
    std::string text = EncodeUTF8(codepoint);
    if (text.empty()) {
        return;
    }
    mDisplay.OnText(text);
}

void DisplayInput::OnMouseButton(int button, int action) {
    // The window system's left, right and middle buttons.
    static constexpr int kPointerButtons[] = {Pointer::LEFT, Pointer::RIGHT, Pointer::MIDDLE};
    // Also guards the index into kPointerButtons below.
    if (button < 0 || button > 2 || (action != KEY_PRESS && action != KEY_RELEASE)) {
        return;
    }
    double x = 0.0;
    double y = 0.0;
    GetReportedCursorPosition(x, y);
    const int modifiers = UpdateModifiers();
    const int pointerButton = kPointerButtons[button];

    Pointer pointer;
    pointer.id = 0;
    pointer.x = static_cast<float>(x);
    pointer.y = static_cast<float>(y);
    pointer.button = pointerButton;
    pointer.modifiers = modifiers;
    // This clock serves only the click count; the time the pointer carries comes from GetMillis.
    const double now = mSource->GetTime();
    if (action == KEY_PRESS) {
        Display::SetCurrent(&mDisplay);
        // Updated before the event goes out, so a handler asking for the pressed buttons sees the
        // new state. The button number must be below 3, or std::bitset throws.
        mPressedButtons.set(static_cast<std::size_t>(pointerButton));
        pointer.phase = Pointer::DOWN;
        pointer.clickCount = CountClick(Memory().mousePress, now, x, y, kMouseClickDistance);
    } else {
        mPressedButtons.reset(static_cast<std::size_t>(pointerButton));
        pointer.phase = Pointer::UP;
        // Releases are compared with releases and presses with presses, so a double click arrives
        // as press 1, release 1, press 2, release 2.
        pointer.clickCount = CountClick(Memory().mouseRelease, now, x, y, kMouseClickDistance);
    }
    pointer.time = GetMillis();
    mDisplay.OnPointers(std::vector<Pointer>{pointer});
}

void DisplayInput::OnCursorPosition(double x, double y) {
    mMotionReported = true;
    mMotionX = x;
    mMotionY = y;
    if (mPressedButtons.none()) {
        // A hover: a frame only where a view's look follows the pointer.
        mDisplay.MoveCursor(static_cast<float>(x), static_cast<float>(y));
        return;
    }
    // A drag: its frame is asked for with its report.
    mDisplay.SetCursorPosition(static_cast<float>(x), static_cast<float>(y));
    RequestRedraw();
    // Read once, so the pointers of one motion share the same time.
    const double now = GetMillis();
    std::vector<Pointer> pointers;
    // With bits 0 and 2 set, two MOVE pointers for buttons 0 and 2 go out in one call, both with
    // id 0 and the same place.
    for (std::size_t button = 0; button < mPressedButtons.size(); ++button) {
        if (!mPressedButtons.test(button)) {
            continue;
        }
        Pointer pointer;
        pointer.id = 0;
        pointer.x = static_cast<float>(x);
        pointer.y = static_cast<float>(y);
        pointer.time = now;
        pointer.button = static_cast<int>(button);
        pointer.phase = Pointer::MOVE;
        pointer.clickCount = 1;
        pointer.modifiers = mModifiers;
        pointers.push_back(pointer);
    }
    mDisplay.OnPointers(pointers);
}

void DisplayInput::OnTouch(int id, int action, double x, double y) {
    const int modifiers = UpdateModifiers();
    auto& positions = Memory().touchPositions;
    Pointer pointer;
    pointer.id = id;
    pointer.x = static_cast<float>(x);
    pointer.y = static_cast<float>(y);
    pointer.button = Pointer::LEFT;
    pointer.modifiers = modifiers;
    pointer.clickCount = 1;
    switch (action) {
    case TOUCH_DOWN:
        positions[id] = {x, y};
        pointer.phase = Pointer::DOWN;
        break;
    case TOUCH_MOVE: {
        const auto it = positions.find(id);
        // An identifier with no stored place is compared with (0, 0): a first move to (40, 60) is
        // a MOVE and is stored from then on.
        const std::pair<double, double> last = it != positions.end() ? it->second : std::make_pair(0.0, 0.0);
        if (last.first != x || last.second != y) {
            positions[id] = {x, y};
            pointer.phase = Pointer::MOVE;
        } else {
            pointer.phase = Pointer::STATIONARY;
        }
        break;
    }
    case TOUCH_UP:
        positions.erase(id);
        pointer.phase = Pointer::UP;
        // Taps are counted on release only; downs and moves carry 1. Two releases 0.3 s and 10
        // units apart give 2, although a mouse click that far off would give 1.
        pointer.clickCount = CountClick(Memory().touchRelease, mSource->GetTime(), x, y, kTouchTapDistance);
        break;
    default:
        return;
    }
    pointer.time = GetMillis();
    mDisplay.OnPointers(std::vector<Pointer>{pointer});
}

void DisplayInput::OnScroll(double dx, double dy) {
    double x = 0.0;
    double y = 0.0;
    GetReportedCursorPosition(x, y);
    mDisplay.OnScroll(Display::ScrollEventData{static_cast<float>(x), static_cast<float>(y),
                                               static_cast<float>(dx * kScrollFactor),
                                               static_cast<float>(dy * kScrollFactor)});
}

void DisplayInput::OnDrop(int count, const char** paths) {
    std::vector<std::string> list;
    // A null list or a null entry is skipped, but the display is still called, possibly with an
    // empty list.
    if (paths != nullptr) {
        for (int i = 0; i < count; ++i) {
            if (paths[i] != nullptr) {
                list.emplace_back(paths[i]);
            }
        }
    }
    mDisplay.OnDrop(list);
}

} // namespace v
