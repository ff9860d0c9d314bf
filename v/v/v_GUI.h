#pragma once

// The GUI root of a display. It subscribes to the display's input events and routes
// them to its views; here it keeps only what a display relies on: the subscriptions,
// making its display current when pointers arrive, closing popups when the orientation
// changes, and the popup and input resets a display asks for on focus loss.

#include "v/v_Display.h"

#include <string>
#include <vector>

namespace v {

class GUI {
public:
    explicit GUI(Display* display);
    virtual ~GUI();

    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    // Closes every open popup.
    void ClosePopups();
    // Cancels every captured pointer and clears the keyboard focus.
    void ResetInput();

    Display* GetDisplay() const { return mDisplay; }

private:
    bool OnOrientation(void* sender, DisplayOrientation::Type& orientation);
    bool OnKey(void* sender, Display::KeyEventData& key);
    bool OnText(void* sender, std::string& text);
    bool OnTextEdit(void* sender, Display::TextEditEventData& edit);
    bool OnScroll(void* sender, Display::ScrollEventData& scroll);
    bool OnPointers(void* sender, std::vector<Pointer>& pointers);

    Display* mDisplay;
};

} // namespace v
