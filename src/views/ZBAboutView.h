#pragma once

// The about box: a header with the banner, the program's icon, name and version, the maker's notice,
// a link to the maker's web site (opened in the browser) and the build line with a button that copies
// the system description to the clipboard; below it four tabs of text: "Credits", "License
// Agreement", "Privacy Policy" and "Acknowledgements". The pictures and the three documents are
// stored in the program (the documents as zlib streams) and read when the view is built; the tab
// titles take the interface language of that moment. The copy button acts on a click (a release
// inside it). The application shows the box modal, Escape closing it and an outside click not, and
// selects "Credits" at every opening. Main thread only; nothing is reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialogAbout.h"
#include "v_render/v_Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace v {
class GUIButton;
class GUIHyperlink;
class GUILabel;
class GUITabPanel;
} // namespace v

/// What the about box shows of the program, given by the application: its name, its version text,
/// the system description the copy button copies (none: the button copies nothing) and the font id
/// of the icon face of the copy button's glyph (the framework's face: 0).
struct ZBAboutFacts {
    std::string appName;
    std::string version;
    std::function<std::string()> systemInfo;
    int32_t iconFont = 0;
};

class ZBAboutView : public v::GUIDialogAbout {
public:
    using Ptr = v::RefPtr<ZBAboutView>;

    /// The tabs, in order.
    enum Tab : int { CREDITS = 0, LICENSE = 1, PRIVACY = 2, ACKNOWLEDGEMENTS = 3 };

    explicit ZBAboutView(ZBAboutFacts facts = {});
    ~ZBAboutView() override;

    /// The copy button's handler: a click copies the system description.
    bool OnButton(void* sender, bool& pressed);
    /// The tab bar's frame handler: the tabs share the bar's width, so that all of them fit it with
    /// every title whole and no scroll arrows take a part of it.
    bool OnTabBarFrameChanged(void* sender, v::VoidEventArg& arg);

    /// The credits: nine lines, headings and bullets dimmed through colour escapes.
    static const std::string& GetCreditsText();
    /// The build line: the build's date and time, the word size and the build type.
    static std::string GetBuildLine();
    /// The host name of the maker's site with one blank between its characters.
    static std::string SpacedHostName(const std::string& address);

    v::GUITabPanel* GetTabPanel() const { return mTabPanel; }
    v::GUIButton* GetCopyButton() const { return mCopyButton; }
    v::GUIHyperlink* GetSiteLink() const { return mSiteLink; }
    v::GUILabel* GetBuildLabel() const { return mBuildLabel; }

private:
    ZBAboutFacts mFacts;
    v::GUIButton* mCopyButton = nullptr;
    v::GUITabPanel* mTabPanel = nullptr;
    v::GUIHyperlink* mSiteLink = nullptr;
    v::GUILabel* mBuildLabel = nullptr;
    // The pictures' textures; the images hold links to them.
    std::unique_ptr<v::Texture2D> mHeaderTexture;
    std::unique_ptr<v::Texture2D> mIconTexture;
    v::Subscriptions mSubscriptions;
};
