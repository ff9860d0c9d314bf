#include "document/ZBDocumentLimits.h"

#include <algorithm>

size_t ZBDocumentLimits::MessagesOf(const ZBControl& control) {
    return control.GetMIDIMessages().size() + control.GetOSCMessages().size() +
           control.GetLocalMessages().size() + control.GetGamePadMessages().size();
}

ZBDocumentLimits::Tally ZBDocumentLimits::Count(const ZBControl& control) {
    Tally tally;
    tally.controls = 1;
    tally.messages = MessagesOf(control);
    size_t deepest = 0;
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        const Tally below = Count(*child);
        tally.controls += below.controls;
        tally.messages += below.messages;
        deepest = std::max(deepest, below.depth);
    }
    tally.depth = 1 + deepest;
    return tally;
}

std::string ZBDocumentLimits::CheckDocument(const Tally& tally) {
    if (tally.depth > kMaxControlDepth)
        return "Controls can nest at most " + std::to_string(kMaxControlDepth) + " levels deep.";
    if (tally.controls > kMaxControls)
        return "A document can hold at most " + std::to_string(kMaxControls) + " controls.";
    if (tally.messages > kMaxMessages)
        return "A document can hold at most " + std::to_string(kMaxMessages) + " messages.";
    return std::string();
}

std::string ZBDocumentLimits::CheckGrowth(const Tally& before, const Tally& after) {
    Tally grown;
    grown.depth = after.depth > before.depth ? after.depth : 0;
    grown.controls = after.controls > before.controls ? after.controls : 0;
    grown.messages = after.messages > before.messages ? after.messages : 0;
    return CheckDocument(grown);
}
