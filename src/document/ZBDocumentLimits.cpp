/*
 * Measures what a document holds and turns it into an upper bound on its saved text. Count walks a
 * control tree, summing what CountOwn finds for each control and keeping the deepest branch; the
 * overload with includes adds the shared scripts. BoundBytes and BoundElements multiply the counts
 * by fixed costs and add the text share gathered in Extra. CheckDocument and CheckGrowth compare
 * the counts alone with their limits, so the text limits need MayPassTextLimits as well.
 */
#include "document/ZBDocumentLimits.h"

#include "document/ZBDocument.h"
#include "model/ZBControlDefaults.h"

#include <algorithm>

namespace {

constexpr size_t kEscape = ZBDocumentLimits::kEscapeFactor;

// Bytes and elements beyond the counted parts: texts at their most escaped, pieces at their most.
struct Extra {
    size_t bytes = 0;
    size_t elements = 0;

    // A text of 10 bytes adds 60 bytes and no element; callers count elements through Pieces.
    void Text(const std::string& text) { bytes += kEscape * text.size(); }
    void Pieces(size_t count) {
        // Three pieces, for example, add 768 bytes and 24 elements, before any text they carry.
        bytes += count * ZBDocumentLimits::kBytesPerPiece;
        elements += count * ZBDocumentLimits::kElementsPerPiece;
    }
};

template <typename Description>
void AddTriggers(const Description& message, Extra& extra) {
    extra.Pieces(message.GetTriggers().size());
    // Only the variable's name has a length of its own to count; the condition has to fit in the
    // room of its piece.
    for (const auto& [var, condition] : message.GetTriggers())
        extra.Text(var);
}

void AddParts(const std::vector<ZBOSCMessagePart>& parts, Extra& extra) {
    extra.Pieces(parts.size());
    for (const ZBOSCMessagePart& part : parts)
        extra.Text(part.value);
}

// The texts of the properties and values, counted again only when the control changed since.
void AddPropertyTexts(const ZBControl& control, Extra& extra) {
    // A reference into the control, so the assignment below stores the new count there although
    // the control is const.
    ZBControl::TextTally& kept = control.GetTextTally();
    if (kept.revision != control.GetRevision()) {
        Extra counted;
        const ZBControlDefaults& defaults = ZBControlDefaults::ForType(control.GetType());
        const ZBControl::PropertyMap& properties = control.GetProperties();
        // Sizes are compared, not keys, so which properties are extra is not worked out: with 12
        // properties against 10 defaults, 2 pieces and all 12 keys are counted. The test also
        // keeps the unsigned subtraction from wrapping when there are fewer.
        const bool added = properties.size() > defaults.properties.size();
        if (added)
            counted.Pieces(properties.size() - defaults.properties.size());
        for (const auto& [key, property] : properties) {
            if (added)
                counted.Text(key);
            if (const std::string* text = property.FindText())
                counted.Text(*text);
        }
        const ZBControl::ValueMap& values = control.GetValueMap();
        // The same rule as for the properties, with the type's default values as the measure.
        const bool addedValues = values.size() > defaults.values.size();
        if (addedValues)
            counted.Pieces(values.size() - defaults.values.size());
        for (const auto& [key, value] : values) {
            if (addedValues)
                counted.Text(key);
            if (value.GetType() == ValueType::STRING)
                counted.Text(value.ToString(ValueField::DEFAULT));
        }
        // Count and revision are stored together. A text changed without a new revision would go
        // on being answered with the old count.
        kept = ZBControl::TextTally{control.GetRevision(), counted.bytes, counted.elements};
    }
    extra.bytes += kept.bytes;
    extra.elements += kept.elements;
}

// Only the property and value texts are remembered between counts; the id and the message texts
// are read again each time.
void AddOwnTexts(const ZBControl& control, Extra& extra) {
    extra.Text(control.GetID());
    AddPropertyTexts(control, extra);
    for (const auto& message : control.GetMIDIMessages()) {
        AddTriggers(*message, extra);
        // Written as two hexadecimal digits a byte.
        extra.bytes += 2 * message->GetMessage().GetSysex().size();
        for (const ZBMIDIMessageValue& slot : message->GetValues())
            extra.Text(slot.key);
    }
    for (const auto& message : control.GetOSCMessages()) {
        AddTriggers(*message, extra);
        AddParts(message->GetPath(), extra);
        AddParts(message->GetArguments(), extra);
    }
    for (const auto& message : control.GetLocalMessages()) {
        AddTriggers(*message, extra);
        extra.Text(message->GetValue());
        extra.Text(message->GetDstVar());
        // The target is counted by its id, so a message without one adds nothing here.
        if (const ZBControl* target = message->GetTarget())
            extra.Text(target->GetID());
    }
    for (const auto& message : control.GetGamePadMessages())
        extra.Text(message->GetTargetVar());
}

} // namespace

size_t ZBDocumentLimits::MessagesOf(const ZBControl& control) {
    return control.GetMIDIMessages().size() + control.GetOSCMessages().size() +
           control.GetLocalMessages().size() + control.GetGamePadMessages().size();
}

ZBDocumentLimits::Tally ZBDocumentLimits::CountOwn(const ZBControl& control) {
    Tally tally;
    tally.controls = 1;
    tally.messages = MessagesOf(control);
    tally.depth = 1;
    Extra extra;
    AddOwnTexts(control, extra);
    tally.textBytes = extra.bytes;
    tally.textElements = extra.elements;
    return tally;
}

// For a root with two children, one of which has a child itself, this gives 4 controls and depth
// 3.
ZBDocumentLimits::Tally ZBDocumentLimits::Count(const ZBControl& control) {
    Tally tally = CountOwn(control);
    // Stays 0 for a control without children, which gives it depth 1.
    size_t deepest = 0;
    for (const ZBControl::Ptr& child : control.GetChildren()) {
        const Tally below = Count(*child);
        tally.controls += below.controls;
        tally.messages += below.messages;
        tally.textBytes += below.textBytes;
        tally.textElements += below.textElements;
        // Levels of sibling branches do not add up, unlike the other counts, so the largest is
        // kept.
        deepest = std::max(deepest, below.depth);
    }
    tally.depth = 1 + deepest;
    return tally;
}

ZBDocumentLimits::Tally ZBDocumentLimits::Count(const ZBControl& root,
                                                const std::vector<v::RefPtr<ZBScriptInclude>>& includes) {
    Tally tally = Count(root);
    Extra extra;
    // A script named with 4 bytes and holding 100 bytes of source adds 256 + 6 * 104 = 880 bytes
    // and 8 elements. Scripts change neither the control count nor the depth.
    extra.Pieces(includes.size());
    for (const ZBScriptInclude::Ptr& include : includes) {
        extra.Text(include->GetName());
        extra.Text(include->GetSource());
    }
    tally.textBytes += extra.bytes;
    tally.textElements += extra.elements;
    return tally;
}

ZBDocumentLimits::Tally ZBDocumentLimits::Count(const ZBDocument& document) {
    // The document must have a root, which is dereferenced here.
    return Count(*document.GetRoot(), document.GetIncludes());
}

size_t ZBDocumentLimits::BoundBytes(const Tally& tally) {
    // 10 controls, 20 messages and 600 text bytes give 40960 + 20480 + 600 = 62040.
    return tally.controls * kBytesPerControl + tally.messages * kBytesPerMessage + tally.textBytes;
}

size_t ZBDocumentLimits::BoundElements(const Tally& tally) {
    return tally.controls * kElementsPerControl + tally.messages * kElementsPerMessage + tally.textElements;
}

bool ZBDocumentLimits::MayPassTextLimits(const Tally& tally) {
    // Either bound alone is enough, and a bound equal to its limit still fits. A document with the
    // most controls and messages therefore stays within the byte limit as long as its texts take
    // no more than kTextRoom.
    return BoundBytes(tally) > kMaxTextSize || BoundElements(tally) > kMaxElements;
}

std::string ZBDocumentLimits::TextSizeRefusal() {
    return "A document's saved text can be at most " + std::to_string(kMaxTextSize) + " bytes.";
}

std::string ZBDocumentLimits::TextElementsRefusal() {
    return "A document's saved text can hold at most " + std::to_string(kMaxElements) + " elements.";
}

std::string ZBDocumentLimits::CheckDocument(const Tally& tally) {
    // Only the first limit passed is reported, in the order depth, controls, messages. A count
    // equal to its limit is accepted.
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
    // A count that did not grow is left at 0, which passes no limit, so each one is judged by
    // itself. Going from 17000 controls to 16500 is accepted, from 16500 to 17000 refused, and
    // added messages are still checked while the controls shrink.
    grown.depth = after.depth > before.depth ? after.depth : 0;
    grown.controls = after.controls > before.controls ? after.controls : 0;
    grown.messages = after.messages > before.messages ? after.messages : 0;
    return CheckDocument(grown);
}
