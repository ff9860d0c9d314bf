#include "surface/ZBControlPointerHandler.h"

#include <utility>

ZBControlPointerHandler::ZBControlPointerHandler() {
    ZBPointerSource::Install(this);
}

ZBControlPointerHandler::~ZBControlPointerHandler() {
    if (ZBPointerSource::Get() == this)
        ZBPointerSource::Install(nullptr);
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
    entry.control = ZBControl::Ptr(control, true);
    entry.pointers = std::move(pointers);
}

void ZBControlPointerHandler::ClearPointers() {
    mPointers.clear();
}
