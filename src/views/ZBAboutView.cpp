/*
 * Builds the content of the about box inside the named parts that its base dialog provides, all in
 * the constructor. Embedded pictures become shared textures, embedded compressed documents become
 * the text of tabs, and the caller's facts fill the labels. After that only two handlers run: one
 * divides the tab bar's width among the tabs whenever its frame changes, the other copies the
 * system description when the copy button is released. The static text functions need no view and
 * can be called alone.
 */
#include "views/ZBAboutView.h"

#include "model/ZBUIText.h"
#include "v_base/v_File.h"
#include "v_base/v_GUISizing.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextAreaHTML.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIImage.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_render/v_Resource.h"
#include "v_render/v_TextureResource.h"
#include "v_system/v_Platform.h"

#include <Poco/Format.h>
#include <Poco/URI.h>

#include <cmath>
#include <utility>
#include <vector>

// The artwork and the documents, embedded by the build (src/CMakeLists.txt).
extern "C" const unsigned char zb_about_header_png[];
// Each end symbol marks the byte after its data, so the size is the difference between the two
// addresses.
extern "C" const unsigned char zb_about_header_png_end[];
extern "C" const unsigned char zb_about_icon_png[];
extern "C" const unsigned char zb_about_icon_png_end[];
extern "C" const unsigned char zb_about_license_z[];
extern "C" const unsigned char zb_about_license_z_end[];
extern "C" const unsigned char zb_about_privacy_z[];
extern "C" const unsigned char zb_about_privacy_z_end[];
extern "C" const unsigned char zb_about_acknowledgements_z[];
extern "C" const unsigned char zb_about_acknowledgements_z_end[];

namespace {

// The text is UTF-8. The blank after the escape also ends it, since a hex escape takes in as many
// hex digits as follow.
constexpr const char* kNotice = "Copyright \xC2\xA9 The Sondrell developers";
constexpr const char* kWebSite = SONDRELL_WEB_SITE;
// The icon font's copy symbol on the copy button.
constexpr const char* kCopyGlyph = "\xEE\xA4\xAC"; // U+E92C

const v::ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const v::ColorRGBA kDimWhite(1.0f, 1.0f, 1.0f, 0.65f);
const v::ColorRGBA kShadow(0.0f, 0.0f, 0.0f, 0.85f);
// An alpha of 0 lets the banner show through the labels and rows laid over it.
const v::ColorRGBA kClear(0.0f, 0.0f, 0.0f, 0.0f);

// Registers a stored PNG under the id (a known id keeps its first resource) and gives a handle on it.
std::unique_ptr<v::Texture2D> StoredTexture(const std::string& id, const unsigned char* begin,
                                            const unsigned char* end) {
    v::Resources& resources = v::Resources::GetInstance();
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    const bool decoded = v::DecodePNG(begin, static_cast<size_t>(end - begin), width, height, rgba);
    if (!decoded) {
        // A picture that cannot be decoded is replaced by one fully transparent pixel, so the
        // caller still gets a texture.
        width = 1;
        height = 1;
        rgba.assign(4, 0);
    }
    // This must be asked before the registration below, after which the id would be found in any
    // case.
    const bool known = resources.GetResource(id) != nullptr;
    resources.AddTextureResource(id, 0, v::TextureFormat::RGBA8, width, height, 4, 0, true, 0);
    std::unique_ptr<v::Texture2D> texture(resources.GetTexture2D(id));
    // Pixels are uploaded only for a new id. Opening a second box finds the resource registered
    // and leaves its pixels alone, although the PNG is decoded again.
    if (!known) {
        if (v::TextureResource* resource = texture->GetResource())
            resource->SetData(v::PixelBlock{rgba.size(), rgba.data()}, true);
    }
    return texture;
}

// A named part of the frame, searched depth first.
v::GUIView* FindPart(const v::GUIView& view, const std::string& name) {
    // Each child is compared before its own children are searched, and the first match wins. The
    // view passed in is never a match itself, and null means that no part has the name.
    for (v::GUIView* child : view.GetChildren()) {
        if (child->GetName() == name)
            return child;
        if (v::GUIView* found = FindPart(*child, name))
            return found;
    }
    return nullptr;
}

std::string StoredDocument(const unsigned char* begin, const unsigned char* end) {
    return v::InflateBuffer(begin, static_cast<size_t>(end - begin));
}

v::GUILabel* AddLabel(v::GUIView& parent, const std::string& text, int32_t size, float height,
                      const v::ColorRGBA& colour) {
    // The parent holds the new label; the pointer returned is only for further styling by the
    // caller.
    auto& label = parent.Add<v::GUILabel>(text);
    label.SetFontSize(size);
    label.SetHeight(height);
    label.SetBackgroundColor(kClear);
    label.SetForegroundColor(colour);
    return &label;
}

// The layout is created by the caller with new and handed over to the row, so the caller must not
// delete it.
v::GUIView* AddRow(v::GUIView& parent, v::GUILayout* layout) {
    auto& row = parent.Add<v::GUIView>();
    row.SetBackgroundColor(kClear);
    row.SetLayout(layout);
    return &row;
}

template <typename Area>
Area* AddTextTab(v::GUITabPanel& panel, const std::string& title, int32_t size, const v::GUIInsets& inset) {
    // The local reference is dropped on return, so the raw pointer handed back stays usable only
    // because the panel holds the area as its tab.
    v::RefPtr<Area> area(new Area());
    area->SetEditable(false);
    area->SetFontSize(size);
    area->SetTextPadding(inset);
    panel.AddTab(title, area.get());
    return area.get();
}

} // namespace

// The facts are moved into the member first, so everything below must read mFacts; the parameter
// is left in a moved-from state.
ZBAboutView::ZBAboutView(ZBAboutFacts facts) : mFacts(std::move(facts)) {
    mHeaderTexture = StoredTexture("about_header", zb_about_header_png, zb_about_header_png_end);
    mIconTexture = StoredTexture("about_icon", zb_about_icon_png, zb_about_icon_png_end);

    // The parts named here and below must already exist in the base dialog, whose constructor has
    // run by now. The results are used directly, so renaming a part there means changing the name
    // here too.
    GUIView* header = FindPart(*this, "header");
    // The banner goes in front of the existing children in the list, so that the header's text
    // parts come after it and are not covered.
    auto& banner = header->AddFirst<v::GUIImage>();
    banner.SetName("image");
    banner.SetTexture(mHeaderTexture.get());
    banner.SetImageMode(v::Graphics2D::FILL);
    banner.SetImageAlignment({v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    banner.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    // A filling picture can be larger than the view in one direction; clipping cuts off what
    // sticks out.
    banner.SetFlag(v::GUIViewFlag::CLIP, true);

    GUIView* left = FindPart(*this, "headerContentLeft");
    auto* nameLayout = new v::GUILayoutHorizontal();
    nameLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::DEFAULT, 1.0f, 1.0f});
    nameLayout->SetDefaultAlignment({v::GUIAlign::START, v::GUIAlign::CENTER});
    nameLayout->SetSpacing(5.0f, 0.0f);
    GUIView* nameRow = AddRow(*left, nameLayout);
    // The row is as high as the name's label. The icon of 25 is centred in it, leaving 4 above and
    // 4 below.
    nameRow->SetHeight(33.0f);
    auto& icon = nameRow->Add<v::GUIImage>();
    icon.SetTexture(mIconTexture.get());
    // The row's default would stretch its children across the width, so the icon asks for a fixed
    // size before it is given one. The copy button below does the same.
    icon.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    icon.SetSize(25.0f, 25.0f);
    icon.SetBackgroundColor(kClear);
    AddLabel(*nameRow, mFacts.appName, 27, 33.0f, kWhite);
    AddLabel(*left, mFacts.version, 14, 20.0f, kWhite);
    v::GUILabel* notice = AddLabel(*left, kNotice, 11, 15.0f, kDimWhite);
    notice->SetMargins(5.0f, 0.0f, 0.0f, 0.0f);
    notice->SetShadow(true);
    notice->SetShadowColor(kShadow);
    AddLabel(*left, "All rights reserved.", 11, 15.0f, kDimWhite);
    // The blanks between the letters are only for display; the link itself gets the unchanged
    // address.
    auto& site = left->Add<v::GUIHyperlink>(SpacedHostName(kWebSite), 13,
                                            v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    site.SetLink(kWebSite);
    site.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    site.SetHeight(23.0f);
    site.SetAutoWidth(true);
    site.SetBackgroundColor(kClear);
    mSiteLink = &site;

    GUIView* right = FindPart(*this, "headerContentRight");
    auto* stack = new v::GUILayoutStack();
    stack->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    right->SetLayout(stack);
    auto* columnLayout = new v::GUILayoutVertical();
    // Aligning to the end in both directions puts the build line in the lower right corner of the
    // header.
    columnLayout->SetDefaultAlignment({v::GUIAlign::END, v::GUIAlign::END});
    columnLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f});
    GUIView* column = AddRow(*right, columnLayout);
    column->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* buildLayout = new v::GUILayoutHorizontal();
    buildLayout->SetDefaultAlignment({v::GUIAlign::END, v::GUIAlign::CENTER});
    buildLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f});
    buildLayout->SetSpacing(5.0f, 0.0f);
    GUIView* buildRow = AddRow(*column, buildLayout);
    // The row takes its height from its contents, here the label and the button of 17 each,
    // instead of the fixed height that the column sets by default.
    buildRow->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    v::GUILabel* build = AddLabel(*buildRow, GetBuildLine(), 11, 17.0f, kDimWhite);
    build->SetShadow(true);
    build->SetShadowColor(kShadow);
    build->SetTextAlignment({v::GUIAlign::END, v::GUIAlign::CENTER});
    mBuildLabel = build;
    auto& copy = buildRow->Add<v::GUIButton>();
    copy.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    copy.SetSize(17.0f, 17.0f);
    copy.SetFlag(v::GUIViewFlag::ROUNDED, true);
    copy.SetFlag(v::GUIViewFlag::SHADING, false);
    copy.SetForegroundColor(v::ColorRGBA(1.0f, 1.0f, 1.0f, 0.5f));
    copy.GetLabel()->SetForegroundColor(v::ColorRGBA(1.0f, 1.0f, 1.0f, 0.5f));
    copy.GetLabel()->SetText(kCopyGlyph);
    // The copy symbol is a private-use character, which an ordinary text font cannot be expected
    // to have, so the label needs the icon font.
    copy.GetLabel()->SetFont(mFacts.iconFont);
    copy.GetLabel()->SetFontSize(11);
    // Keeping the connection in mSubscriptions ties it to the lifetime of this view.
    mSubscriptions += copy.Pressed.Connect(this, &ZBAboutView::OnButton);
    mCopyButton = &copy;

    mTabPanel = &FindPart(*this, "content")->Add<v::GUITabPanel>();
    mTabPanel->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    const v::GUIInsets documentInset{0.0f, 5.0f, 10.0f, 10.0f};
    // The tabs must be added in the order of the Tab enum, because they are selected by that
    // number.
    AddTextTab<v::GUITextArea>(*mTabPanel, ZBUIText::Get(ZBUITextRow::CREDITS), 12,
                               {10.0f, 10.0f, 10.0f, 10.0f})
        ->SetText(GetCreditsText());
    AddTextTab<v::GUITextAreaHTML>(*mTabPanel, ZBUIText::Get(ZBUITextRow::LICENSE_AGREEMENT), 11,
                                   documentInset)
        ->SetText(StoredDocument(zb_about_license_z, zb_about_license_z_end));
    AddTextTab<v::GUITextAreaHTML>(*mTabPanel, ZBUIText::Get(ZBUITextRow::PRIVACY_POLICY), 11, documentInset)
        ->SetText(StoredDocument(zb_about_privacy_z, zb_about_privacy_z_end));
    v::GUITextAreaHTML* acknowledgements = AddTextTab<v::GUITextAreaHTML>(
        *mTabPanel, ZBUIText::Get(ZBUITextRow::ACKNOWLEDGEMENTS), 11, documentInset);
    // Preformatting is switched on before the text is set, so that the text is taken in with its
    // own line breaks.
    acknowledgements->SetPreformatted(true);
    acknowledgements->SetText(StoredDocument(zb_about_acknowledgements_z, zb_about_acknowledgements_z_end));
    // The tabs share the bar's width once it is laid out ("Acknowledgements" was clipped at the
    // bar's default tab width, and by the scroll arrows of a row wider than the bar).
    mSubscriptions += mTabPanel->GetTabBar()->FrameChanged.Connect(this, &ZBAboutView::OnTabBarFrameChanged);
    // This comes after all four tabs exist, and makes the credits the tab first shown.
    mTabPanel->SelectTab(CREDITS);
}

// Members are destroyed in reverse order of declaration: the subscriptions go first, then the two
// textures, and the facts last.
ZBAboutView::~ZBAboutView() = default;

bool ZBAboutView::OnTabBarFrameChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    v::GUITabBar* bar = mTabPanel->GetTabBar();
    const float count = static_cast<float>(mTabPanel->GetTabCount());
    // The row puts its spacing between the tabs.
    const v::GUILayout* row = bar->GetRowView()->GetLayout();
    const float spacing = row != nullptr ? row->GetSpacingX() : 0.0f;
    // Four tabs have three gaps. With a bar of 418 and a spacing of 5, 403 remain, so each tab
    // gets 100 after rounding down, and 415 in total still fits the bar. Rounding up could make
    // the row wider than the bar.
    const float width = bar->GetFrame().w - spacing * (count - 1.0f);
    // A bar that has no width yet keeps its tab width. The count needs its own check, since
    // without tabs the formula above can still give a positive width.
    if (width > 0.0f && count > 0.0f)
        bar->SetTabWidth(std::floor(width / count));
    return false;
}

bool ZBAboutView::OnButton(void* sender, bool& pressed) {
    // The handler hears both the press and the release; only the release, when the flag is false,
    // copies.
    if (sender == mCopyButton && !pressed) {
        // Calling an empty std::function would throw, hence the test. The description is produced
        // at the click, not when the box is built, so it reflects the state at that moment.
        if (mFacts.systemInfo)
            v::SetClipboardText(mFacts.systemInfo());
    }
    return true;
}

const std::string& ZBAboutView::GetCreditsText() {
    // ESC 'c' RRGGBBAA ESC switches the colour, ESC 'c' ESC restores it.
#define ZB_DIM "\033cffffff77\033"
// The escape character is written in octal, which stops after three digits. A hex escape would
// swallow the letter c that follows, as it is a hex digit as well.
#define ZB_END "\033c\033"
// The bullet is dimmed and restored on its own, so the entries on either side keep the normal
// colour. The blank after its last byte also keeps the hex escape from running on.
#define ZB_BULLET ZB_DIM " \xE2\x80\xA2 " ZB_END
    static const std::string text =
        "Designed and built by the Sondrell developers\n"
        "Supported and tested by the Sondrell testers\n"
        "Logo by the Sondrell developers\n"
        "\n" ZB_DIM "\xE2\x80\xA2 Additional content \xE2\x80\xA2" ZB_END "\n"
        "Starter, Mixer and Transport layouts by the Sondrell developers" ZB_BULLET
        "Drum Pads, Encoders and XY Pads layouts by the Sondrell testers\n"
        "\n" ZB_DIM "\xE2\x80\xA2 Thank you \xE2\x80\xA2" ZB_END "\n"
        "The Debian maintainers" ZB_BULLET
        "the authors of the libraries and fonts in Acknowledgements" ZB_BULLET
        "everyone who tried the early builds";
#undef ZB_BULLET
#undef ZB_END
#undef ZB_DIM
    // The string is built once and lives until the program ends, so callers may keep the
    // reference.
    return text;
}

std::string ZBAboutView::GetBuildLine() {
    // The date and time are those at which this source file was compiled, so they stay the same
    // when only other files are rebuilt. Poco's %s expects a std::string, which is why the
    // literals are wrapped, and %?d takes an integer of whatever type.
    return Poco::format("%s  %?d-bit  %s", std::string(__DATE__ " " __TIME__), v::GetPlatformBits(),
                        std::string("Release"));
}

std::string ZBAboutView::SpacedHostName(const std::string& address) {
    std::string host;
    try {
        // An address that does not parse is used whole instead of its host. One that parses
        // without a host, such as a bare name with no scheme, gives an empty result.
        host = Poco::URI(address).getHost();
    } catch (const Poco::Exception&) {
        host = address;
    }
    std::string spaced;
    for (const char c : host) {
        // The blank goes before every character but the first, so none is left at the end: a host
        // a.bc becomes "a . b c". The loop works on single bytes, which suits ASCII host names.
        if (!spaced.empty())
            spaced += ' ';
        spaced += c;
    }
    return spaced;
}
