#pragma once

// A document played in the program under Xvfb, as the play tests meet it: a fader whose script
// writes its value into a label, and a button, each with its default OSC message, played at 1:1 in
// a window at the screen's top-left corner, with one UDP connection on the loopback address.

#include "TestSupport.h"

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings in the X11 headers, whose macros clash with names of ours.
#include "app/Program_testutil.h"

namespace playtest {

using programtest::Capture;
using programtest::CaptureScreen;
using programtest::Pixel;
using programtest::WaitFor;
using testsupport::ReadText;

// The document fills the window one to one.
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline const v::ColorRGBA kRootColour(0.2f, 0.3f, 0.4f, 1.0f);
// The fader runs from y 40 to 440 at x 40..120.
inline const v::Rectangle<float> kFaderFrame(40, 40, 80, 400);
inline const v::Rectangle<float> kLabelFrame(200, 200, 200, 60);

inline size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

inline bool Near(const Pixel& p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class PlayTest : public programtest::ProgramTest {
protected:
    // Starts a program (the product when program is empty) with its output in the file.
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& output) {
        return Spawn(program, arguments, output);
    }

    // The played document: a fader and a button (of that "buttonType") with their default OSC
    // messages, and a label that the fader's script writes its value into.
    std::string WriteDocument(float width, float height, int32_t buttonType = 0) {
        ZBDocument::Ptr document(new ZBDocument());
        document->SetSize(width, height);
        document->SetColor(kRootColour);
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName("fader1");
        fader->SetFrame(kFaderFrame);
        fader->SetProperty("script", std::string("function onValueChanged(key)\n"
                                                 "  if key == 'x' then\n"
                                                 "    self.parent.children.label1.values.text = "
                                                 "string.format('%.2f', self.values.x)\n"
                                                 "  end\n"
                                                 "end\n"));
        ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        button->SetName("button1");
        button->SetFrame(v::Rectangle<float>(200, 40, 120, 120));
        button->SetProperty("buttonType", buttonType);
        ZBControl::Ptr label = ZBControlFactory::CreateControl(ZBControlType::LABEL);
        label->SetName("label1");
        label->SetFrame(kLabelFrame);
        label->SetProperty("textSize", int32_t{32});
        for (const ZBControl::Ptr& control : {fader, button, label})
            document->GetRoot()->AddChild(control);
        ZBControlFactory::AddOSCMessage(fader);
        ZBControlFactory::AddOSCMessage(button);
        const std::string path = Folder("work") + "/played.sndr";
        EXPECT_TRUE(ZBDocumentLoader::SaveDocumentToXML(document, path, false));
        return path;
    }

    // One UDP connection on the loopback address: the program listens on portIn, sends to portOut.
    void WriteConnections(int portIn, int portOut) {
        Poco::File(ConfigFolder()).createDirectories();
        std::ofstream(ConfigFolder() + "/default.osc.connections")
            << "connection0.enabled: true\nconnection0.type: UDP\nconnection0.host: 127.0.0.1\n"
            << "connection0.portIn: " << portIn << "\nconnection0.portOut: " << portOut << "\n";
    }

    pid_t StartPlaying(const std::string& document, const std::vector<std::string>& extra) {
        std::vector<std::string> arguments =
            programtest::WindowArguments({.width = kWidth, .height = kHeight, .editor = false}, extra);
        arguments.push_back(document);
        const pid_t pid = Start("", arguments, Folder("program.txt"));
        EXPECT_TRUE(WaitFor([&] { return LogText().find("[v.App] Init... DONE!") != std::string::npos; },
                            "the program to start"))
            << ReadText(Folder("program.txt"));
        // The document is drawn once the first frames ran.
        EXPECT_TRUE(WaitFor([&] { return Near(CaptureScreen(kWidth, kHeight).At(600, 460), 51, 76, 102, 3); },
                            "the played document's background", std::chrono::seconds(30)))
            << LogText();
        return pid;
    }

    size_t EditorEntries() const { return Count(LogText(), "Setting script timeout to: 'EDITOR'"); }
};

// The values of the lines of one address with a float that oscdump printed, in order.
inline std::vector<float> Values(const std::string& dump, const std::string& address) {
    const std::string prefix = address + " f ";
    std::vector<float> values;
    std::stringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(prefix);
        if (at != std::string::npos)
            values.push_back(std::stof(line.substr(at + prefix.size())));
    }
    return values;
}

inline std::vector<float> FaderValues(const std::string& dump) {
    return Values(dump, "/fader1");
}

// The fader's drawn height: the rows of its middle column that differ from its look at value 0.
inline int FilledRows(const Capture& capture, const Capture& empty) {
    int rows = 0;
    for (int y = 42; y < 438; ++y) {
        const Pixel p = capture.At(80, y);
        const Pixel e = empty.At(80, y);
        rows += Near(p, e.r, e.g, e.b, 8) ? 0 : 1;
    }
    return rows;
}

} // namespace playtest
