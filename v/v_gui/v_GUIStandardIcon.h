#pragma once

// A small view that draws one of the toolkit's built-in vector symbols (arrows, chevrons, check
// mark, plus and minus, warning sign, activity spinner...) scaled to its frame, in its foreground
// colour. It keeps no state besides its settings: the type and the insets are read at every
// draw, and the activity spinner follows the framework clock. It takes no pointer. Main thread
// only; drawing never fails (an unknown type or an empty rectangle draws nothing visible).

#include "v_base/v_GUISizing.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>

namespace v {

class GUIStandardIcon : public GUIView {
public:
    using Ptr = RefPtr<GUIStandardIcon>;

    /// The symbols; any other value draws nothing, as NONE does.
    enum Type : int32_t {
        NONE = 0,
        RECTANGLE = 1,
        RECTANGLE_FILLED = 2,
        CIRCLE = 3,
        CIRCLE_FILLED = 4,
        PLUS = 5,
        MINUS = 6,
        CROSS = 7,
        CHECK = 8,
        TRIANGLE_UP = 9,
        TRIANGLE_DOWN = 10,
        TRIANGLE_LEFT = 11,
        TRIANGLE_RIGHT = 12,
        BOX_PLUS = 13,
        BOX_MINUS = 14,
        REFRESH = 15,
        SPEAKER = 16,
        SPEAKER_1 = 17,
        SPEAKER_2 = 18,
        SPEAKER_3 = 19,
        WARNING = 20,
        DOCUMENT = 21,
        FOLDER = 22,
        ACTIVITY = 23,
        LOCK = 24,
        ROTATE_LEFT = 25,
        ROTATE_RIGHT = 26,
        SEARCH = 27,
        EYE = 28,
        MENU = 29,
        BARS_LEFT = 30,
        BARS_RIGHT = 31,
        CHEVRON_DOWN = 32,
        CHEVRON_UP = 33,
        CHEVRON_LEFT = 34,
        CHEVRON_RIGHT = 35,
        RUNE = 36,
    };

    /// Type NONE; background transparent, foreground "icon.color".
    GUIStandardIcon();
    explicit GUIStandardIcon(int32_t type);
    ~GUIStandardIcon() override = default;

    /// Draws the symbol into the frame shrunk by the insets (times the view scale).
    void DrawContent(Graphics2D& g) override;

    void SetType(int32_t type) { mType = type; }
    int32_t GetType() const { return mType; }
    /// Margins inside the frame in unscaled units; changing them needs no relayout.
    void SetInsets(const GUIInsets& insets) { mInsets = insets; }
    const GUIInsets& GetInsets() const { return mInsets; }

private:
    int32_t mType = NONE;
    GUIInsets mInsets;
};

} // namespace v
