#pragma once

#include "model/ValueType.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBTriggerCondition.h"
#include "v/v_Link.h"
#include "v/v_RefCounted.h"

#include <string>

class ZBControl;

/// A local message of a control: a change of one of its values sets a value or property of
/// another control of the same document.
class ZBLocalMessageDesc : public v::RefCounted {
public:
    ZBLocalMessageDesc() = default;
    /// Copies every field; the copy's target link points at the same control. The owner starts empty.
    ZBLocalMessageDesc(const ZBLocalMessageDesc& other);
    /// Copies the same fields; this description keeps its own owner.
    ZBLocalMessageDesc& operator=(const ZBLocalMessageDesc& other);
    ~ZBLocalMessageDesc() override = default;

    /// Every field but dstID and the owner; the targets compare as the same control (or both none).
    bool operator==(const ZBLocalMessageDesc& other) const;
    bool operator!=(const ZBLocalMessageDesc& other) const { return !(*this == other); }

    /// "source → target name value"; a source of more than 12 bytes is cut to 10 and "...".
    std::string ToString() const;

    bool mEnabled = true;
    ZBTriggerMap mTriggers;
    ZBMessagePartSource::Type mType = ZBMessagePartSource::VALUE;
    std::string mValue;
    ValueType::Type mConversion = ValueType::FLOAT;
    float mScaleMin = 0.0f;
    float mScaleMax = 1.0f;
    v::Link<ZBControl> mTarget;
    ZBMessagePartSource::Type mDstType = ZBMessagePartSource::VALUE;
    std::string mDstVar;
    /// The target's id as read from a document; resolves mTarget once after loading.
    std::string mDstID;
    ZBControl* mOwner = nullptr;
};
