/*
 * Copies, compares and prints gamepad message settings, field by field.
 */
#include "model/ZBGamePadMessageDesc.h"

// The base is built fresh instead of copied, so the new object doesn't take over the reference
// count of the source.
ZBGamePadMessageDesc::ZBGamePadMessageDesc(const ZBGamePadMessageDesc& other)
    : v::RefCounted(), mEnabled(other.mEnabled), mConnections(other.mConnections), mType(other.mType),
      mConversion(other.mConversion), mScaleMin(other.mScaleMin), mScaleMax(other.mScaleMax),
      mTargetType(other.mTargetType), mTargetVar(other.mTargetVar) {}

ZBGamePadMessageDesc& ZBGamePadMessageDesc::operator=(const ZBGamePadMessageDesc& other) {
    if (this == &other)
        return *this;
    // Only the settings are assigned; the base stays untouched, because the holders of this object
    // remain the same.
    mEnabled = other.mEnabled;
    mConnections = other.mConnections;
    mType = other.mType;
    mConversion = other.mConversion;
    mScaleMin = other.mScaleMin;
    mScaleMax = other.mScaleMax;
    mTargetType = other.mTargetType;
    mTargetVar = other.mTargetVar;
    return *this;
}

bool ZBGamePadMessageDesc::operator==(const ZBGamePadMessageDesc& other) const {
    return mEnabled == other.mEnabled && mConnections == other.mConnections && mType == other.mType &&
           mConversion == other.mConversion && mScaleMin == other.mScaleMin && mScaleMax == other.mScaleMax &&
           mTargetType == other.mTargetType && mTargetVar == other.mTargetVar;
}

std::string ZBGamePadMessageDesc::ToString() const {
    // The escaped bytes are the UTF-8 arrow; the space after them also ends the last hex escape.
    return v::GamePadInput::ToString(mType) + " \xE2\x86\x92 " + mTargetVar;
}
