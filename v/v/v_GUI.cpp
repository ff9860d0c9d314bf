/*
 * Ties a GUI object to the input events of one display for exactly as long as the object lives:
 * the constructor subscribes and the destructor unsubscribes. The handlers all return false, and
 * only two do more than that: an orientation change closes popups, and arriving pointers make the
 * display current.
 */
#include "v/v_GUI.h"

namespace v {

// A null display is allowed: nothing is subscribed, and the destructor skips the removal in the
// same way.
GUI::GUI(Display* display) : mDisplay(display) {
    if (mDisplay == nullptr) {
        return;
    }
    mDisplay->OrientationEvent.AddHandler(
        EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientation));
    mDisplay->KeyEvent.AddHandler(EventHandler<GUI, Display::KeyEventData>(this, &GUI::OnKey));
    mDisplay->TextEvent.AddHandler(EventHandler<GUI, std::string>(this, &GUI::OnText));
    mDisplay->TextEditEvent.AddHandler(EventHandler<GUI, Display::TextEditEventData>(this, &GUI::OnTextEdit));
    mDisplay->ScrollEvent.AddHandler(EventHandler<GUI, Display::ScrollEventData>(this, &GUI::OnScroll));
    mDisplay->PointerEvent.AddHandler(EventHandler<GUI, std::vector<Pointer>>(this, &GUI::OnPointers));
}

// Each removal builds a handler from the same object and method as the one added, so a new
// subscription in the constructor needs its counterpart here. The display is dereferenced, so it
// must outlive this object.
GUI::~GUI() {
    if (mDisplay == nullptr) {
        return;
    }
    mDisplay->OrientationEvent.RemoveHandler(
        EventHandler<GUI, DisplayOrientation::Type>(this, &GUI::OnOrientation));
    mDisplay->KeyEvent.RemoveHandler(EventHandler<GUI, Display::KeyEventData>(this, &GUI::OnKey));
    mDisplay->TextEvent.RemoveHandler(EventHandler<GUI, std::string>(this, &GUI::OnText));
    mDisplay->TextEditEvent.RemoveHandler(
        EventHandler<GUI, Display::TextEditEventData>(this, &GUI::OnTextEdit));
    mDisplay->ScrollEvent.RemoveHandler(EventHandler<GUI, Display::ScrollEventData>(this, &GUI::OnScroll));
    mDisplay->PointerEvent.RemoveHandler(EventHandler<GUI, std::vector<Pointer>>(this, &GUI::OnPointers));
}

void GUI::ClosePopups() {
    // No popup is ever open yet.
}

void GUI::ResetInput() {
    // No pointer is ever captured and no view focused yet.
}

bool GUI::OnOrientation(void*, DisplayOrientation::Type&) {
    ClosePopups();
    return false;
}

bool GUI::OnKey(void*, Display::KeyEventData&) {
    return false;
}

bool GUI::OnText(void*, std::string&) {
    return false;
}

bool GUI::OnTextEdit(void*, Display::TextEditEventData&) {
    return false;
}

bool GUI::OnScroll(void*, Display::ScrollEventData&) {
    return false;
}

bool GUI::OnPointers(void*, std::vector<Pointer>&) {
    Display::SetCurrent(mDisplay);
    return false;
}

} // namespace v
