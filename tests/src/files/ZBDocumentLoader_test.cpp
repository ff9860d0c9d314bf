/*
 * Drives the document loader and the stock layout table from outside: documents are built in code
 * or given as text, sent through the writer, the reader and the save path, and what comes back is
 * compared. The typical path runs from a control tree to XML text, plain or zlib-compressed, then
 * through a file or memory into a new tree, which is checked field by field or as text. The
 * fixture gives each of its tests a temporary folder, changed environment variables and recorded
 * alerts, so file contents and shown messages can be checked together. Several tests index
 * children by the order in which MakeFullDocument adds them. The last two tests form a pair: one
 * starts the other inside private namespaces on a small file system.
 */
#include "BuildPaths.h"
#include "TestSupport.h"
#include "document/ZBControl_testutil.h"
#include "files/ZBDocumentLoader.h"
#include "files/ZBStockLayouts.h"
#include "v/v_net/v_TestNetwork.h"
#include "v_base/v_File.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using DocumentList = ZBDocumentLoader::DocumentList;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a local, so it is flushed and closed when the function returns; callers may change
// the mode of the file or load it on the next line. A failed write is not reported here and shows
// up only in the check that reads the file.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Replaces an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into mOld before the variable changes, since the pointer from getenv
    // may stop being valid once setenv or unsetenv runs. Two objects for the same name must end in
    // the reverse order of their making, or the older value is put back too early.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) {
            mHad = true;
            mOld = old;
        }
        // A null value means the variable is to be absent, which is different from being set to an
        // empty text. The full-disk test uses this to take DISPLAY away.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back the exact former state: the saved text when there was one, otherwise no variable
    // at all.
    ~ScopedEnv() {
        if (mHad)
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

private:
    // Held as its own text because the destructor needs the name after the caller's pointer may be
    // gone.
    std::string mName;
    std::string mOld;
    // Tells a variable that was set to the empty text from one that was not set; mOld is empty in
    // both cases.
    bool mHad = false;
};

// Keeps the messages the loader shows the user, each as "<kind>: <text>" and a line end.
class RecordingAlerts : public ZBDocumentAlerts {
public:
    // Both kinds append to the same text, so order and repetition can be checked: after two parses
    // of a newer document the text is the expected message twice in a row. The line end added here
    // is why the expected messages in the tests end with a line feed of their own.
    void ShowWarning(const std::string& text) override { shown += "Warning: " + text + "\n"; }
    void ShowError(const std::string& text) override { shown += "Error: " + text + "\n"; }
    // Grows until a test clears it, so loops over several cases empty it before each one.
    std::string shown;
};

// An application whose alerts are the ones given.
class AlertingEnvironment : public TestEnvironment {
public:
    // Only a reference is kept, so the alerts have to outlive the environment. In the fixture and
    // in the tests the alerts are declared first for that reason.
    explicit AlertingEnvironment(ZBDocumentAlerts& alerts) : mAlerts(alerts) {}
    // The method is const but can hand out a pointer to non-const alerts, because constness of the
    // object does not extend to what a reference member refers to.
    ZBDocumentAlerts* GetDocumentAlerts() const override { return &mAlerts; }

private:
    ZBDocumentAlerts& mAlerts;
};

// A temporary folder with a fake zenity first on PATH and a display set, and an application
// (mApp) whose alerts are recorded: the loader shows its messages in the alerts of the
// environment it reads or saves documents in and never runs a message box program, which the
// fake zenity would note in its log.
class DocumentLoaderTest : public ::testing::Test {
protected:
    // tempName() only makes up a name, so the folder is created here before anything is put into
    // it. The script must be written before its mode is changed and before PATH is switched, so
    // that any search for zenity from then on finds an executable file in this folder ahead of an
    // installed one.
    void SetUp() override {
        mDir = Poco::TemporaryFile::tempName() + "/";
        Poco::File(mDir).createDirectories();
        Poco::File(mDir + "bin").createDirectories();
        const std::string zenity = mDir + "bin/zenity";
        // The script appends each argument on a line of its own, then a line of dashes, and exits
        // with success. A single run therefore leaves text in zenity.log, which makes a comparison
        // of Dialogs() with the empty text a check that no box was started.
        WriteAll(zenity, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + mDir +
                             "zenity.log\"; done\necho ---- >> \"" + mDir + "zenity.log\"\nexit 0\n");
        ::chmod(zenity.c_str(), 0755);
        // PATH may be unset, in which case the usual system folders take its place; the script
        // itself needs a shell. The joined text is a temporary, but setenv copies it before the
        // statement ends.
        const char* path = std::getenv("PATH");
        mPath =
            std::make_unique<ScopedEnv>("PATH", (mDir + "bin:" + (path ? path : "/usr/bin:/bin")).c_str());
        mDisplay = std::make_unique<ScopedEnv>("DISPLAY", ":97");
    }
    // The variables go back to their old values before the folder is deleted, so PATH at no point
    // names a folder that is gone. The removal is recursive because tests leave files next to bin.
    void TearDown() override {
        mPath.reset();
        mDisplay.reset();
        Poco::File(mDir).remove(true);
    }

    // Every message box program run so far, as one text.
    std::string Dialogs() { return ReadAll(mDir + "zenity.log"); }

    // Ends in a slash, so file names can be appended directly. Each test gets a new one from
    // SetUp.
    std::string mDir;
    std::unique_ptr<ScopedEnv> mPath;
    std::unique_ptr<ScopedEnv> mDisplay;
    // Has to stay above mApp: members are built in the order of declaration, and mApp binds a
    // reference to this one when it is constructed. It is also destroyed after mApp.
    RecordingAlerts mAlerts;
    AlertingEnvironment mApp{mAlerts};
};

// Gives controls the same frame and colour, so tests that need a tree do not have to care about
// either. Leaving out the id passes an empty text on to the ZBControl constructor.
ZBControl::Ptr Make(ZBControlType::Type type, const std::string& id = std::string()) {
    return ZBControl::Ptr(
        new ZBControl(type, v::Rectangle<float>(10, 20, 100, 50), v::ColorRGBA(0.25f, 0.5f, 0.75f, 1), id));
}

// Where two long texts first differ, with some context of each; empty when they are equal.
std::string Difference(const std::string& a, const std::string& b) {
    // With "abcd" and "abXd" the scan stops at 2 and both excerpts start at 0. With a difference
    // at 500 the excerpts start at 300 and run 400 characters, half of them before the difference.
    // If one text is the beginning of the other, the scan stops at the end of the shorter one; the
    // start is at most that length, so substr does not throw.
    if (a == b)
        return std::string();
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t from = at > 200 ? at - 200 : 0;
    return "at " + std::to_string(at) + ":\n<<<" + a.substr(from, 400) + "\n===\n" + b.substr(from, 400) +
           ">>>";
}

// --- Comparison of two control trees field by field, with the path of the first difference.

std::string Describe(const ZBControl& control) {
    return ZBControlType::ToString(control.GetType()) + " '" + control.GetID() + "'";
}

// Uses EXPECT for each field, so one run reports all that differ instead of stopping at the first.
// The two targets live in different trees, so their addresses cannot match; they are compared by
// presence and by id. The caller passes the place in the tree through where, which is the only
// hint to the control concerned.
void ExpectSameLocal(const ZBLocalMessageDesc& a, const ZBLocalMessageDesc& b, const std::string& where) {
    EXPECT_EQ(a.IsEnabled(), b.IsEnabled()) << where;
    EXPECT_EQ(a.GetTriggers(), b.GetTriggers()) << where;
    EXPECT_EQ(a.GetType(), b.GetType()) << where;
    EXPECT_EQ(a.GetValue(), b.GetValue()) << where;
    EXPECT_EQ(a.GetConversion(), b.GetConversion()) << where;
    EXPECT_EQ(a.GetScaleMin(), b.GetScaleMin()) << where;
    EXPECT_EQ(a.GetScaleMax(), b.GetScaleMax()) << where;
    EXPECT_EQ(a.GetDstType(), b.GetDstType()) << where;
    EXPECT_EQ(a.GetDstVar(), b.GetDstVar()) << where;
    const ZBControl* ta = a.GetTarget();
    const ZBControl* tb = b.GetTarget();
    // Either both messages have a target or neither has; the ids are compared only when both
    // pointers can be followed.
    EXPECT_EQ(ta != nullptr, tb != nullptr) << where;
    if (ta && tb) {
        EXPECT_EQ(ta->GetID(), tb->GetID()) << where;
    }
}

// Walks both trees in step. Properties and values are looked up from a in b, so anything that only
// b has goes unreported; pass the original first and the loaded tree second. Messages and children
// are compared by count as well. A failed ASSERT leaves only the current call, so siblings further
// up are still compared and one difference can lead to several reports.
void ExpectSameTree(const ZBControl& a, const ZBControl& b) {
    const std::string where = Describe(a);
    ASSERT_EQ(a.GetID(), b.GetID());
    ASSERT_EQ(a.GetType(), b.GetType()) << where;

    // Empty texts are not stored; everything else is.
    for (const auto& [key, property] : a.GetProperties()) {
        // Filled by GetString inside the condition, so it holds the property's text by the time
        // empty() is asked. Without this skip, each empty text of the original would count as a
        // lost property.
        std::string text;
        if (property.GetType() == ValueType::STRING && property.GetString(text) && text.empty())
            continue;
        auto it = b.GetProperties().find(key);
        ASSERT_NE(it, b.GetProperties().end()) << where << " property " << key;
        EXPECT_EQ(property.GetType(), it->second.GetType()) << where << " property " << key;
        EXPECT_TRUE(property == it->second)
            << where << " property " << key << ": " << property.ToString() << " != " << it->second.ToString();
    }
    // Only the settings that a document stores are compared: the two lock flags, the pull and the
    // default. The current value of a control is left out.
    for (const auto& [key, value] : a.GetValueMap()) {
        auto it = b.GetValueMap().find(key);
        ASSERT_NE(it, b.GetValueMap().end()) << where << " value " << key;
        EXPECT_EQ(value.IsLocked(), it->second.IsLocked()) << where << " value " << key;
        EXPECT_EQ(value.IsLockedDefaultCurrent(), it->second.IsLockedDefaultCurrent())
            << where << " value " << key;
        EXPECT_EQ(value.GetDefaultPull(), it->second.GetDefaultPull()) << where << " value " << key;
        EXPECT_EQ(value.ToString(ValueField::DEFAULT), it->second.ToString(ValueField::DEFAULT))
            << where << " value " << key;
    }

    // The counts are asserted, not just expected, before each loop below: the loops run up to the
    // size of a and index b, so a shorter list in b has to end the call first.
    ASSERT_EQ(a.GetMIDIMessages().size(), b.GetMIDIMessages().size()) << where;
    for (size_t i = 0; i < a.GetMIDIMessages().size(); ++i)
        EXPECT_TRUE(*a.GetMIDIMessages()[i] == *b.GetMIDIMessages()[i]) << where << " midi " << i;
    ASSERT_EQ(a.GetOSCMessages().size(), b.GetOSCMessages().size()) << where;
    for (size_t i = 0; i < a.GetOSCMessages().size(); ++i)
        EXPECT_TRUE(*a.GetOSCMessages()[i] == *b.GetOSCMessages()[i]) << where << " osc " << i;
    ASSERT_EQ(a.GetLocalMessages().size(), b.GetLocalMessages().size()) << where;
    for (size_t i = 0; i < a.GetLocalMessages().size(); ++i)
        ExpectSameLocal(*a.GetLocalMessages()[i], *b.GetLocalMessages()[i], where + " local");
    ASSERT_EQ(a.GetGamePadMessages().size(), b.GetGamePadMessages().size()) << where;
    for (size_t i = 0; i < a.GetGamePadMessages().size(); ++i)
        EXPECT_TRUE(*a.GetGamePadMessages()[i] == *b.GetGamePadMessages()[i]) << where << " gamepad " << i;

    // Recursion goes by position, so a change in the order of children is reported as a difference
    // of ids or types, not as a move.
    ASSERT_EQ(a.GetChildren().size(), b.GetChildren().size()) << where;
    for (size_t i = 0; i < a.GetChildren().size(); ++i)
        ExpectSameTree(*a.GetChildren()[i], *b.GetChildren()[i]);
}

// A fatal failure inside the tree comparison does not stop this function, so the includes are
// checked even when the trees differ. The error line is asked only of b, the loaded document,
// where -1 is expected for each include.
void ExpectSameDocument(const ZBDocument& a, const ZBDocument& b) {
    ExpectSameTree(*a.GetRoot(), *b.GetRoot());
    ASSERT_EQ(a.GetIncludes().size(), b.GetIncludes().size());
    for (size_t i = 0; i < a.GetIncludes().size(); ++i) {
        EXPECT_EQ(a.GetIncludes()[i]->GetName(), b.GetIncludes()[i]->GetName());
        EXPECT_EQ(a.GetIncludes()[i]->GetSource(), b.GetIncludes()[i]->GetSource());
        EXPECT_EQ(b.GetIncludes()[i]->GetErrorLine(), -1);
    }
}

// --- A document that holds every control type, every property kind, values and all four message
// kinds, with texts that CDATA, attributes and the parser would damage if written carelessly.

const std::string kScript = "local t = {}\nif t[a[1]]>0 then print(']]>') end\r\n\tx = \"<&>\" -- é€😀\n";

// The order of AddChild calls is part of what this returns. The children of the root are: 0 to 10
// in the order of the types array (1 button, 2 label, 4 fader, 9 radio, 10 group), 11 the button
// with the odd id, 12 the pager, 13 the grid. Code below and the round trip test use these
// indexes, so new controls belong at the end. The environment is the one the document asks for
// alerts when saving fails.
ZBDocument::Ptr
MakeFullDocument(const ZBDocumentEnvironment& environment = ZBDocumentEnvironment::NoApplication()) {
    ZBDocument::Ptr document(new ZBDocument(environment));
    ZBControl::Ptr root = document->GetRoot();
    root->SetProperty("script", kScript);
    // An empty name is not stored, so the loaded root would take its type's default name.
    root->SetName("root");

    const ZBControlType::Type types[] = {ZBControlType::BOX,    ZBControlType::BUTTON,  ZBControlType::LABEL,
                                         ZBControlType::TEXT,   ZBControlType::FADER,   ZBControlType::XY,
                                         ZBControlType::RADIAL, ZBControlType::ENCODER, ZBControlType::RADAR,
                                         ZBControlType::RADIO,  ZBControlType::GROUP};
    for (ZBControlType::Type type : types)
        root->AddChild(Make(type));

    // Ids with characters that an attribute must escape.
    ZBControl::Ptr odd = Make(ZBControlType::BUTTON, "id'<&>\"x\t1");
    odd->SetName("odd ]]> name");
    root->AddChild(odd);

    // Index 4 is FADER in the types array above. This one control carries nearly all of the extra
    // properties and messages, which keeps the rest of the tree at its defaults.
    ZBControl::Ptr fader = root->GetChildren()[4];
    fader->SetProperty("cornerRadius", 2.5f);
    fader->SetProperty("myBool", true);
    fader->SetProperty("myInt", int32_t{-42});
    fader->SetProperty("myFloat", 0.125f);
    // A carriage return needs care in the writer, because an XML parser turns a carriage return
    // and line feed pair into a single line feed, inside CDATA too. The closing mark of a CDATA
    // section in the same text needs splitting.
    fader->SetProperty("myText", std::string("a]]>b\r\nc\td <&> é"));
    fader->SetProperty("myColor", v::ColorRGBA(0.5f, 0.25f, 0.125f, 0.75f));
    fader->SetProperty("myRect", v::Rectangle<float>(-1, 2, 300, 4000));
    fader->SetProperty("script", std::string("function onValueChanged() end"));
    ZBControlValue& x = fader->GetValueMap().at("x");
    x.Set(0.75f, ValueField::DEFAULT);
    x.SetLocked(true);
    // The reader limits the pull to the range 0 to 100 (250 is read as 100 and -5 as 0 in the
    // hand-written document), so 30 comes back unchanged.
    x.SetDefaultPull(30);

    ZBControl::Ptr label = root->GetChildren()[2];
    label->GetValueMap().at("text").Set(std::string("Hello ]]> world\r\n"), ValueField::DEFAULT);

    ZBControl::Ptr radio = root->GetChildren()[9];
    radio->GetValueMap().at("x").Set(int32_t{3}, ValueField::DEFAULT);

    // MIDI: a note with a value slot, a system-exclusive message and a 14-bit pitch bend.
    v::RefPtr<ZBMIDIMessageDesc> note(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    // The slots assigned below are entries 1 and 2 of three; slot 0 stays as constructed. The
    // golden text shows the limits a new message has: 15 for slot 0 and 127 for the other two,
    // which are the ranges of a MIDI channel and of a data byte.
    note->SetMessage(v::MIDIMessage(3, v::MIDIMessage::NOTE_ON, 60, 100));
    note->GetValues()[2] = {ZBMessagePartSource::VALUE, "x", 10, 120};
    note->GetValues()[1] = {ZBMessagePartSource::INDEX, "", 36, 37};
    note->SetTriggers({{"x", ZBTriggerCondition::RISE}, {"touch", ZBTriggerCondition::FALL}});
    // The flags are set against what a new message has (send and receive on, feedback off), so a
    // reader that lost the element and fell back on the default would be noticed.
    note->SetFeedback(true);
    note->SetReceive(false);
    // The rightmost character stands for connection 0, so this text turns on connections 0 and 2.
    // The mixed pattern shows reversed or shifted bits, which a text of all ones would hide.
    note->SetConnections(ZBConnectionBits<10>::FromString("0000000101"));
    fader->GetMIDIMessages().push_back(note);
    v::RefPtr<ZBMIDIMessageDesc> sysex(new ZBMIDIMessageDesc(v::MIDIMessage::SYSTEMEXCLUSIVE));
    sysex->SetMessage(v::MIDIMessage::FromHexString("F0 7E 7F 09 01 F7"));
    sysex->SetNoDuplicates(true);
    sysex->SetEnabled(false);
    fader->GetMIDIMessages().push_back(sysex);
    v::RefPtr<ZBMIDIMessageDesc> bend(new ZBMIDIMessageDesc(v::MIDIMessage::PITCHBEND));
    // Pitch bend carries one 14-bit number, here its centre 8192, passed as the first data value
    // with the second left at 0. That is also why the slot below scales up to 16383, the largest
    // 14-bit number, instead of 127.
    bend->SetMessage(v::MIDIMessage(15, v::MIDIMessage::PITCHBEND, 8192, 0));
    bend->GetValues()[1] = {ZBMessagePartSource::PROPERTY, "frame.x", 0, 16383};
    bend->SetSend(false);
    fader->GetMIDIMessages().push_back(bend);

    // OSC: every part source and conversion.
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    // The index part counts between 1 and 2, while the parts without explicit limits take the
    // constructor's defaults. The path mixes constant, index and property parts; the value source
    // appears in the arguments.
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/mixer", ValueType::STRING),
                  ZBOSCMessagePart(ZBMessagePartSource::INDEX, "", ValueType::INTEGER, 1, 2),
                  ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "name", ValueType::STRING)});
    osc->SetArguments({ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT, -1, 1),
                       ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::INTEGER, 0, 127),
                       ZBOSCMessagePart(ZBMessagePartSource::VALUE, "touch", ValueType::BOOLEAN),
                       ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "a]]>b", ValueType::STRING),
                       ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "color", ValueType::COLOR),
                       ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "frame", ValueType::RECTANGLE)});
    osc->SetTriggers({{"x", ZBTriggerCondition::ANY}});
    osc->SetNoDuplicates(true);
    // Only the leftmost character is on, which is connection 9, the far end of the row from the
    // one used in the note.
    osc->SetConnections(ZBConnectionBits<10>::FromString("1000000000"));
    fader->GetOSCMessages().push_back(osc);
    // An OSC message with nothing set checks that defaults and empty lists survive, and that the
    // count of messages does not depend on their having content.
    fader->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));

    // Local: one aimed at the label, one at nothing.
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    local->SetTriggers({{"x", ZBTriggerCondition::FALL}});
    local->SetType(ZBMessagePartSource::VALUE);
    local->SetValue("x");
    local->SetConversion(ValueType::STRING);
    local->SetScaleMin(0);
    local->SetScaleMax(100);
    // The message is given a plain pointer to a control that the root holds. In the file the link
    // is the id of the label, so after loading the target must be the label of the new tree and
    // not this one.
    local->SetTarget(label.get());
    local->SetDstType(ZBMessagePartSource::VALUE);
    local->SetDstVar("text");
    fader->GetLocalMessages().push_back(local);
    v::RefPtr<ZBLocalMessageDesc> loose(new ZBLocalMessageDesc());
    loose->SetType(ZBMessagePartSource::CONSTANT);
    loose->SetValue("7");
    loose->SetDstType(ZBMessagePartSource::PROPERTY);
    loose->SetDstVar("color.r");
    loose->SetEnabled(false);
    odd->GetLocalMessages().push_back(loose);
    // One aimed at a control in another branch of the tree, declared before it is read.
    v::RefPtr<ZBLocalMessageDesc> forward(new ZBLocalMessageDesc());
    // The message sits on child 1 and its target is child 11, so a reader meets the id before the
    // control that has it. Links can therefore be made only once the whole tree has been read.
    forward->SetTarget(odd.get());
    forward->SetDstVar("x");
    ZBControl::Ptr(root->GetChildren()[1])->GetLocalMessages().push_back(forward);

    // Gamepad.
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    // Gamepad messages have four connections instead of ten; this turns on 0 and 2.
    pad->SetConnections(ZBConnectionBits<4>::FromString("0101"));
    pad->SetType(v::GamePadInput::STICK_RIGHT_Y);
    pad->SetConversion(ValueType::INTEGER);
    pad->SetScaleMin(-5);
    pad->SetScaleMax(5);
    pad->SetTargetType(ZBMessagePartSource::PROPERTY);
    pad->SetTargetVar("frame.x");
    fader->GetGamePadMessages().push_back(pad);

    // Containers: a pager with two pages, a grid, a group nested in a group.
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    // The pages have to be groups, because the reader drops other children of a pager, and the
    // trees would then differ.
    ZBControl::Ptr page1 = Make(ZBControlType::GROUP);
    page1->AddChild(Make(ZBControlType::FADER));
    pager->AddChild(page1);
    pager->AddChild(Make(ZBControlType::GROUP));
    root->AddChild(pager);
    ZBControl::Ptr grid = Make(ZBControlType::GRID);
    grid->SetProperty("gridType", int32_t{ZBControlType::BUTTON});
    grid->SetProperty("gridX", int32_t{3});
    // A copy, so that the message of the fader and the message of the grid are separate objects
    // and a change to one cannot reach the other.
    grid->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc(*osc)));
    root->AddChild(grid);
    ZBControl::Ptr(root->GetChildren()[10])->AddChild(Make(ZBControlType::GROUP));

    document->GetIncludes().push_back(
        ZBScriptInclude::Ptr(new ZBScriptInclude("util", "return { a = ']]>' }\r\n")));
    // Covers an include whose source is empty and whose name holds markup and a letter outside
    // ASCII. It must still be counted and keep its place after loading.
    document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude("é ]]> <x>", "")));
    // The loaded document lays out its grids; do the same here so that both trees match.
    document->RebuildRoutes();
    return document;
}

// Runs the same document through the compressed and the plain form and checks it in three ways: as
// a tree, by the links between its controls and by writing it again. The last check catches what
// the tree comparison lets through, such as a stored property that only the loaded tree has.
TEST_F(DocumentLoaderTest, RoundTripKeepsEveryControlPropertyValueMessageAndInclude) {
    ZBDocument::Ptr original = MakeFullDocument();
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const std::string path = mDir + (compressed ? "full.sndr" : "full.xml");
        ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(original, path, compressed));
        const std::string bytes = ReadAll(path);
        ASSERT_FALSE(bytes.empty());
        // A zlib stream with the usual window size starts with the byte 0x78, the letter x, while
        // the plain form starts with the angle bracket of the XML declaration. One byte is enough
        // to tell which form was written.
        EXPECT_EQ(bytes[0] == 'x', compressed);

        DocumentList loaded = ZBDocumentLoader::LoadFromXMLFile(path);
        ASSERT_EQ(loaded.size(), 1u);
        ExpectSameDocument(*original, *loaded[0]);
        EXPECT_EQ(loaded[0]->GetRoot()->GetScript(), kScript);
        // The static entry point returns documents only, so the counters and the version are read
        // from a loader object. Parse takes text, so the compressed bytes are inflated first.
        ZBDocumentLoader loader;
        ASSERT_EQ(loader.Parse(compressed ? v::Inflate(bytes) : bytes).size(), 1u);
        EXPECT_EQ(loader.GetScriptCount(), 2u);
        EXPECT_EQ(loader.GetVersion(), 6);

        // The local messages point at the controls of the loaded tree.
        const ZBControl::Ptr root = loaded[0]->GetRoot();
        // Child 4 is the fader and child 2 the label of the loaded tree. The addresses are
        // compared, which an id comparison could not replace: a link back into the original tree
        // would have the same id. Once a target is found, the id text is emptied.
        const ZBLocalMessageDesc& local = *root->GetChildren()[4]->GetLocalMessages()[0];
        EXPECT_EQ(local.GetTarget(), root->GetChildren()[2].get());
        EXPECT_TRUE(local.GetDstID().empty());
        EXPECT_EQ(root->GetChildren()[1]->GetLocalMessages()[0]->GetTarget(), root->GetChildren()[11].get());

        // A second save of the loaded document writes the same text.
        EXPECT_EQ(Difference(ZBDocumentLoader::WriteXML(loaded, "\n"),
                             ZBDocumentLoader::WriteXML({original}, "\n")),
                  "");
        EXPECT_TRUE(Poco::Path(path).isFile());
    }
    // Nothing but the two saved files is left in the folder (no temporary files).
    std::vector<std::string> names;
    Poco::File(mDir).list(names);
    // A folder is listed in no particular order, so the names are sorted before they are compared
    // with a fixed list. The bin folder comes from SetUp.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "full.sndr", "full.xml"}));
}

// The plain text without its separators: every line feed outside CDATA sections removed.
std::string RemoveSeparators(const std::string& plain) {
    // Steps through the text one character at a time and remembers whether it is inside a CDATA
    // section. A line feed after a tag is dropped, while one between the letters of a script in
    // CDATA stays. The writer splits a closing mark that occurs inside a text, so the first
    // closing mark met does end the section.
    std::string result;
    bool inCDATA = false;
    for (size_t i = 0; i < plain.size(); ++i) {
        // Near the end of the text fewer than nine characters are left; compare then uses what
        // there is and reports a difference, so no length check is needed.
        if (!inCDATA && plain.compare(i, 9, "<![CDATA[") == 0)
            inCDATA = true;
        else if (inCDATA && plain.compare(i, 3, "]]>") == 0)
            inCDATA = false;
        if (inCDATA || plain[i] != '\n')
            result.push_back(plain[i]);
    }
    return result;
}

// Ties four outputs to each other: both saved files and both forms of WriteDocument. The document
// part is the same text in each, and only the separators between elements, the declaration and the
// outer element differ.
TEST_F(DocumentLoaderTest, PlainAndCompressedFormsHoldTheSameText) {
    ZBDocument::Ptr original = MakeFullDocument();
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(original, mDir + "a.sndr", true));
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(original, mDir + "a.xml", false));
    const std::string plain = ReadAll(mDir + "a.xml");
    const std::string compact = v::Inflate(ReadAll(mDir + "a.sndr"));

    const std::string head = "<?xml version='1.0' encoding='UTF-8'?>\n<zubml version='6'>\n";
    EXPECT_EQ(plain.substr(0, head.size()), head);
    // Seventeen is the length of the two closing tags with their line feeds: 7 and 1 for the node,
    // 8 and 1 for the outer element. The 9 subtracted below is the second pair alone, which leaves
    // exactly what WriteDocument returned.
    EXPECT_EQ(plain.substr(plain.size() - 17), "</node>\n</zubml>\n");
    EXPECT_EQ(plain.substr(head.size(), plain.size() - head.size() - 9),
              ZBDocumentLoader::WriteDocument(*original, false));
    EXPECT_EQ(RemoveSeparators(plain), compact);
    EXPECT_EQ(compact, "<?xml version='1.0' encoding='UTF-8'?><zubml version='6'>" +
                           ZBDocumentLoader::WriteDocument(*original, true) + "</zubml>");
    // The scripts keep their own line breaks inside the compact form.
    EXPECT_NE(compact.find("end]]>&#13;<![CDATA[\n\tx = "), std::string::npos);
}

// The exact text of a small document, element by element as the format lays it out.
TEST_F(DocumentLoaderTest, WritesTheExactText) {
    ZBDocument::Ptr document(new ZBDocument());
    // The id is given so that the expected text does not depend on a generated one. The button
    // below gets a fixed id for the same reason.
    ZBControl::Ptr root(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 320, 240),
                                      v::ColorRGBA(0, 0, 0, 1), "root-id"));
    document->SetRoot(root);
    // Keep the golden text short: only a few properties of each kind.
    auto keepOnly = [](ZBControl& control, std::vector<std::string> keep) {
        auto& properties = control.GetProperties();
        for (auto it = properties.begin(); it != properties.end();)
            it = std::find(keep.begin(), keep.end(), it->first) == keep.end() ? properties.erase(it)
                                                                              : std::next(it);
    };
    keepOnly(*root, {"frame", "name", "tag"});
    root->SetName("main");

    ZBControl::Ptr button(new ZBControl(ZBControlType::BUTTON, v::Rectangle<float>(1, 2, 30, 40),
                                        v::ColorRGBA(1, 0.5f, 0.25f, 1), "b<1>"));
    keepOnly(*button, {"color", "cornerRadius", "visible", "buttonType", "script"});
    // Numbers are written with six significant digits: 0.1234567 becomes 0.123457, and 1000000
    // becomes 1e+06. The text read back further down is therefore compared with the rounded
    // number. The property big is added last yet comes first in the expected text, as properties
    // are written in the order of their names.
    button->SetProperty("cornerRadius", 0.1234567f);
    button->SetProperty("big", 1000000.0f);
    // Two things happen to this text. The character with code 1 is not allowed in XML 1.0 and is
    // left out, and the closing mark is divided over two CDATA sections, two square brackets in
    // the first and the angle bracket in the second. The reader joins the sections again.
    button->SetProperty("script", std::string("a\x01]]>b"));
    button->GetValueMap().at("x").SetDefaultPull(5);
    root->AddChild(button);

    v::RefPtr<ZBMIDIMessageDesc> sysex(new ZBMIDIMessageDesc(v::MIDIMessage::SYSTEMEXCLUSIVE));
    // Hex digits may be given in lower case with spaces; the expected text has them in upper case
    // without any.
    sysex->SetMessage(v::MIDIMessage::FromHexString("f0 01 f7"));
    // A text shorter than ten characters fills from connection 0, so this is written out as nine
    // zeros and a one. The OSC message below is left alone and shows the default, all ten on.
    sysex->SetConnections(ZBConnectionBits<10>::FromString("1"));
    button->GetMIDIMessages().push_back(sysex);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/b", ValueType::STRING)});
    osc->SetTriggers({{"x", ZBTriggerCondition::RISE}});
    button->GetOSCMessages().push_back(osc);
    v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    // Just the value is set, so the expected text also records what a new local message has: type
    // VALUE, conversion FLOAT and a scale from 0 to 1. These differ from what the reader assumes
    // when the elements are missing.
    local->SetValue("x");
    button->GetLocalMessages().push_back(local);
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetConnections(ZBConnectionBits<4>::FromString("0011"));
    button->GetGamePadMessages().push_back(pad);

    // The literal starts right at its opening bracket, so the first character is that of the
    // declaration, and it ends with a line feed like the saved file. Note which empty lists are
    // written: includes on the root and the arguments of an OSC message appear without content,
    // while triggers appear only when there are some. Text containing a closing bracket followed
    // by a quotation mark would end the literal early.
    const std::string expected = R"(<?xml version='1.0' encoding='UTF-8'?>
<zubml version='6'>
<node ID='root-id' type='GROUP'>
<includes>
</includes>
<properties>
<property type='r'>
<key><![CDATA[frame]]></key>
<value>
<x>0</x>
<y>0</y>
<w>320</w>
<h>240</h>
</value>
</property>
<property type='s'>
<key><![CDATA[name]]></key>
<value><![CDATA[main]]></value>
</property>
</properties>
<values>
<value>
<key><![CDATA[touch]]></key>
<locked>0</locked>
<lockedDefaultCurrent>0</lockedDefaultCurrent>
<default><![CDATA[false]]></default>
<defaultPull>0</defaultPull>
</value>
</values>
<children>
<node ID='b&lt;1&gt;' type='BUTTON'>
<properties>
<property type='f'>
<key><![CDATA[big]]></key>
<value>1e+06</value>
</property>
<property type='i'>
<key><![CDATA[buttonType]]></key>
<value>0</value>
</property>
<property type='c'>
<key><![CDATA[color]]></key>
<value>
<r>1</r>
<g>0.5</g>
<b>0.25</b>
<a>1</a>
</value>
</property>
<property type='f'>
<key><![CDATA[cornerRadius]]></key>
<value>0.123457</value>
</property>
<property type='s'>
<key><![CDATA[script]]></key>
<value><![CDATA[a]]]]><![CDATA[>b]]></value>
</property>
<property type='b'>
<key><![CDATA[visible]]></key>
<value>1</value>
</property>
</properties>
<values>
<value>
<key><![CDATA[x]]></key>
<locked>0</locked>
<lockedDefaultCurrent>0</lockedDefaultCurrent>
<default><![CDATA[0]]></default>
<defaultPull>5</defaultPull>
</value>
<value>
<key><![CDATA[touch]]></key>
<locked>0</locked>
<lockedDefaultCurrent>0</lockedDefaultCurrent>
<default><![CDATA[false]]></default>
<defaultPull>0</defaultPull>
</value>
</values>
<messages>
<midi>
<enabled>1</enabled>
<send>1</send>
<receive>1</receive>
<feedback>0</feedback>
<noDuplicates>0</noDuplicates>
<connections>0000000001</connections>
<message>
<type>SYSTEMEXCLUSIVE</type>
<sysex>F001F7</sysex>
</message>
<values>
<value>
<type>CONSTANT</type>
<key><![CDATA[]]></key>
<scaleMin>0</scaleMin>
<scaleMax>15</scaleMax>
</value>
<value>
<type>CONSTANT</type>
<key><![CDATA[]]></key>
<scaleMin>0</scaleMin>
<scaleMax>127</scaleMax>
</value>
<value>
<type>CONSTANT</type>
<key><![CDATA[]]></key>
<scaleMin>0</scaleMin>
<scaleMax>127</scaleMax>
</value>
</values>
</midi>
<osc>
<enabled>1</enabled>
<send>1</send>
<receive>1</receive>
<feedback>0</feedback>
<noDuplicates>0</noDuplicates>
<connections>1111111111</connections>
<triggers>
<trigger>
<var><![CDATA[x]]></var>
<condition>RISE</condition>
</trigger>
</triggers>
<path>
<partial>
<type>CONSTANT</type>
<conversion>STRING</conversion>
<value><![CDATA[/b]]></value>
<scaleMin>0</scaleMin>
<scaleMax>1</scaleMax>
</partial>
</path>
<arguments>
</arguments>
</osc>
<local>
<enabled>1</enabled>
<type>VALUE</type>
<conversion>FLOAT</conversion>
<value><![CDATA[x]]></value>
<scaleMin>0</scaleMin>
<scaleMax>1</scaleMax>
<dstType>VALUE</dstType>
<dstVar><![CDATA[]]></dstVar>
<dstID><![CDATA[]]></dstID>
</local>
<gamepad>
<enabled>1</enabled>
<connections>0011</connections>
<type>BUTTON_A</type>
<conversion>FLOAT</conversion>
<scaleMin>0</scaleMin>
<scaleMax>1</scaleMax>
<targetType>VALUE</targetType>
<targetVar><![CDATA[]]></targetVar>
</gamepad>
</messages>
</node>
</children>
</node>
</zubml>
)";
    EXPECT_EQ(ZBDocumentLoader::WriteXML({document}, "\n"), expected);

    // The compact form is the same text without the separators.
    std::string compact;
    // Dropping each line feed is right here because no text in this document contains one. For
    // texts with line breaks of their own, RemoveSeparators is needed.
    for (char c : expected) {
        if (c != '\n')
            compact.push_back(c);
    }
    EXPECT_EQ(ZBDocumentLoader::WriteXML({document}, ""), compact);

    // Read back: the id with markup characters and the script without its control character.
    DocumentList loaded = ZBDocumentLoader::ParseXML(expected);
    ASSERT_EQ(loaded.size(), 1u);
    const ZBControl::Ptr child = loaded[0]->GetRoot()->GetChildren().at(0);
    EXPECT_EQ(child->GetID(), "b<1>");
    EXPECT_EQ(child->GetScript(), "a]]>b");
    // The written text has six digits, so the comparison is with the rounded number and not with
    // the one set above.
    EXPECT_FLOAT_EQ(child->GetPropertyFloat("cornerRadius", 0), 0.123457f);
}

// A version 6 document written by hand: missing elements keep their defaults, unknown elements and
// names are ignored, and each field takes the rule of the format.
TEST_F(DocumentLoaderTest, ReadsAHandWrittenDocument) {
    // The outer element is called layout, and the documents are read all the same. Only node
    // elements directly below it become documents, so the one wrapped in an unknown element adds
    // none and the result is two. Names of types, conditions and inputs are written in mixed case
    // on purpose, such as group, fall and button_b, and must be recognised.
    const std::string text = R"(<layout version='6'>
<unknown><node type='BOX'/></unknown>
<node ID='r' type='group'>
<includes><include><name>lib</name></include><include><source>x = 1</source></include></includes>
<properties>
<property type='b'><key>visible</key><value>no</value></property>
<property type='i'><key>myInt</key><value>1,234</value></property>
<property type='f'><key>myFloat</key><value>2.5</value></property>
<property type='s'><key>name</key><value></value></property>
<property type='c'><key>color</key><value><r>1</r><g>0.5</g><b>0.25</b></value></property>
<property type='r'><key>frame</key><value><x>1</x><y>2</y><w>300</w></value></property>
<property type='z'><key>odd</key><value>1</value></property>
<property><key>untyped</key><value>1</value></property>
<property type='i'><key>broken</key><value>twelve</value></property>
</properties>
<children>
<node ID='f' type='FADER'>
<values>
<value><key>x</key><locked>1</locked><default>0.5</default><defaultPull>250</defaultPull></value>
<value><key>touch</key><defaultPull>-5</defaultPull></value>
<value><key>nope</key><default>1</default></value>
</values>
<messages>
<local><triggers><trigger><var>x</var><condition>fall</condition></trigger></triggers>
<type>VALUE</type><conversion>integer</conversion><value>x</value><dstType>VALUE</dstType><dstVar>text</dstVar><dstID>l</dstID></local>
<local><dstID>nobody</dstID></local>
<midi><message><type>CONTROLCHANGE</type><channel>2</channel><data1>7</data1></message>
<values><value><type>VALUE</type><key>x</key></value><value/><value><type>value</type><key>x</key><scaleMin>10</scaleMin><scaleMax>-1</scaleMax></value><value><type>VALUE</type></value></values></midi>
<osc><enabled>false</enabled><connections>10</connections><path><partial><type>CONSTANT</type><value>/f</value></partial><partial/></path><arguments><partial><type>VALUE</type><conversion>FLOAT</conversion><value>x</value><scaleMin>-2</scaleMin></partial></arguments></osc>
<gamepad><type>button_b</type><connections>0011</connections><conversion>FLOAT</conversion><targetType>VALUE</targetType><targetVar>x</targetVar></gamepad>
<gamepad/>
</messages>
</node>
<node ID='l' type='LABEL'/>
<node ID='g' type='PAGER'><children><node type='FADER'/><node ID='p' type='GROUP'/></children></node>
<node type='NOTATYPE'><children><node type='BOX'/></children></node>
</children>
</node>
<node ID='second' type='BUTTON'><messages><local><dstID>f</dstID></local></messages></node>
</layout>)";
    ZBDocumentLoader loader;
    DocumentList documents = loader.Parse(text);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(Dialogs(), "");
    const ZBControl::Ptr root = documents[0]->GetRoot();
    EXPECT_EQ(root->GetType(), ZBControlType::GROUP);
    EXPECT_EQ(root->GetID(), "r");

    // Includes: a missing name or source is the empty text.
    ASSERT_EQ(documents[0]->GetIncludes().size(), 2u);
    EXPECT_EQ(documents[0]->GetIncludes()[0]->GetName(), "lib");
    EXPECT_EQ(documents[0]->GetIncludes()[0]->GetSource(), "");
    EXPECT_EQ(documents[0]->GetIncludes()[1]->GetName(), "");
    EXPECT_EQ(documents[0]->GetIncludes()[1]->GetSource(), "x = 1");
    EXPECT_TRUE(documents[1]->GetIncludes().empty());

    // Properties.
    EXPECT_FALSE(root->GetPropertyBool("visible", true));
    // A comma between digits is passed over as a group separator, so 1,234 is one thousand two
    // hundred and thirty-four.
    EXPECT_EQ(root->GetPropertyInt("myInt", 0), 1234);
    EXPECT_FLOAT_EQ(root->GetPropertyFloat("myFloat", 0), 2.5f);
    EXPECT_EQ(root->GetName(), "");
    const v::ColorRGBA color = root->GetColor();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.25f);
    // A colour without its alpha element is taken with alpha 0, while the other three components
    // keep their numbers.
    EXPECT_EQ(color.a, 0.0f);
    // The rectangle lacks its height and is not taken over in part: x is 0 and the width 10,
    // although the text says 1 and 300.
    EXPECT_EQ(root->GetFrame().x, 0.0f);
    EXPECT_EQ(root->GetFrame().w, 10.0f);
    // Left out are a property with an unknown type letter, one with no type at all, and an integer
    // whose text is a word. The rest of the list is read on as usual.
    EXPECT_FALSE(root->HasProperty("odd"));
    EXPECT_FALSE(root->HasProperty("untyped"));
    EXPECT_FALSE(root->HasProperty("broken"));

    // Children: a pager takes only groups; an unknown type is a BOX, which takes no children.
    ASSERT_EQ(root->GetChildren().size(), 4u);
    const ZBControl::Ptr fader = root->GetChildren()[0];
    const ZBControl::Ptr label = root->GetChildren()[1];
    EXPECT_EQ(fader->GetType(), ZBControlType::FADER);
    // The pager in the text has a fader and a group as children; the fader is dropped and the
    // group with the id p moves up to index 0.
    ASSERT_EQ(root->GetChildren()[2]->GetChildren().size(), 1u);
    EXPECT_EQ(root->GetChildren()[2]->GetChildren()[0]->GetID(), "p");
    EXPECT_EQ(root->GetChildren()[3]->GetType(), ZBControlType::BOX);
    EXPECT_TRUE(root->GetChildren()[3]->GetChildren().empty());
    // This node has no ID attribute, so it gets an id of its own, 36 characters long, which is the
    // length of a UUID text.
    EXPECT_EQ(root->GetChildren()[3]->GetID().size(), 36u);

    // Values: clamped pull, the default set past the lock, unknown names skipped.
    const ZBControlValue& x = fader->GetValueMap().at("x");
    EXPECT_TRUE(x.IsLocked());
    EXPECT_FLOAT_EQ(x.GetFloat(ValueField::DEFAULT), 0.5f);
    // The text asks for 250 and gets 100, and for the touch value -5 gives 0.
    EXPECT_EQ(x.GetDefaultPull(), 100);
    EXPECT_EQ(fader->GetValueMap().at("touch").GetDefaultPull(), 0);
    EXPECT_FALSE(fader->HasValue("nope"));

    // Local messages: one resolved to the label, one left with its id.
    ASSERT_EQ(fader->GetLocalMessages().size(), 2u);
    const ZBLocalMessageDesc& local = *fader->GetLocalMessages()[0];
    EXPECT_EQ(local.GetTarget(), label.get());
    EXPECT_EQ(local.GetDstID(), "");
    // The condition was written in lower case in the text.
    EXPECT_EQ(local.GetTriggers().at("x"), ZBTriggerCondition::FALL);
    EXPECT_EQ(local.GetConversion(), ValueType::INTEGER);
    EXPECT_EQ(local.GetDstVar(), "text");
    const ZBLocalMessageDesc& unresolved = *fader->GetLocalMessages()[1];
    EXPECT_EQ(unresolved.GetTarget(), nullptr);
    // The document's route rebuild empties the id text of a target that was not found.
    EXPECT_EQ(unresolved.GetType(), ZBMessagePartSource::CONSTANT);
    EXPECT_EQ(unresolved.GetConversion(), ValueType::BOOLEAN);
    // The second document cannot reach the controls of the first.
    EXPECT_EQ(documents[1]->GetRoot()->GetLocalMessages()[0]->GetTarget(), nullptr);

    // MIDI: no connections element means none; missing flags stay on; three slots at most.
    ASSERT_EQ(fader->GetMIDIMessages().size(), 1u);
    const ZBMIDIMessageDesc& midi = *fader->GetMIDIMessages()[0];
    EXPECT_TRUE(midi.IsEnabled());
    EXPECT_TRUE(midi.IsSend());
    EXPECT_FALSE(midi.GetConnections().Any());
    EXPECT_EQ(midi.GetMessage().GetType(), v::MIDIMessage::CONTROLCHANGE);
    EXPECT_EQ(midi.GetMessage().GetChannel(), 2);
    EXPECT_EQ(midi.GetMessage().GetData1(), 7);
    EXPECT_EQ(midi.GetMessage().GetData2(), 0);
    // The text has four value elements for three slots, so the fourth is dropped. In slot 0 the
    // missing maximum keeps its default of 15. The empty second element becomes a constant. In
    // slot 2 the minimum 10 is taken, while -1 does not fit the unsigned maximum and leaves 127.
    EXPECT_EQ(midi.GetValues()[0].type, ZBMessagePartSource::VALUE);
    EXPECT_EQ(midi.GetValues()[0].key, "x");
    EXPECT_EQ(midi.GetValues()[0].scaleMax, 15u);
    EXPECT_EQ(midi.GetValues()[1].type, ZBMessagePartSource::CONSTANT);
    EXPECT_EQ(midi.GetValues()[2].type, ZBMessagePartSource::VALUE);
    EXPECT_EQ(midi.GetValues()[2].scaleMin, 10u);
    EXPECT_EQ(midi.GetValues()[2].scaleMax, 127u);

    // OSC.
    ASSERT_EQ(fader->GetOSCMessages().size(), 1u);
    const ZBOSCMessageDesc& osc = *fader->GetOSCMessages()[0];
    EXPECT_FALSE(osc.IsEnabled());
    // The text 10 is read from the right: connection 0 is off and connection 1 is on. Characters
    // that are missing on the left count as off.
    EXPECT_TRUE(osc.GetConnections().Get(1));
    EXPECT_FALSE(osc.GetConnections().Get(0));
    ASSERT_EQ(osc.GetPath().size(), 2u);
    EXPECT_EQ(osc.GetPath()[0].value, "/f");
    EXPECT_EQ(osc.GetPath()[0].conversion, ValueType::BOOLEAN);
    // An empty partial still takes its place in the path, with no text, the BOOLEAN conversion and
    // a scale from 0 to 1.
    EXPECT_EQ(osc.GetPath()[1],
              ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "", ValueType::BOOLEAN, 0, 1));
    ASSERT_EQ(osc.GetArguments().size(), 1u);
    EXPECT_EQ(osc.GetArguments()[0],
              ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT, -2, 1));

    // Gamepad: a missing input is no input, missing connections none.
    ASSERT_EQ(fader->GetGamePadMessages().size(), 2u);
    const ZBGamePadMessageDesc& pad = *fader->GetGamePadMessages()[0];
    EXPECT_EQ(pad.GetType(), v::GamePadInput::BUTTON_B);
    EXPECT_TRUE(pad.GetConnections().Get(0));
    EXPECT_TRUE(pad.GetConnections().Get(1));
    EXPECT_FALSE(pad.GetConnections().Get(2));
    EXPECT_EQ(pad.GetTargetVar(), "x");
    const ZBGamePadMessageDesc& empty = *fader->GetGamePadMessages()[1];
    // COUNT stands for no input here. A message made in code starts with BUTTON_A instead, so a
    // missing element must not be mistaken for that button.
    EXPECT_EQ(empty.GetType(), v::GamePadInput::COUNT);
    EXPECT_FALSE(empty.GetConnections().Any());
    EXPECT_EQ(empty.GetConversion(), ValueType::BOOLEAN);
    EXPECT_EQ(empty.GetTargetType(), ZBMessagePartSource::CONSTANT);
    EXPECT_TRUE(empty.IsEnabled());

    // The nine controls include the two that were read and then refused by their parents: the
    // fader in the pager and the box inside the node of unknown type. The tree alone has seven.
    // The seven messages are three local, one MIDI, one OSC and two gamepad messages across both
    // documents.
    EXPECT_EQ(loader.GetControlCount(), 9u);
    EXPECT_EQ(loader.GetMessageCount(), 7u);
}

// Resolution alone keeps the id of a target it cannot find; the id map holds one tree's controls
// and is the loader's own.
TEST_F(DocumentLoaderTest, ResolvingLinksOnlyKnownIds) {
    Poco::XML::DOMParser parser;
    // parseString hands over a reference that the caller has to release; AutoPtr takes it without
    // adding another. The DOM must stay alive while ReadNode walks its elements.
    Poco::AutoPtr<Poco::XML::Document> dom =
        parser.parseString("<node ID='a' type='GROUP'><children><node ID='b' type='BUTTON'><messages>"
                           "<local><dstID>c</dstID></local><local><dstID>z</dstID></local></messages></node>"
                           "<node ID='c' type='LABEL'/></children></node>");
    ZBDocumentLoader loader;
    // Reading and linking are two steps: ReadNode fills the id map of the loader while it builds
    // the tree, and ResolveLocalMessages then looks up each id that is waiting. Parse runs both,
    // so calling them by hand is the way to see an id that stays unresolved.
    ZBControl::Ptr control = loader.ReadNode(dom->documentElement());
    loader.ResolveLocalMessages(*control);
    const ZBControl::Ptr button = control->GetChildren().at(0);
    EXPECT_EQ(button->GetLocalMessages()[0]->GetTarget(), control->GetChildren().at(1).get());
    EXPECT_EQ(button->GetLocalMessages()[0]->GetDstID(), "");
    EXPECT_EQ(button->GetLocalMessages()[1]->GetTarget(), nullptr);
    EXPECT_EQ(button->GetLocalMessages()[1]->GetDstID(), "z");

    // A control read by another loader links only through that loader's map.
    Poco::AutoPtr<Poco::XML::Document> lone = parser.parseString(
        "<node ID='d' type='BUTTON'><messages><local><dstID>c</dstID></local></messages></node>");
    ZBDocumentLoader other;
    ZBControl::Ptr d = other.ReadNode(lone->documentElement());
    other.ResolveLocalMessages(*d);
    EXPECT_EQ(d->GetLocalMessages()[0]->GetTarget(), nullptr);
    EXPECT_EQ(d->GetLocalMessages()[0]->GetDstID(), "c");
    // The same control is resolved again, now with the map of the first loader, which still knows
    // the id c. The link leads into the other tree, which shows that the outcome depends on the
    // loader's map and not on where the control sits.
    loader.ResolveLocalMessages(*d);
    EXPECT_EQ(d->GetLocalMessages()[0]->GetTarget(), control->GetChildren().at(1).get());

    // The next parse starts with an empty map.
    loader.Parse("<zubml/>");
    loader.ResolveLocalMessages(*control);
    EXPECT_EQ(button->GetLocalMessages()[1]->GetDstID(), "z");
}

TEST_F(DocumentLoaderTest, OlderVersionsConvertConnectionsAndLocalTriggers) {
    struct Case {
        const char* root;
        bool allTen;
        bool oldLocal;
    };
    // Two limits are tested from both sides. Below version 5 a set of connections with five
    // characters is widened to all ten; from 5 on it is taken as written. Below version 2 a local
    // message has the older layout. A missing version and one that is no number are handled like
    // version 1.
    const Case cases[] = {
        {"<zubml>", true, true},
        {"<zubml version='1'>", true, true},
        {"<zubml version='2'>", true, false},
        {"<zubml version='4'>", true, false},
        {"<zubml version='5'>", false, false},
        {"<zubml version='6'>", false, false},
        {"<zubml version='six'>", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string text =
            std::string(c.root) +
            "<node type='FADER'><messages>"
            "<midi><connections>11111</connections></midi>"
            "<osc><connections>11111</connections></osc>"
            "<local><var>x</var><condition>RISE</condition><value>y</value><type>CONSTANT</type></local>"
            "<gamepad><connections>11111</connections></gamepad>"
            "</messages></node></zubml>";
        DocumentList documents = ZBDocumentLoader::ParseXML(text);
        ASSERT_EQ(documents.size(), 1u);
        const ZBControl::Ptr root = documents[0]->GetRoot();
        for (size_t i = 0; i < 10; ++i) {
            // Five ones turn on connections 0 to 4. The other five are on only if the version asks
            // for the widening.
            EXPECT_EQ(root->GetMIDIMessages()[0]->GetConnections().Get(i), i < 5 || c.allTen) << i;
            EXPECT_EQ(root->GetOSCMessages()[0]->GetConnections().Get(i), i < 5 || c.allTen) << i;
        }
        // Gamepad connections are outside the widening. Five characters for four connections give
        // all four, with the surplus one ignored.
        EXPECT_TRUE(root->GetGamePadMessages()[0]->GetConnections() == ZBConnectionBits<4>::All());
        const ZBLocalMessageDesc& local = *root->GetLocalMessages()[0];
        // In the older layout the element var names the trigger and also supplies the value, so
        // the result is x of type VALUE, although the text has the value y and the type CONSTANT.
        // Newer versions read those two elements and ignore var and condition.
        if (c.oldLocal) {
            EXPECT_EQ(local.GetTriggers(), (ZBTriggerMap{{"x", ZBTriggerCondition::RISE}}));
            EXPECT_EQ(local.GetValue(), "x");
            EXPECT_EQ(local.GetType(), ZBMessagePartSource::VALUE);
        } else {
            EXPECT_TRUE(local.GetTriggers().empty());
            EXPECT_EQ(local.GetValue(), "y");
            EXPECT_EQ(local.GetType(), ZBMessagePartSource::CONSTANT);
        }
    }
}

TEST_F(DocumentLoaderTest, NewerVersionWarnsOncePerParseInTheAlertAndStillLoads) {
    const std::string text =
        "<zubml version='7'><node type='FADER'><future/></node><node type='BUTTON'/></zubml>";
    // The final line feed belongs to RecordingAlerts and not to the message. Joining this text
    // with itself later checks that each parse warns exactly once more.
    const std::string once =
        "Warning: This document was created with a newer version of Sondrell and might not "
        "load properly.\n\nPlease update to the latest version to avoid problems.\n";
    testsupport::LogCapture log("zb.DocumentLoader");
    DocumentList documents = ZBDocumentLoader::ParseXML(text, mApp);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]->GetRoot()->GetType(), ZBControlType::FADER);
    EXPECT_TRUE(log.ContainsPrefix("This document was created with a newer version of Sondrell"));
    EXPECT_EQ(mAlerts.shown, once);
    ZBDocumentLoader::ParseXML(text, mApp);
    EXPECT_EQ(mAlerts.shown, once + once);
    // No message box program runs beside the loop.
    EXPECT_EQ(Dialogs(), "");

    // Version 6 and below show nothing.
    mAlerts.shown.clear();
    ZBDocumentLoader::ParseXML("<zubml version='6'><node/></zubml>", mApp);
    EXPECT_EQ(mAlerts.shown, "");

    // The warning goes to the alerts of the environment the documents are read in, through each
    // entry point, and to no other.
    const std::string path = mDir + "newer.sndr";
    // The file is compressed, so the file entry point is tested with inflating, while the other
    // entries get the plain text.
    WriteAll(path, v::Deflate(text));
    RecordingAlerts otherAlerts;
    AlertingEnvironment other(otherAlerts);
    // The functions capture by reference and run in the loop below, so the text, the path and the
    // other environment must live as long as this table.
    const struct {
        const char* entry;
        std::function<DocumentList()> read;
    } entries[] = {
        {"ParseXML", [&] { return ZBDocumentLoader::ParseXML(text, other); }},
        {"LoadFromXMLData", [&] { return ZBDocumentLoader::LoadFromXMLData(text, other); }},
        {"LoadFromXMLFile", [&] { return ZBDocumentLoader::LoadFromXMLFile(path, other); }},
        {"a loader of its own", [&] { return ZBDocumentLoader(other).Parse(text); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.entry);
        // Cleared before the read, since the read itself produces the message that is then
        // compared.
        otherAlerts.shown.clear();
        EXPECT_EQ(entry.read().size(), 2u);
        EXPECT_EQ(otherAlerts.shown, once);
        EXPECT_EQ(mAlerts.shown, "");
    }

    // Without the application's alerts the warning is only logged.
    otherAlerts.shown.clear();
    log.Clear();
    EXPECT_EQ(ZBDocumentLoader::ParseXML(text).size(), 2u);
    EXPECT_TRUE(log.ContainsPrefix("This document was created with a newer version of Sondrell"));
    EXPECT_EQ(mAlerts.shown, "");
    EXPECT_EQ(otherAlerts.shown, "");
    EXPECT_EQ(Dialogs(), "");
}

// A parse that starts while another one runs (here from the newer-version alert the outer one
// shows) is read by a loader of its own and leaves the outer parse whole: its version (which
// decides how the connections read), its statistics and its links. The loader that is parsing
// refuses a second text and goes on with its own.
TEST_F(DocumentLoaderTest, AParseStartedDuringAnotherIsReadApartFromIt) {
    // Version 7 keeps five connections on where version 4 would turn all ten on.
    const std::string outerText =
        "<zubml version='7'><node ID='a' type='GROUP'><children>"
        "<node ID='b' type='BUTTON'><messages><midi><connections>11111</connections></midi>"
        "<local><dstID>c</dstID></local></messages></node>"
        "<node ID='c' type='LABEL'/></children></node></zubml>";
    const std::string innerText = "<zubml version='4'><node ID='c' type='FADER'/><node/><node/></zubml>";

    // Runs the inner parse when the outer one shows its warning.
    class NestingAlerts : public ZBDocumentAlerts {
    public:
        // Called in the middle of the outer parse, at the point where the version is known and the
        // controls are not finished. The inner text has version 4 and causes no warning, so this
        // does not call itself again; a newer version there would make it recurse without end.
        void ShowWarning(const std::string& /*text*/) override {
            ++warnings;
            inner = nested();
        }
        void ShowError(const std::string& /*text*/) override {}
        std::function<DocumentList()> nested;
        DocumentList inner;
        int warnings = 0;
    };
    NestingAlerts alerts;
    AlertingEnvironment environment(alerts);
    // One loader serves several cases and the final parse after the loop, so state left behind by
    // one case would show in the next.
    ZBDocumentLoader outer(environment);

    // Declared as std::function and not with auto, because the table keeps references and the loop
    // tells the cases apart by address. A plain lambda would be converted into a new temporary for
    // each row, and the address comparison would then fail.
    const std::function<DocumentList()> byTheStaticEntry = [&] {
        return ZBDocumentLoader::ParseXML(outerText, environment);
    };
    const std::function<DocumentList()> byTheLoader = [&] { return outer.Parse(outerText); };
    const struct {
        const char* nested;
        const std::function<DocumentList()>& parseOuter;
        std::function<DocumentList()> parseInner;
        size_t innerDocuments;
    } cases[] = {
        {"both through the static entry", byTheStaticEntry,
         [&] { return ZBDocumentLoader::ParseXML(innerText); }, 3},
        {"through the static entry", byTheLoader, [&] { return ZBDocumentLoader::ParseXML(innerText); }, 3},
        {"on a loader of its own", byTheLoader,
         [&] { return ZBDocumentLoader(environment).Parse(innerText); }, 3},
        {"on the loader that is parsing", byTheLoader, [&] { return outer.Parse(innerText); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nested);
        alerts.warnings = 0;
        alerts.inner.clear();
        alerts.nested = c.parseInner;
        testsupport::LogCapture log("zb.DocumentLoader");
        const DocumentList documents = c.parseOuter();
        EXPECT_EQ(alerts.warnings, 1);
        // Three documents when the inner parse has a loader of its own, and none when it is tried
        // on the loader that is busy. Only in the latter case is the refusal logged.
        EXPECT_EQ(alerts.inner.size(), c.innerDocuments);
        EXPECT_EQ(log.ContainsPrefix("Error parsing XML: a document is being read already"),
                  c.innerDocuments == 0);

        ASSERT_EQ(documents.size(), 1u);
        // The static entry point uses a loader that cannot be reached from here, so the counters
        // are checked only when the outer parse ran on the object above. The controls a, b and c
        // make three, and one MIDI and one local message make two.
        if (&c.parseOuter == &byTheLoader) {
            EXPECT_EQ(outer.GetVersion(), 7);
            EXPECT_EQ(outer.GetControlCount(), 3u);
            EXPECT_EQ(outer.GetMessageCount(), 2u);
        }
        const ZBControl::Ptr root = documents[0]->GetRoot();
        const ZBControl::Ptr button = root->GetChildren().at(0);
        // If the version 4 of the inner text replaced that of the outer one, the five characters
        // would be widened and connections 5 to 9 would be on as well.
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(button->GetMIDIMessages().at(0)->GetConnections().Get(i), i < 5) << i;
        EXPECT_EQ(button->GetLocalMessages().at(0)->GetTarget(), root->GetChildren().at(1).get());
        if (c.innerDocuments > 0)
            EXPECT_EQ(alerts.inner[0]->GetRoot()->GetType(), ZBControlType::FADER);
    }
    // The loader reads again once its parse is over.
    EXPECT_EQ(outer.Parse("<zubml version='6'><node/></zubml>").size(), 1u);
    EXPECT_EQ(outer.GetVersion(), 6);
}

// The documents read are made in the environment the caller hands the loader (their controls and
// router answer it), through each entry point; without one they work as without an application.
TEST_F(DocumentLoaderTest, TheDocumentsReadAreMadeInTheEnvironmentHandedOver) {
    const std::string text = "<zubml version='6'><node/><node/></zubml>";
    const std::string path = mDir + "two.xml";
    {
        // The extra block closes the stream, so that the file is complete on disk before the
        // loader opens it.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Its second argument is false, and IsEditorShown() answers false for it but true without an
    // application. The check in the loop uses that difference to show that the control really asks
    // this environment.
    TestEnvironment playing(nullptr, false);
    const struct {
        const char* entry;
        std::function<DocumentList()> read;
        const ZBDocumentEnvironment* environment;
    } cases[] = {
        {"ParseXML", [&] { return ZBDocumentLoader::ParseXML(text, playing); }, &playing},
        {"LoadFromXMLData", [&] { return ZBDocumentLoader::LoadFromXMLData(text, playing); }, &playing},
        {"LoadFromXMLFile", [&] { return ZBDocumentLoader::LoadFromXMLFile(path, playing); }, &playing},
        {"ParseXML alone", [&] { return ZBDocumentLoader::ParseXML(text); },
         &ZBDocumentEnvironment::NoApplication()},
        {"LoadFromXMLFile alone", [&] { return ZBDocumentLoader::LoadFromXMLFile(path); },
         &ZBDocumentEnvironment::NoApplication()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const DocumentList documents = c.read();
        ASSERT_EQ(documents.size(), 2u);
        for (const ZBDocument::Ptr& document : documents) {
            // Compared by address: the document and its root must refer to the very object that
            // was handed in, not to one that behaves alike.
            EXPECT_EQ(&document->GetEnvironment(), c.environment);
            EXPECT_EQ(&document->GetRoot()->GetEnvironment(), c.environment);
            EXPECT_EQ(document->GetRoot()->GetEnvironment().IsEditorShown(), c.environment != &playing);
        }
    }
}

// Input that cannot be read gives no document, never a crash or hang.
TEST_F(DocumentLoaderTest, RefusesDamagedAndHostileInput) {
    // A valid document in both forms is the raw material for the cut and altered inputs below, and
    // it is read once more at the end.
    const std::string valid = ZBDocumentLoader::WriteXML({MakeFullDocument()}, "");
    const std::string stream = v::Deflate(valid);
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += "<node type='GROUP'><children>";
    // Three levels of ten make 10 x 10 x 10 = 1000 characters in the name. That is a small amount,
    // so the refusal does not depend on the expansion becoming large.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE z [<!ENTITY a 'aaaaaaaaaa'>";
    laughs += "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>";
    laughs += "<zubml version='6'><node type='LABEL'><properties><property "
              "type='s'><key>name</key><value>&c;</value>"
              "</property></properties></node></zubml>";

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The length 5 is given for the binary case because the bytes start with a zero, which would
    // end an ordinary C string at once. The text without zlib data begins with x like a compressed
    // stream, so the first byte alone must not decide that inflating will work. The deep case
    // leaves its elements open.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5)},
        {"not zlib", "xyz <zubml/>"},
        {"truncated zlib", stream.substr(0, stream.size() / 2)},
        {"zlib with wrong checksum", stream.substr(0, stream.size() - 1) + "!"},
        {"zlib of garbage", v::Deflate("not xml at all")},
        {"truncated xml", valid.substr(0, valid.size() / 2)},
        {"unclosed root", "<zubml version='6'><node type='BOX'></node>"},
        {"two roots", "<zubml/><zubml/>"},
        {"no node", "<zubml version='6'><nodes/></zubml>"},
        {"entities", laughs},
        {"external entity",
         "<!DOCTYPE z [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><zubml><node><properties>"
         "<property type='s'><key>name</key><value>&e;</value></property></properties></node></zubml>"},
        {"too deep", "<zubml version='6'>" + deep},
        {"invalid utf-8", "<zubml><node ID='\xff\xfe'/></zubml>"},
        {"undefined entity", "<zubml><node ID='&nope;'/></zubml>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(mDir + "bad.sndr", c.bytes);
        EXPECT_TRUE(ZBDocumentLoader::LoadFromXMLFile(mDir + "bad.sndr").empty());
    }

    // Nesting deeper than the limit is refused even when well-formed; a plausible depth is read.
    auto nested = [](int depth) {
        std::string text = "<zubml version='6'>";
        for (int i = 0; i < depth; ++i)
            text += "<node type='GROUP'><children>";
        for (int i = 0; i < depth; ++i)
            text += "</children></node>";
        return text + "</zubml>";
    };
    EXPECT_TRUE(ZBDocumentLoader::ParseXML(nested(300)).empty());
    EXPECT_EQ(ZBDocumentLoader::ParseXML(nested(100)).size(), 1u);

    // Counts beyond the limits are refused before the objects are made.
    auto repeat = [](const std::string& piece, size_t count) {
        std::string text;
        text.reserve(piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // The small elements together with the outer one come to one element more than the limit.
    EXPECT_TRUE(
        ZBDocumentLoader::ParseXML("<zubml>" + repeat("<a/>", ZBDocumentLoader::kMaxElements) + "</zubml>")
            .empty());
    // The messages are split over two kinds so that neither kind passes the limit alone. With an
    // even limit the sum is one too many, which shows that the count runs over all kinds together.
    EXPECT_TRUE(ZBDocumentLoader::ParseXML(
                    "<zubml><node><messages>" + repeat("<midi/>", ZBDocumentLoader::kMaxMessages / 2) +
                    repeat("<osc/>", ZBDocumentLoader::kMaxMessages / 2 + 1) + "</messages></node></zubml>")
                    .empty());
    EXPECT_TRUE(ZBDocumentLoader::ParseXML(
                    "<zubml>" + repeat("<node/>", ZBDocumentLoader::kMaxDocuments + 1) + "</zubml>")
                    .empty());
    EXPECT_EQ(ZBDocumentLoader::ParseXML("<zubml>" + repeat("<node/>", 3) + "</zubml>").size(), 3u);

    // Not a readable file: missing, a folder, too large.
    EXPECT_TRUE(ZBDocumentLoader::LoadFromXMLFile(mDir + "missing.sndr").empty());
    EXPECT_TRUE(ZBDocumentLoader::LoadFromXMLFile(mDir + "bin").empty());
    {
        const std::string big = mDir + "big.sndr";
        WriteAll(big, "<zubml>");
        // Extends the file to one byte over the limit without writing that much data; the added
        // part reads as zeros. The loader has to judge by the size of the file.
        ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(ZBDocumentLoader::kMaxTextSize) + 1), 0);
        EXPECT_TRUE(ZBDocumentLoader::LoadFromXMLFile(big).empty());
    }
    // A zlib stream that inflates beyond the limit.
    EXPECT_TRUE(
        ZBDocumentLoader::LoadFromXMLData(v::Deflate(std::string(ZBDocumentLoader::kMaxTextSize + 1, ' ')))
            .empty());

    // The loader is usable again after every refusal.
    EXPECT_EQ(ZBDocumentLoader::ParseXML(valid).size(), 1u);
}

TEST_F(DocumentLoaderTest, BadValuesTakeTheirFallbacks) {
    // Each bad value stands beside good ones, so the checks below show that one failing field does
    // not take its neighbours along. The number for steps does not fit 32 bits, the sign of the
    // channel is wrong, and the system-exclusive text contains letters that are no hex digits.
    const std::string text = R"(<zubml version='6'><node ID='a' type='RADIO'>
<properties>
<property type='i'><key>steps</key><value>999999999999</value></property>
<property type='f'><key>cornerRadius</key><value>1e999</value></property>
<property type='b'><key>visible</key><value>maybe</value></property>
<property type='c'><key>color</key><value><r>x</r></value></property>
<property type='i'><key>orientation</key><value>-3</value></property>
</properties>
<values><value><key>x</key><locked>perhaps</locked><default>not a number</default><defaultPull>lots</defaultPull></value></values>
<messages>
<midi><enabled>2</enabled><connections>abc1</connections><triggers><trigger><var>x</var><condition>UP</condition></trigger><trigger><var></var><condition>RISE</condition></trigger></triggers>
<message><type>NOPE</type><channel>-1</channel><data1>99999999999</data1><data2>12</data2></message></midi>
<midi><message><type>SYSTEMEXCLUSIVE</type><sysex>F0 GG F7</sysex></message></midi>
<midi><message><type>systemexclusive</type></message></midi>
<osc><path><partial><type>SOMETHING</type><conversion>colour</conversion><scaleMax>nan</scaleMax></partial></path></osc>
<gamepad><type>BUTTON_Q</type><scaleMin>-</scaleMin></gamepad>
</messages>
</node></zubml>)";
    DocumentList documents = ZBDocumentLoader::ParseXML(text);
    ASSERT_EQ(documents.size(), 1u);
    const ZBControl::Ptr radio = documents[0]->GetRoot();
    EXPECT_EQ(radio->GetType(), ZBControlType::RADIO);
    // The fallbacks passed to the getters again differ from the expected results: steps keeps 5,
    // not 0, and orientation ends at 0, not at -1, so the properties must exist.
    EXPECT_EQ(radio->GetPropertyInt("steps", 0), 5);
    EXPECT_TRUE(radio->GetPropertyBool("visible", false));
    EXPECT_EQ(radio->GetPropertyInt("orientation", -1), 0);
    const ZBControlValue& x = radio->GetValueMap().at("x");
    EXPECT_FALSE(x.IsLocked());
    EXPECT_EQ(x.GetInt(ValueField::DEFAULT), 0);
    EXPECT_EQ(x.GetDefaultPull(), 0);

    ASSERT_EQ(radio->GetMIDIMessages().size(), 3u);
    const ZBMIDIMessageDesc& midi = *radio->GetMIDIMessages()[0];
    // The text 2 is neither on nor off, so the flag stays on as in a new message.
    EXPECT_TRUE(midi.IsEnabled());
    // Of abc1 only the last character counts as on, and it stands for connection 0.
    EXPECT_TRUE(midi.GetConnections().Get(0));
    EXPECT_FALSE(midi.GetConnections().Get(1));
    // An unknown condition becomes ANY and keeps its trigger, while a trigger without a variable
    // name is dropped.
    EXPECT_EQ(midi.GetTriggers(), (ZBTriggerMap{{"x", ZBTriggerCondition::ANY}}));
    EXPECT_EQ(midi.GetMessage().GetType(), 0);
    EXPECT_EQ(midi.GetMessage().GetChannel(), 0);
    EXPECT_EQ(midi.GetMessage().GetData1(), 0);
    // The second data value is good and is kept although the type, the channel and the first value
    // all fell back to 0.
    EXPECT_EQ(midi.GetMessage().GetData2(), 12);
    // One bad pair of digits empties the whole message; the good bytes around it are not kept, as
    // they would form a different message. The third message names its type in lower case, has no
    // bytes at all and still keeps the type.
    EXPECT_TRUE(radio->GetMIDIMessages()[1]->GetMessage().IsEmpty());
    EXPECT_EQ(radio->GetMIDIMessages()[2]->GetMessage().GetType(), v::MIDIMessage::SYSTEMEXCLUSIVE);
    EXPECT_EQ(radio->GetMIDIMessages()[2]->GetMessage().GetChannel(), 0);

    const ZBOSCMessagePart& part = radio->GetOSCMessages()[0]->GetPath().at(0);
    EXPECT_EQ(part.type, ZBMessagePartSource::CONSTANT);
    EXPECT_EQ(part.conversion, ValueType::BOOLEAN);
    EXPECT_EQ(radio->GetGamePadMessages()[0]->GetType(), v::GamePadInput::COUNT);
    EXPECT_EQ(radio->GetGamePadMessages()[0]->GetScaleMin(), 0.0f);

    // Whatever was read writes out and reads back the same.
    const std::string once = ZBDocumentLoader::WriteXML(documents, "");
    EXPECT_EQ(ZBDocumentLoader::WriteXML(ZBDocumentLoader::ParseXML(once), ""), once);
}

// A NaN or infinity in a document text or a snapshot never reaches a value, a property or a
// message's scale: the reader refuses it with one warning naming the control and what refused it,
// and that keeps what a control of the type has before anything is read into it. Each case is
// read twice: from a text holding the non-finite number, and from the snapshot of a document
// holding a finite stand-in whose bytes are then replaced by the non-finite number's.
TEST_F(DocumentLoaderTest, NonFiniteNumbersInDocumentsAndSnapshotsAreRefused) {
    struct Case {
        const char* what; // how the warning names the refusing part
        std::string xml;  // properties, values or messages of the fader, with $ for the number
        const char* bad;  // the non-finite text put for $ in a document text
        float standIn;    // the finite number put for $ in a snapshot's source
        bool asText;      // the snapshot holds the number as text (values) or as a float
        float badNumber;  // the number replacing the stand-in in the snapshot
        std::function<std::string(const ZBControl&)> read;
        std::string kept = {}; // empty: what a new fader reads
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto text = [](float f) { return ZBTypedVar::FloatToString(f); };
    // The last field is filled in for scales because a new fader has no messages to read a default
    // from; asking for the first one would throw. For values it stays empty, and the loop reads
    // the default from a plain fader.
    const std::vector<Case> cases = {
        {"value 'x'", "<values><value><key>x</key><default>$</default></value></values>", "nan", 0.25f, true,
         nan,
         [&](const ZBControl& c) { return text(c.GetValueMap().at("x").GetFloat(ValueField::DEFAULT)); }},
        {"value 'x'", "<values><value><key>x</key><default>$</default></value></values>", "-inf", 0.75f, true,
         -inf,
         [&](const ZBControl& c) { return text(c.GetValueMap().at("x").GetFloat(ValueField::DEFAULT)); }},
        {"the scale maximum of an OSC message",
         "<messages><osc><arguments><partial><type>VALUE</type><value>x</value><scaleMax>$</scaleMax>"
         "</partial></arguments></osc></messages>",
         "inf", 7.5f, false, inf,
         [&](const ZBControl& c) { return text(c.GetOSCMessages().at(0)->GetArguments().at(0).scaleMax); },
         "1"},
        {"the scale minimum of a local message", "<messages><local><scaleMin>$</scaleMin></local></messages>",
         "-inf", -3.5f, false, -inf,
         [&](const ZBControl& c) { return text(c.GetLocalMessages().at(0)->GetScaleMin()); }, "0"},
        {"the scale maximum of a gamepad message",
         "<messages><gamepad><scaleMax>$</scaleMax></gamepad></messages>", "nan", 5.5f, false, nan,
         [&](const ZBControl& c) { return text(c.GetGamePadMessages().at(0)->GetScaleMax()); }, "1"},
    };
    // Puts the number in place of the first dollar sign and wraps the result in a group with one
    // fader named level. The name opens a properties list. If the given part begins with its own
    // list, the opening tag is cut off so that both share one list; otherwise the list is closed
    // before the part. A part without a dollar sign would make replace throw.
    const auto withNumber = [](std::string xml, const std::string& number) {
        xml.replace(xml.find('$'), 1, number);
        // The name goes into the case's own properties when it has any: a node has one list.
        const std::string open = "<properties>";
        xml = xml.rfind(open, 0) == 0 ? xml.substr(open.size()) : "</properties>" + xml;
        return "<zubml version='6'><node ID='r' type='GROUP'><children><node ID='f' type='FADER'><properties>"
               "<property type='s'><key>name</key><value>level</value></property>" +
               xml + "</node></children></node></zubml>";
    };
    // Gives a float as MessagePack stores it: the byte 0xCA, then the four bytes of the number
    // with the highest first. For 7.5 the bits are 0x40F00000, so the bytes are CA 40 F0 00 00.
    // The bits are taken with memcpy, which is the permitted way to look at a float as an integer.
    const auto floatBytes = [](float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof(bits));
        return std::string{static_cast<char>(0xCA), static_cast<char>(bits >> 24),
                           static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                           static_cast<char>(bits)};
    };
    // Returns a reference into the document, so the document has to stay alive while the result is
    // in use.
    const auto fader = [](const ZBDocument& document) -> const ZBControl& {
        return *document.GetRoot()->GetChildren().at(0);
    };
    // A fader with nothing read into it but its name.
    const DocumentList plain = ZBDocumentLoader::ParseXML(withNumber("<!--$-->", ""));
    ASSERT_EQ(plain.size(), 1u);
    for (const Case& c : cases) {
        const std::string kept = c.kept.empty() ? c.read(fader(*plain[0])) : c.kept;
        // The stand-in is read as such, so the field under test is the one the case names.
        DocumentList good = ZBDocumentLoader::ParseXML(withNumber(c.xml, text(c.standIn)));
        ASSERT_EQ(good.size(), 1u) << c.what;
        // If the finite number were read as the default, a later match with the default would
        // prove nothing. This makes sure that the path in the case reaches the field it names.
        ASSERT_NE(c.read(fader(*good[0])), kept) << c.what;

        // Started after the finite document has been read, so only lines of the two refusals are
        // captured. Take() empties the capture, which is why exactly one line is expected after
        // each of them.
        testsupport::LogCapture log("zb.Control");
        std::vector<std::string> lines;
        // The document text names the non-finite number in words.
        {
            DocumentList fromText = ZBDocumentLoader::ParseXML(withNumber(c.xml, c.bad));
            ASSERT_EQ(fromText.size(), 1u) << c.what;
            EXPECT_EQ(c.read(fader(*fromText[0])), kept) << c.what << " from " << c.bad;
            std::vector<std::string> lines = log.Take();
            ASSERT_EQ(lines.size(), 1u) << c.what << " from " << c.bad;
            EXPECT_NE(lines[0].find("'level'"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.bad), std::string::npos) << lines[0];
        }
        msgpack::sbuffer buffer;
        good[0]->WriteSnapshot(buffer, true, false);
        std::string bytes(buffer.data(), buffer.size());
        // A short text is a str header holding its length, then the bytes.
        const auto str = [](const std::string& t) { return static_cast<char>(0xA0 + t.size()) + t; };
        const std::string from = c.asText ? str(text(c.standIn)) : floatBytes(c.standIn);
        const std::string to = c.asText ? str(text(c.badNumber)) : floatBytes(c.badNumber);
        const size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << c.what;
        // The bytes must occur once only, or the wrong number might be replaced. A new case whose
        // number appears elsewhere in the snapshot stops here and needs a different one.
        ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << c.what;
        // The new text can be shorter or longer than the old one. Nothing else has to be adjusted,
        // because its own header is replaced with it and MessagePack containers count their
        // elements, not their bytes.
        bytes.replace(at, from.size(), to);
        ZBDocument::Ptr fromSnapshot(new ZBDocument());
        ASSERT_TRUE(fromSnapshot->ReadSnapshot(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(c.read(fader(*fromSnapshot)), kept) << c.what << " from a snapshot";
        lines = log.Take();
        ASSERT_EQ(lines.size(), 1u) << c.what << " from a snapshot";
        EXPECT_NE(lines[0].find("'level'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
    }
}

// Number, colour and rectangle properties whose text names a non-finite number are refused with
// one warning naming the control, the property and the text; the property keeps what it had.
TEST_F(DocumentLoaderTest, NonFiniteNumberTextsOfPropertiesAreRefusedWithAWarning) {
    struct Case {
        const char* name;
        const char* letter;
        std::string value; // the property's value element's content
        const char* bad;
    };
    // The spelling in the document and in the warning can differ: the long form with spaces around
    // it is reported as -inf. In the colour and the rectangle a single bad component stands among
    // good ones, and the property as a whole must stay as it was.
    const std::vector<Case> cases = {
        {"cornerRadius", "f", "inf", "inf"},
        {"cornerRadius", "f", " -Infinity ", "-inf"},
        {"color", "c", "<r>nan</r><g>0.5</g><b>0.5</b><a>1</a>", "nan"},
        {"frame", "r", "<x>-inf</x><y>0</y><w>10</w><h>10</h>", "-inf"},
    };
    const auto document = [](const std::string& property) {
        return "<zubml version='6'><node ID='r' type='GROUP'><children><node ID='f' type='FADER'><properties>"
               "<property type='s'><key>name</key><value>level</value></property>" +
               property + "</properties></node></children></node></zubml>";
    };
    const DocumentList plain = ZBDocumentLoader::ParseXML(document(""));
    ASSERT_EQ(plain.size(), 1u);
    // Refers into the document held by plain, which lives to the end of the test. Its properties
    // show what a fader has before anything but the name is read into it.
    const ZBControl& fresh = *plain[0]->GetRoot()->GetChildren().at(0);
    for (const Case& c : cases) {
        testsupport::LogCapture log("zb.Control");
        const DocumentList read =
            ZBDocumentLoader::ParseXML(document(std::string("<property type='") + c.letter + "'><key>" +
                                                c.name + "</key><value>" + c.value + "</value></property>"));
        ASSERT_EQ(read.size(), 1u) << c.value;
        const ZBControl& fader = *read[0]->GetRoot()->GetChildren().at(0);
        // Compared as texts with at(), so a property that vanished fails the test instead of
        // passing as unchanged.
        EXPECT_EQ(fader.GetProperties().at(c.name).ToString(), fresh.GetProperties().at(c.name).ToString())
            << c.value;
        const std::vector<std::string> lines = log.Take();
        ASSERT_EQ(lines.size(), 1u) << c.value;
        EXPECT_NE(lines[0].find("'level'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(std::string("property '") + c.name + "'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.bad), std::string::npos) << lines[0];
    }
}

TEST_F(DocumentLoaderTest, ControlCharacterInCDATALoadsOnTheSecondAttempt) {
    // The letter after the control character is not a hex digit on purpose: a hex escape takes in
    // all hex digits that follow, so a b there would become part of the number.
    const std::string text =
        "<zubml version='6'><node type='LABEL'><properties><property type='s'><key>script</key>"
        "<value><![CDATA[a\x01z]]></value></property></properties></node></zubml>";
    // ParseXML reads the text as it stands and fails. LoadFromXMLData tries again without the
    // characters that XML forbids, so the script arrives as az, also when the data is compressed.
    EXPECT_TRUE(ZBDocumentLoader::ParseXML(text).empty());
    DocumentList documents = ZBDocumentLoader::LoadFromXMLData(text);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->GetRoot()->GetScript(), "az");
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLData(v::Deflate(text)).size(), 1u);
}

TEST_F(DocumentLoaderTest, TextsThatXMLCannotHoldAreMadeSafe) {
    ZBDocument::Ptr document(new ZBDocument());
    // Three different cases in one name: a byte that is not valid in UTF-8, the code point U+FFFE,
    // which is valid UTF-8 but not allowed in XML, and a control character. The first two are each
    // replaced by U+FFFD, the bytes EF BF BD, and the control character is removed.
    document->GetRoot()->SetName("bad \xff utf-8 \xef\xbf\xbe end\x02");
    // The name ends in the middle of a two-byte sequence and comes back with one replacement
    // character. The source is a surrogate encoded as UTF-8; the document has to remain readable
    // with it.
    document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude("n\xc3", "\xed\xa0\x80")));
    DocumentList loaded = ZBDocumentLoader::ParseXML(ZBDocumentLoader::WriteXML({document}, "\n"));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->GetRoot()->GetName(), "bad \xef\xbf\xbd utf-8 \xef\xbf\xbd end");
    EXPECT_EQ(loaded[0]->GetIncludes().at(0)->GetName(), "n\xef\xbf\xbd");
}

TEST_F(DocumentLoaderTest, SavingReplacesTheFileWholeAndKeepsItOnFailure) {
    ZBDocument::Ptr document = MakeFullDocument(mApp);
    const std::string path = mDir + "doc.sndr";
    // An existing file with a mode of its own is needed here: a save that puts a new file in place
    // must carry the mode 0640 over to it.
    WriteAll(path, "previous");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, true));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type from the mode and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ZBDocumentLoader::LoadFromXMLFile(path).size(), 1u);

    // Saving through a symbolic link replaces the file it names and keeps the link.
    const std::string link = mDir + "link.sndr";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // Saved as plain text this time, so that the change can be seen at the target: the file that
    // held compressed data now starts with the XML declaration.
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, link, false));
    EXPECT_TRUE(Poco::File(link).isLink());
    EXPECT_EQ(ReadAll(path).rfind("<?xml", 0), 0u);
    EXPECT_EQ(Dialogs(), "");

    // Failures: a folder in the way, a missing folder. Nothing changes and the user is told.
    const std::string before = ReadAll(path);
    // Besides the folder in the way and the missing one, an empty path is tried. Each attempt must
    // return false and show a single message with the path as it was given.
    for (const std::string& bad : {mDir + "bin", mDir + "no/such/folder/doc.sndr", std::string()}) {
        SCOPED_TRACE(bad);
        mAlerts.shown.clear();
        EXPECT_FALSE(ZBDocumentLoader::SaveDocumentToXML(document, bad, true));
        EXPECT_EQ(mAlerts.shown, "Error: The document could not be saved to '" + bad +
                                     "'.\nPlease make sure the path is writeable and try again.\n");
    }
    EXPECT_EQ(Dialogs(), "");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(Poco::File(mDir + "bin").isDirectory());
    std::vector<std::string> names;
    Poco::File(mDir).list(names);
    std::sort(names.begin(), names.end());
    // The failed saves leave no temporary file behind, and the link is still there beside the
    // file.
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "doc.sndr", "link.sndr"}));
}

TEST_F(DocumentLoaderTest, SavingStoppedAfterTheTemporaryFileKeepsTheOldDocumentWhole) {
    ZBDocument::Ptr document = MakeFullDocument(mApp);
    const std::string path = mDir + "doc.sndr";
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
    const std::string before = ReadAll(path);
    // Copied before the change, so it still holds the name that the saved file has.
    const std::string oldName = document->GetRoot()->GetName();

    document->GetRoot()->SetName("changed");
    {
        // Active only within this block, so the load that follows runs without it. The single
        // recorded text is the complete new document, which shows that the save had finished
        // writing and was stopped before the old file was replaced.
        testsupport::InterruptFileReplacement interrupt;
        EXPECT_FALSE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        ASSERT_EQ(interrupt.Written().size(), 1u);
        EXPECT_EQ(interrupt.Written()[0], ZBDocumentLoader::WriteXML({document}, "\n"));
    }
    EXPECT_EQ(ReadAll(path), before);
    const DocumentList loaded = ZBDocumentLoader::LoadFromXMLFile(path);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->GetRoot()->GetName(), oldName);
    // Only the beginning is compared; the rest of the message is covered by the other tests of
    // failed saves.
    EXPECT_EQ(mAlerts.shown.rfind("Error: The document could not be saved to '" + path + "'.", 0), 0u);
    std::vector<std::string> names;
    Poco::File(mDir).list(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "doc.sndr"}));
}

// A failed save is shown in the alerts of the saved documents' environment (the first document's)
// and in no other; documents without an application have it only logged.
TEST_F(DocumentLoaderTest, AFailedSaveIsShownInTheAlertsOfTheDocumentsEnvironment) {
    RecordingAlerts otherAlerts;
    AlertingEnvironment other(otherAlerts);
    const std::string bad = mDir + "no/such/folder/doc.sndr";
    const std::string shown = "Error: The document could not be saved to '" + bad +
                              "'.\nPlease make sure the path is writeable and try again.\n";
    const ZBDocument::Ptr mine(new ZBDocument(mApp));
    const ZBDocument::Ptr theirs(new ZBDocument(other));
    const ZBDocument::Ptr alone(new ZBDocument());
    // Each row states where the message must appear. A null entry at the head of the list is
    // passed over, and the next document supplies the alerts. With no alerts to show it, the
    // message is logged, and when it is shown the log stays without it, unlike the version
    // warning, which is logged in either case.
    const struct {
        const char* saved;
        DocumentList documents;
        bool toApp;
        bool toOther;
        bool logged;
    } cases[] = {
        {"the application's document", {mine}, true, false, false},
        {"another application's document", {theirs}, false, true, false},
        {"a list led by the application's document", {mine, theirs}, true, false, false},
        {"a list led by a null document", {ZBDocument::Ptr(), theirs}, false, true, false},
        {"a document without an application", {alone}, false, false, true},
        {"no document", {}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        mAlerts.shown.clear();
        otherAlerts.shown.clear();
        testsupport::LogCapture log("zb.DocumentLoader");
        EXPECT_FALSE(ZBDocumentLoader::SaveToXML(c.documents, bad, true));
        EXPECT_EQ(mAlerts.shown, c.toApp ? shown : "");
        EXPECT_EQ(otherAlerts.shown, c.toOther ? shown : "");
        EXPECT_EQ(log.ContainsPrefix("The document could not be saved to '" + bad + "'."), c.logged);
    }
    EXPECT_EQ(Dialogs(), "");
}

// --- Stock layouts

TEST_F(DocumentLoaderTest, StockLayoutsAreListedFoundAndReadable) {
    const auto list = ZBStockLayouts::List();
    ASSERT_FALSE(list.empty());
    const std::vector<std::string> names = ZBStockLayouts::GetFileNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Every listed layout is in the table, and the table holds exactly one more, reachable only
    // by its name.
    EXPECT_EQ(names.size(), list.size() + 1);
    std::vector<std::string> unlisted;
    for (const std::string& name : names) {
        if (std::none_of(list.begin(), list.end(), [&](const auto& entry) { return entry.second == name; }))
            unlisted.push_back(name);
    }
    EXPECT_EQ(unlisted, std::vector<std::string>{"Starter.sndr"});
    // The list plus the one entry that it leaves out, so the loop below goes through the whole
    // table.
    std::vector<std::pair<std::string, std::string>> everything = list;
    everything.emplace_back("Starter", "Starter.sndr");
    for (const auto& [display, file] : everything) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(display.empty());
        EXPECT_EQ(file.substr(file.size() - 5), ".sndr");
        const ZBStockLayouts::Data data = ZBStockLayouts::Find(file);
        ASSERT_NE(data.data, nullptr);
        ASSERT_GT(data.size, 0u);
        const std::string text = v::InflateBuffer(data.data, data.size);
        // A search from the end limited to position 0 tests only the beginning of the text. The
        // line feed after the declaration shows that the layouts are stored in the plain form
        // before they are compressed.
        EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<zubml version='", 0), 0u);

        // The embedded bytes are the resource file of the same name.
        const std::string source = std::string(buildpaths::SourceDir()) + "/resources/stock/" +
                                   file.substr(0, file.size() - 5) + ".xml";
        // Compared byte for byte, so a change to a resource file has to be followed by embedding
        // it anew.
        EXPECT_EQ(text, ReadAll(source));

        ZBDocumentLoader loader;
        DocumentList documents = loader.Parse(text);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_LE(loader.GetVersion(), 6);
        EXPECT_FALSE(documents[0]->GetRoot()->GetChildren().empty());
        EXPECT_EQ(documents[0]->GetRoot()->GetType(), ZBControlType::GROUP);
    }
    // A lookup needs the exact name: a different letter case, a trailing space and the empty name
    // all find nothing, which is reported as a null pointer and a size of 0.
    EXPECT_EQ(ZBStockLayouts::Find("mixer.sndr").data, nullptr);
    EXPECT_EQ(ZBStockLayouts::Find("Mixer.sndr ").size, 0u);
    EXPECT_EQ(ZBStockLayouts::Find("").data, nullptr);

    // The older document among them has all ten connections on its MIDI messages.
    ZBDocumentLoader loader;
    DocumentList encoders = loader.Parse(v::InflateBuffer(ZBStockLayouts::Find("Encoders.sndr").data,
                                                          ZBStockLayouts::Find("Encoders.sndr").size));
    ASSERT_EQ(encoders.size(), 1u);
    EXPECT_EQ(loader.GetVersion(), 4);
    const ZBControl::Ptr knob = encoders[0]->GetRoot()->FindByName("knob1", true);
    ASSERT_FALSE(knob.isNull());
    // The document has version 4, below the limit of 5, so the reader widens its connections to
    // all ten, as the test of older versions checks on small texts.
    EXPECT_TRUE(knob->GetMIDIMessages().at(0)->GetConnections() == ZBConnectionBits<10>::All());
}

// A save that runs out of space after its temporary file exists keeps the old document whole and
// leaves no temporary file. On a small file system of its own (inside private namespaces).
TEST(DocumentSaveOnAFullDisk, Run) {
    // Runs the tests matching the filter again in private namespaces, after mounting a file system
    // of 64 KiB on /mnt. The filter must keep matching the suite name of the test below.
    VTEST_RUN_IN_PRIVATE_NETWORK("DocumentFullDisk.*", "mount -t tmpfs -o size=64k tmpfs /mnt");
}

TEST(DocumentFullDisk, SaveKeepsTheOldFile) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    ScopedEnv noDisplay("DISPLAY", nullptr); // the error box goes to the standard error stream
    const std::string path = "/mnt/doc.sndr";
    // An empty document fits the small file system and serves as the old version that has to
    // survive the failed save.
    ZBDocument::Ptr small(new ZBDocument());
    ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(small, path, false));
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());

    ZBDocument::Ptr big(new ZBDocument());
    for (int i = 0; i < 400; ++i)
        big->GetRoot()->AddChild(ZBControl::Ptr(new ZBControl(
            ZBControlType::FADER, v::Rectangle<float>(0, 0, 50, 200), v::ColorRGBA(1, 0, 0, 1))));
    const std::string bytes = ZBDocumentLoader::WriteXML({big}, "\n");
    // Twice the 64 KiB of the file system, so the write must run out of space. If the format
    // became much more compact, this check would fail first and point to the number of faders.
    ASSERT_GT(bytes.size(), 128u * 1024u); // more than the file system holds
    EXPECT_FALSE(ZBDocumentLoader::SaveDocumentToXML(big, path, false));
    EXPECT_EQ(ReadAll(path), before);
    std::vector<std::string> names;
    Poco::File("/mnt").list(names);
    // One name only, so no sorting is needed. A temporary file left over from the failed save
    // would appear as a second entry.
    EXPECT_EQ(names, std::vector<std::string>{"doc.sndr"});
}

} // namespace
