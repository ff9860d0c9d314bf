// The reader's limits and the writer agree: a document at each limit is saved and read back equal,
// and one the reader would take but whose saved text it could not read again is refused at once.
#include "document/ZBControl_testutil.h"
#include "files/ZBDocumentLoader.h"
#include "v_base/v_File.h"
#include "v_base/v_XML.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Limits = ZBDocumentLimits;
using DocumentList = ZBDocumentLoader::DocumentList;

const ZBControlType::Type kTypes[] = {
    ZBControlType::BOX,   ZBControlType::BUTTON, ZBControlType::LABEL,  ZBControlType::TEXT,
    ZBControlType::FADER, ZBControlType::XY,     ZBControlType::RADIAL, ZBControlType::ENCODER,
    ZBControlType::RADAR, ZBControlType::RADIO,  ZBControlType::GROUP,  ZBControlType::PAGER,
    ZBControlType::GRID,
};

ZBControl::Ptr NewControl(ZBControlType::Type type) {
    return ZBControl::Ptr(new ZBControl(type, v::Rectangle<float>(0, 0, 40, 40), v::ColorRGBA(0, 0, 0, 1)));
}

// A MIDI and an OSC message as the editor gives a new control, with a trigger each.
void AddMessages(ZBControl& control) {
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetValues()[2].key = "x";
    midi->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    control.GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    osc->GetPath().emplace_back(ZBMessagePartSource::CONSTANT, "/", ValueType::STRING, 0.0f, 1.0f);
    osc->GetPath().emplace_back(ZBMessagePartSource::PROPERTY, "name", ValueType::STRING, 0.0f, 1.0f);
    osc->GetArguments().emplace_back(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT, 0.0f, 1.0f);
    control.GetOSCMessages().push_back(osc);
}

ZBDocument::Ptr Wrap(const ZBControl::Ptr& root) {
    ZBDocument::Ptr document(new ZBDocument());
    document->SetRoot(root);
    document->RebuildRoutes();
    return document;
}

// The control type whose saved node holds the most elements (of those without children).
ZBControlType::Type LargestType() {
    ZBControlType::Type largest = ZBControlType::BOX;
    size_t most = 0;
    for (ZBControlType::Type type : kTypes) {
        ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
        ZBControl::Ptr control = NewControl(type);
        if (control->IsContainer())
            continue;
        root->AddChild(control);
        const size_t elements = ZBDocumentLoader::MeasureXML({Wrap(root)}).elements;
        if (elements > most) {
            most = elements;
            largest = type;
        }
    }
    return largest;
}

// Controls nested `levels` deep (the root is level 1); the deepest holds a message, whose value
// keys are the deepest elements of a node.
ZBDocument::Ptr Nested(size_t levels) {
    ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
    ZBControl::Ptr parent = root;
    for (size_t level = 2; level < levels; ++level) {
        ZBControl::Ptr group = NewControl(ZBControlType::GROUP);
        parent->AddChild(group);
        parent = group;
    }
    ZBControl::Ptr fader = NewControl(ZBControlType::FADER);
    AddMessages(*fader);
    parent->AddChild(fader);
    return Wrap(root);
}

// `controls` controls, all but the root of the largest type.
ZBDocument::Ptr Many(size_t controls) {
    const ZBControlType::Type type = LargestType();
    ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
    for (size_t i = 1; i < controls; ++i)
        root->AddChild(NewControl(type));
    return Wrap(root);
}

// One fader with a list of `count` MIDI messages.
ZBDocument::Ptr LongList(size_t count) {
    ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
    ZBControl::Ptr fader = NewControl(ZBControlType::FADER);
    for (size_t i = 0; i < count; ++i)
        fader->GetMIDIMessages().push_back(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    root->AddChild(fader);
    return Wrap(root);
}

// A fader whose script makes the saved plain text `extra` bytes longer than the limit. The
// script holds what the writer spreads over more bytes ("]]>" and carriage returns).
ZBDocument::Ptr LongScript(long extra) {
    ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
    ZBControl::Ptr fader = NewControl(ZBControlType::FADER);
    root->AddChild(fader);
    ZBDocument::Ptr document = Wrap(root);
    const std::string head = "x = t[a[1]]>0\r\n";
    fader->SetProperty("script", head);
    const size_t written = ZBDocumentLoader::MeasureXML({document}).bytes;
    const long room = static_cast<long>(Limits::kMaxTextSize) - static_cast<long>(written) + extra;
    fader->SetProperty("script", head + std::string(static_cast<size_t>(room), '-'));
    return document;
}

TEST(DocumentLimits, TheTextLimitsHoldWhatTheWriterMakesOfADocumentAtTheControlLimits) {
    // The figures the text limits are derived from hold for a document of each control type with
    // the messages the editor gives it, cells and pages counted as the controls they are.
    for (ZBControlType::Type type : kTypes) {
        SCOPED_TRACE(ZBControlType::ToString(type));
        ZBControl::Ptr root = NewControl(ZBControlType::GROUP);
        ZBControl::Ptr control = NewControl(type);
        AddMessages(*control);
        root->AddChild(control);
        const ZBDocument::Ptr document = Wrap(root);
        const Limits::Tally tally = Limits::Count(*root);
        const ZBDocumentLoader::WrittenSize size = ZBDocumentLoader::MeasureXML({document});
        EXPECT_LE(size.elements, tally.controls * Limits::kElementsPerControl +
                                     tally.messages * Limits::kElementsPerMessage);
        EXPECT_LE(size.bytes,
                  tally.controls * Limits::kBytesPerControl + tally.messages * Limits::kBytesPerMessage);
    }
    const std::string text = ZBDocumentLoader::WriteXML({Nested(2)}, "");
    std::string error;
    EXPECT_TRUE(v::XMLCheckMarkup(text, 2 * 2 + Limits::kNodeContentDepth, Limits::kMaxElements, error))
        << error;
    EXPECT_FALSE(v::XMLCheckMarkup(text, 2 * 2 + Limits::kNodeContentDepth - 1, Limits::kMaxElements, error));
}

// Saves the document built at the limit in the forms given and reads it back equal; the one built
// a step past it is refused. Each limit is a suite of its own: the large ones take a while under
// the sanitizers, and each runs apart.
void ExpectReadBackAtTheLimit(const std::function<ZBDocument::Ptr(size_t past)>& build,
                              std::initializer_list<bool> forms) {
    const std::string dir = Poco::TemporaryFile::tempName() + "/";
    Poco::File(dir).createDirectories();
    const ZBDocument::Ptr original = build(0);
    const std::string text = ZBDocumentLoader::WriteXML({original}, "\n");
    for (bool compressed : forms) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const std::string path = dir + (compressed ? "limit.sndr" : "limit.xml");
        ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(original, path, compressed));
        const DocumentList loaded = ZBDocumentLoader::LoadFromXMLFile(path);
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_TRUE(ZBDocumentLoader::WriteXML(loaded, "\n") == text);
    }
    Poco::File(dir).remove(true);
    EXPECT_TRUE(ZBDocumentLoader::ParseXML(ZBDocumentLoader::WriteXML({build(1)}, "")).empty());
}

TEST(DocumentAtTheDepthLimit, IsSavedAndReadBackEqual) {
    ExpectReadBackAtTheLimit([](size_t past) { return Nested(Limits::kMaxControlDepth + past); },
                             {true, false});
}

TEST(DocumentAtTheControlLimit, IsSavedAndReadBackEqual) {
    ExpectReadBackAtTheLimit([](size_t past) { return Many(Limits::kMaxControls + past); }, {true});
}

TEST(DocumentAtTheMessageLimit, IsSavedAndReadBackEqual) {
    ExpectReadBackAtTheLimit([](size_t past) { return LongList(Limits::kMaxMessages + past); }, {true});
}

// The largest text fills the plain form, the larger one, to the limit.
TEST(DocumentAtTheTextLimit, IsSavedAndReadBackEqual) {
    ExpectReadBackAtTheLimit([](size_t past) { return LongScript(static_cast<long>(past)); }, {false});
}

// Texts within the reader's limits of which the writer would make more than they allow.
TEST(DocumentLimits, ADocumentWhoseSavedTextCouldNotBeReadAgainIsRefused) {
    const std::string script(Limits::kMaxTextSize / 400 + 1000, '-');
    std::string quotes;
    while (quotes.size() < Limits::kMaxTextSize * 3 / 7)
        quotes += "]]&gt;";
    std::string midi;
    while (midi.size() < Limits::kMaxMessages / 200 * 7)
        midi += "<midi/>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        // The grid copies its script into each of its 400 cells, a little over the limit in all.
        {"grid script", "<zubml version='6'><node type='GRID'><properties>"
                        "<property type='i'><key>gridX</key><value>20</value></property>"
                        "<property type='i'><key>gridY</key><value>20</value></property>"
                        "<property type='s'><key>script</key><value>" +
                            script + "</value></property></properties></node></zubml>"},
        // The grid copies its messages into each cell.
        {"grid messages", "<zubml version='6'><node type='GRID'><properties>"
                          "<property type='i'><key>gridX</key><value>20</value></property>"
                          "<property type='i'><key>gridY</key><value>20</value></property>"
                          "</properties><messages>" +
                              midi + "</messages></node></zubml>"},
        // "]]>" read from a text section is written split over two CDATA sections, 2.5 times as long.
        {"split sections", "<zubml version='6'><node type='FADER'><properties><property type='s'>"
                           "<key>script</key><value>" +
                               quotes + "</value></property></properties></node></zubml>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.text.size(), Limits::kMaxTextSize);
        EXPECT_TRUE(ZBDocumentLoader::ParseXML(c.text).empty());
    }
    // Their shorter forms are read.
    EXPECT_EQ(ZBDocumentLoader::ParseXML("<zubml version='6'><node type='GRID'><properties>"
                                         "<property type='i'><key>gridX</key><value>20</value></property>"
                                         "<property type='i'><key>gridY</key><value>20</value></property>"
                                         "<property type='s'><key>script</key><value>-- a</value></property>"
                                         "</properties><messages><midi/></messages></node></zubml>")
                  .size(),
              1u);
}

} // namespace
