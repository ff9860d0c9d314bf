/*
 * Keeps each control's pointer records in a map keyed by the control's address, and translates
 * pointer states into the script's numbering. SetPointers replaces a control's whole list;
 * GetPointers returns a copy.
 */
#include "ZBControlPointerHandler.h"

#include <utility>

// States 0 and 1 trade places; 2 stays, and anything else, such as 7, becomes 3.
int32_t ZBPointerStateForScript(int32_t state) {
    switch (state) {
    case 0:
        return 1; // ACTIVE
    case 1:
        return 0; // BEGIN
    case 2:
        return 2; // MOVE
    default:
        return 3; // END
    }
}

ZBControlPointerHandler& ZBControlPointerHandler::GetInstance() {
    static ZBControlPointerHandler handler;
    return handler;
}

ZBControlPointerHandler::PointerList ZBControlPointerHandler::GetPointers(const ZBControl& control) const {
    auto it = mPointers.find(&control);
    return it != mPointers.end() ? it->second.pointers : PointerList();
}

void ZBControlPointerHandler::SetPointers(ZBControl* control, PointerList pointers) {
    if (control == nullptr)
        return;
    if (pointers.empty()) {
        mPointers.erase(control);
        return;
    }
    Entry& entry = mPointers[control];
    // Holding the control here keeps its address, the map key, from being reused by another
    // control while the entry exists.
    entry.control = ZBControl::Ptr(control, true);
    entry.pointers = std::move(pointers);
}

void ZBControlPointerHandler::ClearPointers() {
    mPointers.clear();
}
