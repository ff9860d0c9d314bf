#pragma once

// One pointer sample of a display: the mouse (id 0) or one touch.

namespace v {

struct Pointer {
    /// Phases of a sample.
    enum Phase : int {
        STATIONARY = 0, // a touch reported again without movement
        DOWN = 1,
        MOVE = 2,
        UP = 3,
        CANCEL = 4, // sent by the GUI when it drops a captured pointer; never by a display
    };
    /// Buttons of a sample (touches are always LEFT).
    enum Button : int {
        LEFT = 0,
        MIDDLE = 1,
        RIGHT = 2,
    };

    /// 0 for the mouse, the window system's identifier for a touch.
    int id = 0;
    /// Window coordinates.
    float x = 0.0f;
    float y = 0.0f;
    /// Milliseconds of v::GetMillis.
    double time = 0.0;
    int button = LEFT;
    int phase = STATIONARY;
    /// 1, or 2 for the second click or tap of a double click or tap.
    int clickCount = 1;
    /// Modifier bits (v::KeyModifier).
    int modifiers = 0;

    bool operator==(const Pointer&) const = default;
};

} // namespace v
