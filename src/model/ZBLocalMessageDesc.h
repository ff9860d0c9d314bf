#pragma once

#include "model/ValueType.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBTriggerCondition.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Link.h"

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

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    const ZBTriggerMap& GetTriggers() const { return mTriggers; }
    ZBTriggerMap& GetTriggers() { return mTriggers; }
    void SetTriggers(const ZBTriggerMap& triggers) { mTriggers = triggers; }
    /// The source: what of this control is read, and its name.
    ZBMessagePartSource::Type GetType() const { return mType; }
    void SetType(ZBMessagePartSource::Type type) { mType = type; }
    const std::string& GetValue() const { return mValue; }
    void SetValue(const std::string& value) { mValue = value; }
    ValueType::Type GetConversion() const { return mConversion; }
    void SetConversion(ValueType::Type conversion) { mConversion = conversion; }
    float GetScaleMin() const { return mScaleMin; }
    void SetScaleMin(float scaleMin) { mScaleMin = scaleMin; }
    float GetScaleMax() const { return mScaleMax; }
    void SetScaleMax(float scaleMax) { mScaleMax = scaleMax; }
    /// The target control (weak).
    ZBControl* GetTarget() const { return mTarget.Get(); }
    void SetTarget(ZBControl* target) { mTarget.Set(target); }
    /// What of the target is set, and its name.
    ZBMessagePartSource::Type GetDstType() const { return mDstType; }
    void SetDstType(ZBMessagePartSource::Type dstType) { mDstType = dstType; }
    const std::string& GetDstVar() const { return mDstVar; }
    void SetDstVar(const std::string& dstVar) { mDstVar = dstVar; }
    /// The target's id as read from a document; resolves the target once after loading.
    const std::string& GetDstID() const { return mDstID; }
    void SetDstID(const std::string& dstID) { mDstID = dstID; }
    /// The control a script last reached the description through (not counted).
    ZBControl* GetOwner() const { return mOwner; }
    void SetOwner(ZBControl* owner) { mOwner = owner; }

private:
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
    std::string mDstID;
    ZBControl* mOwner = nullptr;
};
