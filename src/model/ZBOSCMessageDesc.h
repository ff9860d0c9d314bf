#pragma once

#include "model/ZBConnectionBits.h"
#include "model/ZBOSCMessagePart.h"
#include "model/ZBTriggerCondition.h"
#include "v/v_RefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

class ZBControl;

/// An OSC message of a control: an address built from parts and a list of arguments, sent when
/// one of the control's values changes and matched against arriving OSC.
class ZBOSCMessageDesc : public v::RefCounted {
public:
    ZBOSCMessageDesc() = default;
    /// A new, independent description; the duplicate state, tree address and owner start empty.
    ZBOSCMessageDesc(const ZBOSCMessageDesc& other);
    /// Copies the same fields; this description keeps its own duplicate state, tree address and owner.
    ZBOSCMessageDesc& operator=(const ZBOSCMessageDesc& other);
    ~ZBOSCMessageDesc() override = default;

    /// Flags, connections, triggers, address parts and arguments; not the editor selection.
    bool operator==(const ZBOSCMessageDesc& other) const;
    bool operator!=(const ZBOSCMessageDesc& other) const { return !(*this == other); }

    /// The address: constant parts as written; the others evaluated on the control when one is
    /// given (a GRID's first cell stands in for it, and its INDEX parts show as "i"), else their
    /// names ("i" for INDEX).
    std::string GetAddress(const ZBControl* control = nullptr) const;
    /// The argument names ("i" for INDEX), each followed by a space, trailing blanks removed.
    std::string GetArgumentText() const;
    /// GetAddress, a space, GetArgumentText.
    std::string ToString(const ZBControl* control = nullptr) const;

    bool mEnabled = true;
    bool mSend = true;
    bool mReceive = true;
    bool mFeedback = false;
    bool mNoDuplicates = false;
    ZBConnectionBits<10> mConnections = ZBConnectionBits<10>::All();
    ZBTriggerMap mTriggers;
    std::vector<ZBOSCMessagePart> mPath;
    std::vector<ZBOSCMessagePart> mArguments;
    /// The bytes of the last packet sent while noDuplicates was on.
    std::string mLastSent;
    /// The message editor's selection: a part of the arguments (true) or of the path (false).
    bool mSelectedIsArgument = false;
    int32_t mSelectedIndex = -1;
    /// The concrete address under which the description sits in the OSC address tree.
    std::string mInsertPath;
    ZBControl* mOwner = nullptr;
};
