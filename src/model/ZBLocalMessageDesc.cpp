/*
 * Copies, compares and prints the settings of a local message. The printed form reads the target
 * control's name at the time of the call, so it follows a rename.
 */
#include "model/ZBLocalMessageDesc.h"

#include "model/ZBControl.h"

// The base is built fresh, so the copy doesn't inherit the source's reference count.
ZBLocalMessageDesc::ZBLocalMessageDesc(const ZBLocalMessageDesc& other)
    : v::RefCounted(), mEnabled(other.mEnabled), mTriggers(other.mTriggers), mType(other.mType),
      mValue(other.mValue), mConversion(other.mConversion), mScaleMin(other.mScaleMin),
      mScaleMax(other.mScaleMax), mTarget(other.mTarget), mDstType(other.mDstType), mDstVar(other.mDstVar),
      mDstID(other.mDstID) {}

ZBLocalMessageDesc& ZBLocalMessageDesc::operator=(const ZBLocalMessageDesc& other) {
    if (this == &other)
        return *this;
    mEnabled = other.mEnabled;
    mTriggers = other.mTriggers;
    mType = other.mType;
    mValue = other.mValue;
    mConversion = other.mConversion;
    mScaleMin = other.mScaleMin;
    mScaleMax = other.mScaleMax;
    mTarget = other.mTarget;
    mDstType = other.mDstType;
    mDstVar = other.mDstVar;
    mDstID = other.mDstID;
    return *this;
}

bool ZBLocalMessageDesc::operator==(const ZBLocalMessageDesc& other) const {
    // Targets compare by identity: two controls with equal contents still differ, while two null
    // targets match.
    return mEnabled == other.mEnabled && mTriggers == other.mTriggers && mType == other.mType &&
           mValue == other.mValue && mScaleMin == other.mScaleMin && mScaleMax == other.mScaleMax &&
           mConversion == other.mConversion && mTarget.Get() == other.mTarget.Get() &&
           mDstType == other.mDstType && mDstVar == other.mDstVar;
}

std::string ZBLocalMessageDesc::ToString() const {
    std::string target;
    // Without a target control the right side stays empty, and mDstVar is left out too.
    if (const ZBControl* control = mTarget.Get())
        target = control->GetPropertyString("name", "") + " " + mDstVar;
    // An INDEX source prints as "i", whatever mValue holds.
    std::string source = mType == ZBMessagePartSource::INDEX ? std::string("i") : mValue;
    // Sources of up to 12 bytes stay whole, since 10 bytes plus three dots already take 13.
    if (source.size() > 12) {
        // Cut at 10 bytes, backing off so that no UTF-8 sequence is split.
        size_t cut = 10;
        // Continuation bytes have the top bits 10. If a three-byte character fills bytes 8 to 10,
        // the cut moves from 10 back to 8 and drops the whole character.
        while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80)
            --cut;
        source = source.substr(0, cut) + "...";
    }
    return source + " \xE2\x86\x92 " + target;
}
