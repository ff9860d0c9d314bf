#pragma once

#include "model/ZBConnectedMessageDesc.h"
#include "model/ZBOSCMessagePart.h"
#include "v_base/v_RefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

class ZBControl;

/// An OSC message of a control: an address built from parts and a list of arguments, sent when
/// one of the control's values changes and matched against arriving OSC.
class ZBOSCMessageDesc : public v::RefCounted, public ZBConnectedMessageDesc {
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

    /// The address parts, in order.
    const std::vector<ZBOSCMessagePart>& GetPath() const { return mPath; }
    std::vector<ZBOSCMessagePart>& GetPath() { return mPath; }
    void SetPath(const std::vector<ZBOSCMessagePart>& path) { mPath = path; }
    const std::vector<ZBOSCMessagePart>& GetArguments() const { return mArguments; }
    std::vector<ZBOSCMessagePart>& GetArguments() { return mArguments; }
    void SetArguments(const std::vector<ZBOSCMessagePart>& arguments) { mArguments = arguments; }
    /// The bytes of the last packet sent while noDuplicates was on.
    const std::string& GetLastSent() const { return mLastSent; }
    std::string& GetLastSent() { return mLastSent; }
    void SetLastSent(const std::string& lastSent) { mLastSent = lastSent; }
    /// The message editor's selection: a part of the arguments (true) or of the path (false).
    bool IsSelectedIsArgument() const { return mSelectedIsArgument; }
    void SetSelectedIsArgument(bool selectedIsArgument) { mSelectedIsArgument = selectedIsArgument; }
    int32_t GetSelectedIndex() const { return mSelectedIndex; }
    void SetSelectedIndex(int32_t selectedIndex) { mSelectedIndex = selectedIndex; }
    /// The concrete address under which the description sits in the OSC address tree.
    const std::string& GetInsertPath() const { return mInsertPath; }
    std::string& GetInsertPath() { return mInsertPath; }
    void SetInsertPath(const std::string& insertPath) { mInsertPath = insertPath; }
    /// The control a script last reached the description through (not counted).
    ZBControl* GetOwner() const { return mOwner; }
    void SetOwner(ZBControl* owner) { mOwner = owner; }

private:
    std::vector<ZBOSCMessagePart> mPath;
    std::vector<ZBOSCMessagePart> mArguments;
    std::string mLastSent;
    bool mSelectedIsArgument = false;
    int32_t mSelectedIndex = -1;
    std::string mInsertPath;
    ZBControl* mOwner = nullptr;
};
