/*
 * Copies, compares and prints the description of one OSC message. The text is the address, joined
 * from the path parts without separators, then the arguments, joined with spaces. Only the address
 * is evaluated on a control; arguments appear by name or constant text.
 */
#include "model/ZBOSCMessageDesc.h"

#include "model/ZBControl.h"

#include <sstream>

// The reference base is built afresh, so the copy does not take over the other's count.
ZBOSCMessageDesc::ZBOSCMessageDesc(const ZBOSCMessageDesc& other)
    : v::RefCounted(), ZBConnectedMessageDesc(other), mPath(other.mPath), mArguments(other.mArguments),
      mSelectedIsArgument(other.mSelectedIsArgument), mSelectedIndex(other.mSelectedIndex) {}

ZBOSCMessageDesc& ZBOSCMessageDesc::operator=(const ZBOSCMessageDesc& other) {
    if (this == &other)
        return *this;
    ZBConnectedMessageDesc::operator=(other);
    mPath = other.mPath;
    mArguments = other.mArguments;
    mSelectedIsArgument = other.mSelectedIsArgument;
    mSelectedIndex = other.mSelectedIndex;
    return *this;
}

bool ZBOSCMessageDesc::operator==(const ZBOSCMessageDesc& other) const {
    return SharedEquals(other) && mPath == other.mPath && mArguments == other.mArguments;
}

std::string ZBOSCMessageDesc::GetAddress(const ZBControl* control) const {
    std::ostringstream address;
    if (control == nullptr) {
        for (const ZBOSCMessagePart& part : mPath)
            address << part.GetText();
        return address.str();
    }
    const bool isGrid = control->GetType() == ZBControlType::GRID;
    // A GRID's messages live on its cells: the first cell evaluates the parts. Generated grids
    // always have one; an empty grid evaluates on itself.
    const ZBControl* evaluated = control;
    // The checks on the list and on its first entry must come before the cell is used.
    if (isGrid && !control->GetChildren().empty() && !control->GetChildren().front().isNull())
        evaluated = control->GetChildren().front().get();
    for (const ZBOSCMessagePart& part : mPath) {
        // Constants go out as written, with no conversion or scaling. On a GRID, the constant
        // "/pad" followed by an INDEX part gives "/padi".
        if (part.type == ZBMessagePartSource::CONSTANT)
            address << part.value;
        else if (part.type == ZBMessagePartSource::INDEX && isGrid)
            address << "i";
        else
            ZBControl::WriteMessagePart(*evaluated, part, address);
    }
    return address.str();
}

std::string ZBOSCMessageDesc::GetArgumentText() const {
    std::string text;
    for (const ZBOSCMessagePart& part : mArguments) {
        text += part.GetText();
        text += ' ';
    }
    // This also trims blanks that belong to the last argument: "a" and "b " give "a b". If nothing
    // but blanks is found, the whole text is erased.
    const size_t end = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string ZBOSCMessageDesc::ToString(const ZBControl* control) const {
    // The separator stays when there are no arguments, so "/x" alone gives "/x ".
    return GetAddress(control) + " " + GetArgumentText();
}
