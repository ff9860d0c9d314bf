/*
 * Gives an address part or argument its display text and a colour chosen by its source.
 */
#include "model/ZBOSCMessagePart.h"

namespace {

// An editor palette colour at double brightness.
v::ColorRGBA Brightened(const char* hex) {
    // Alpha keeps its value. The largest channel used below is 5A, which doubles to B4, so none
    // passes FF.
    v::ColorRGBA colour = v::ColorRGBA::FromHexString(hex);
    colour.r *= 2.0f;
    colour.g *= 2.0f;
    colour.b *= 2.0f;
    return colour;
}

} // namespace

std::string ZBOSCMessagePart::GetText() const {
    return type == ZBMessagePartSource::INDEX ? std::string("i") : value;
}

v::ColorRGBA ZBOSCMessagePart::GetColor() const {
    // The colours are static, so the hex texts are parsed on the first call only.
    static const v::ColorRGBA valueColour = Brightened("37485A");
    static const v::ColorRGBA indexColour = Brightened("4c4c39");
    static const v::ColorRGBA propertyColour = Brightened("5A4737");
    switch (type) {
    case ZBMessagePartSource::VALUE:
        return valueColour;
    case ZBMessagePartSource::INDEX:
        return indexColour;
    case ZBMessagePartSource::PROPERTY:
        return propertyColour;
    default:
        // CONSTANT lands here, as does any code without a case.
        return v::ColorRGBA::lightGray;
    }
}
