/*
 * Builds the pages of the options dialog and keeps their widgets in step with the stored settings.
 * A page's constructor creates its widgets and binds them to keys; binding subscribes to the
 * widget, records the pair in mBindings and shows the stored value at once. A user's change runs
 * through OnChange to Write or WriteCustom into the configuration, and a configuration
 * notification runs through OnConfigNotification to Show or ShowCustom back into the widget.
 * Settings that do not map one to one onto a widget use the two custom hooks, which the derived
 * pages override where they need them.
 */
#include "views/options/ZBOptionsPages.h"

#include "model/ZBControlEnvironment.h"
#include "model/ZBScriptSettingsText.h"
#include "model/ZBUIText.h"
#include "v_base/v_Align.h"
#include "v_base/v_Color.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIAlignmentPicker.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStepper.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/ZBInfoTextView.h"
#include "views/options/ZBOptionsHost.h"

#include <algorithm>
#include <limits>

namespace {

// An alpha of zero, so that whatever lies behind a page, row or label shows through.
constexpr v::ColorRGBA kPagesClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kCheckboxHeight = 18.0f;
constexpr float kStepperHeight = 22.0f;
// Start of a dimmed span (the colour follows as eight hex digits) and its end, of text drawing.
const std::string kDimStart = "\x1b"
                              "c";
// Both markers are split into two literals because a hex escape swallows every hex digit after it:
// written in one piece, the c would become part of the number instead of a letter.
const std::string kDimEnd = "\x1b"
                            "c\x1b";

// Dimmed("ffffff66", "/ping") gives escape, c, ffffff66, escape, /ping, escape, c, escape. The
// colour goes in unchecked, so the caller must pass exactly eight digits.
std::string Dimmed(const std::string& colour, const std::string& text) {
    return kDimStart + colour + "\x1b" + text + kDimEnd;
}

void FixSize(v::GUIView& view, float width, float height) {
    view.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    view.SetSize(width, height);
}

// Centres the children vertically, so a label of height 20 lines up with a stepper of height 22.
// Each call makes a new layout, which the caller hands to one view.
v::GUILayoutHorizontal* RowLayout(float spacing) {
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetSpacing(spacing, 0.0f);
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    return layout;
}

// Spaces in both directions, where RowLayout does so only horizontally, so children on different
// rows keep the same gap as neighbours in one row.
v::GUILayoutRows* FlowLayout(float spacing) {
    auto* layout = new v::GUILayoutRows();
    layout->SetSpacing(spacing, spacing);
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
    return layout;
}

// The text is aligned to the end of a fixed width, so labels of equal width end in the same
// column, right before their widgets.
v::GUILabel* AddLabel(v::GUIView& parent, const std::string& text, float width) {
    auto& label = parent.Add<v::GUILabel>(text);
    FixSize(label, width, 20.0f);
    label.SetTextAlignment(v::GUIAlign{v::GUIAlign::END, v::GUIAlign::CENTER});
    label.SetBackgroundColor(kPagesClear);
    return &label;
}

// The order and spelling of the items matter beyond the display: some pages store the selected
// index, others the selected text.
v::GUIPopup* MakePopup(v::GUIView& parent, const std::vector<std::string>& items, float width, float height) {
    auto& popup = parent.Add<v::GUIPopup>();
    FixSize(popup, width, height);
    popup.SetFlag(v::GUIViewFlag::ROUNDED, true);
    for (const std::string& item : items)
        popup.AddItem(item, item);
    return &popup;
}

} // namespace

// --- Frame and bindings

ZBOptionsPage::ZBOptionsPage(const ZBControlEnvironment* environment) : mEnvironment(environment) {
    // The environment may be null. It is not touched here; GetConfig and Follow do the test.
    SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetSpacing(0.0f, 15.0f);
    layout->SetDefaultAlignment(v::GUIAlign{v::GUIAlign::DEFAULT, v::GUIAlign::START});
    layout->SetPadding(v::GUIInsets{10.0f, 20.0f, 20.0f, 20.0f});
    SetLayout(layout);
    SetBackgroundColor(kPagesClear);
}

ZBOptionsPage::~ZBOptionsPage() = default;

// The pages call this as the last step of their constructors, when the bindings exist and the
// members that ShowCustom compares with are set. Without an environment or a queue the page is not
// subscribed and does not notice settings changed elsewhere.
void ZBOptionsPage::Follow() {
    if (v::NotificationQueue* queue =
            mEnvironment != nullptr ? mEnvironment->GetNotificationQueue() : nullptr)
        mSubscriptions += queue->Connect(this, &ZBOptionsPage::OnConfigNotification);
}

// Null without an environment as well as without a configuration, so callers have one pointer to
// test. It is asked for at each use and not kept.
v::Config* ZBOptionsPage::GetConfig() const {
    return mEnvironment != nullptr ? mEnvironment->GetConfig() : nullptr;
}

// A null parent means the page itself. The callers add their widgets to the returned section's
// GetContent(), not to the section. An empty title hides the header instead of leaving an empty
// one.
v::GUISection* ZBOptionsPage::AddSection(const std::string& title, v::GUIView* parent) {
    auto& section = (parent != nullptr ? *parent : static_cast<v::GUIView&>(*this)).Add<v::GUISection>();
    section.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    if (title.empty())
        section.GetHeader()->SetVisible(false);
    else
        section.GetTitle()->SetText(title);
    return &section;
}

// An empty label adds no label view, and labelWidth is then ignored. Otherwise the label is the
// row's first child, which the position row of the control surface page relies on. The parent must
// not be null.
v::GUIView* ZBOptionsPage::AddRow(v::GUIView* parent, const std::string& label, float labelWidth,
                                  float spacing) {
    auto& row = parent->Add<v::GUIView>();
    row.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    row.SetBackgroundColor(kPagesClear);
    row.SetLayout(RowLayout(spacing));
    if (!label.empty())
        AddLabel(row, label, labelWidth);
    return &row;
}

// A positive width fixes the box and leaves room for a neighbour in the same row; zero or less
// lets it fill the parent's width. Bind comes last because it shows the stored state at once.
v::GUICheckbox* ZBOptionsPage::AddCheckbox(v::GUIView* parent, const std::string& key,
                                           const std::string& text, float width) {
    auto* box = &parent->Add<v::GUICheckbox>();
    box->SetText(text);
    if (width > 0.0f)
        FixSize(*box, width, kCheckboxHeight);
    else {
        box->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
        box->SetHeight(kCheckboxHeight);
    }
    box->SetFlag(v::GUIViewFlag::ROUNDED, true);
    Bind(box, key, Kind::CHECKBOX);
    return box;
}

// The limits are set before Bind, because Bind passes the stored number to SetValue straight away.
v::GUIStepper<int>* ZBOptionsPage::AddIntStepper(v::GUIView* parent, const std::string& key, int min, int max,
                                                 float width) {
    auto* stepper = &parent->Add<v::GUIStepper<int>>();
    FixSize(*stepper, width, kStepperHeight);
    stepper->SetFlag(v::GUIViewFlag::ROUNDED, true);
    stepper->SetMin(min);
    stepper->SetMax(max);
    stepper->SetStep(1);
    Bind(stepper, key, Kind::INT_STEPPER);
    return stepper;
}

// Saves the position of the chosen item, so the meaning of a stored number hangs on the order of
// the items: with Circle, Grid, Plus and Cross, choosing Plus saves 2. A new item put anywhere but
// at the end changes what existing settings select.
v::GUIPopup* ZBOptionsPage::AddIndexPopup(v::GUIView* parent, const std::string& key,
                                          const std::vector<std::string>& items, float width, float height) {
    v::GUIPopup* popup = MakePopup(*parent, items, width, height);
    Bind(popup, key, Kind::INDEX_POPUP);
    return popup;
}

// The kind must fit the widget's real type, since Show and Write cast without a check on the
// strength of it. For a CUSTOM widget the page must assign its member before this call: ShowCustom
// runs from here and recognises the widget by comparing it with those members.
void ZBOptionsPage::Bind(v::GUIView* widget, const std::string& key, Kind kind) {
    // A widget bound to several keys subscribes once.
    const bool known = std::any_of(mBindings.begin(), mBindings.end(),
                                   [widget](const Binding& b) { return b.widget.Get() == widget; });
    // The search for an earlier binding has to come before this push. Afterwards it would find the
    // new entry itself, and no widget would be subscribed.
    mBindings.push_back({v::GUIPart<v::GUIView>(widget), key, kind});
    if (!known) {
        // The widget's real type picks the event, and every branch leads to the same OnChange. A
        // widget of a type not listed would be shown but its changes would not be written, so a
        // new type needs its own branch.
        if (auto* box = dynamic_cast<v::GUICheckbox*>(widget))
            mSubscriptions += box->Changed.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* popup = dynamic_cast<v::GUIPopup*>(widget))
            mSubscriptions += popup->SelectionChanged.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* stepper = dynamic_cast<v::GUIStepper<int>*>(widget))
            mSubscriptions += stepper->ValueChanged.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* real = dynamic_cast<v::GUIStepper<double>*>(widget))
            mSubscriptions += real->ValueChanged.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* chooser = dynamic_cast<v::GUIColorChooser*>(widget))
            mSubscriptions += chooser->ColorChanged.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* picker = dynamic_cast<v::GUIAlignmentPicker*>(widget))
            mSubscriptions += picker->AlignmentChanged.Connect(this, &ZBOptionsPage::OnChange);
        else if (auto* link = dynamic_cast<v::GUIHyperlink*>(widget))
            mSubscriptions += link->Clicked.Connect(this, &ZBOptionsPage::OnChange);
    }
    Show(mBindings.back());
}

// Returns the first widget bound to the key, or null when there is none. Two keys may lead to the
// same widget, as with the orientation popup.
v::GUIView* ZBOptionsPage::GetWidget(const std::string& key) const {
    for (const Binding& binding : mBindings) {
        if (binding.key == key)
            return binding.widget;
    }
    return nullptr;
}

// A missing setting and a missing configuration look the same here: unchecked, zero or index 0. A
// CUSTOM widget is passed on with its key, so one hook can serve several settings.
void ZBOptionsPage::Show(const Binding& binding) {
    const v::Config* config = GetConfig();
    v::GUIView* widget = binding.widget;
    switch (binding.kind) {
    case Kind::CHECKBOX:
        static_cast<v::GUICheckbox*>(widget)->SetChecked(config != nullptr &&
                                                         config->GetBool(binding.key, false));
        break;
    case Kind::INT_STEPPER:
        static_cast<v::GUIStepper<int>*>(widget)->SetValue(config != nullptr ? config->GetInt(binding.key, 0)
                                                                             : 0);
        break;
    case Kind::DOUBLE_STEPPER:
        static_cast<v::GUIStepper<double>*>(widget)->SetValue(
            config != nullptr ? config->GetValue<double>(binding.key, 0.0) : 0.0);
        break;
    case Kind::INDEX_POPUP:
        static_cast<v::GUIPopup*>(widget)->SetSelectedIndex(config != nullptr ? config->GetInt(binding.key, 0)
                                                                              : 0);
        break;
    case Kind::CUSTOM:
        ShowCustom(widget, binding.key);
        break;
    }
}

// The reverse of Show for the plain kinds. Without a configuration the change stays in the widget
// and is gone with the page. CUSTOM has nothing to do here because OnChange sends such widgets to
// WriteCustom.
void ZBOptionsPage::Write(const Binding& binding) {
    v::Config* config = GetConfig();
    v::GUIView* widget = binding.widget;
    if (config == nullptr)
        return;
    switch (binding.kind) {
    case Kind::CHECKBOX:
        config->SetBool(binding.key, static_cast<v::GUICheckbox*>(widget)->IsChecked());
        break;
    case Kind::INT_STEPPER:
        config->SetInt(binding.key, static_cast<v::GUIStepper<int>*>(widget)->GetValue());
        break;
    case Kind::DOUBLE_STEPPER:
        config->SetDouble(binding.key, static_cast<v::GUIStepper<double>*>(widget)->GetValue());
        break;
    case Kind::INDEX_POPUP:
        config->SetInt(binding.key, static_cast<v::GUIPopup*>(widget)->GetSelectedIndex());
        break;
    case Kind::CUSTOM:
        break;
    }
}

// Finds the binding by comparing addresses, so the event's sender must be the bound view itself.
// The loop stops at the first match: a widget bound to several keys gets a single call, which is
// why such widgets are CUSTOM and their WriteCustom takes care of the whole set of keys.
bool ZBOptionsPage::OnChange(void* sender, v::VoidEventArg& /*arg*/) {
    for (const Binding& binding : mBindings) {
        if (static_cast<void*>(binding.widget.Get()) != sender)
            continue;
        if (binding.kind == Kind::CUSTOM)
            WriteCustom(binding.widget);
        else
            Write(binding);
        break;
    }
    return true;
}

// Shows only the first binding with the changed key, so within a page a key should belong to one
// widget. Keys that this page does not bind match nothing and are ignored.
void ZBOptionsPage::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    for (const Binding& binding : mBindings) {
        if (binding.key == notification->GetKey()) {
            Show(binding);
            return;
        }
    }
}

// --- General

ZBOptionsGeneralView::ZBOptionsGeneralView(const ZBControlEnvironment* environment, ZBOptionsHost& host)
    : ZBOptionsPage(environment), mHost(host) {
    v::GUISection* scale =
        AddSection(ZBUIText::Get(ZBUITextRow::UI_SCALE) + " " +
                   Dimmed("ffffff77", "(" + ZBUIText::Get(ZBUITextRow::REQUIRES_RESTART) + ")"));
    // Made by hand, since the Add helpers cover only check boxes, whole-number steppers and index
    // popups. DOUBLE_STEPPER needs exactly a stepper of double, or the casts in Show and Write
    // would be wrong.
    mScale = &scale->GetContent()->Add<v::GUIStepper<double>>();
    FixSize(*mScale, 100.0f, kStepperHeight);
    mScale->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mScale->SetMin(1.0);
    mScale->SetMax(5.0);
    // Together with the limits this gives nine values: 1.0, 1.5, 2.0 and so on up to 5.0.
    mScale->SetStep(0.5);
    mScale->SetDecimals(2);
    Bind(mScale, "general.ui.scale", Kind::DOUBLE_STEPPER);

    v::GUISection* updates = AddSection(ZBUIText::Get(ZBUITextRow::UPDATES));
    AddCheckbox(updates->GetContent(), "general.update", ZBUIText::Get(ZBUITextRow::AUTO_UPDATE), 200.0f);
    v::GUIView* channel =
        AddRow(updates->GetContent(), ZBUIText::Get(ZBUITextRow::CHANNEL) + ":", 73.0f, 5.0f);
    mChannel = MakePopup(*channel, {"Stable", "Beta"}, 80.0f, 23.0f);
    // The setting is a boolean while the popup yields an index, hence CUSTOM: Stable at index 0
    // stands for false, Beta at index 1 for true.
    Bind(mChannel, "general.update.beta", Kind::CUSTOM);
    mUpdateButton = &channel->Add<v::GUIButton>();
    FixSize(*mUpdateButton, 30.0f, 23.0f);
    mUpdateButton->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mUpdateButton->GetLabel()->SetText("");
    // The stack layout lets the icon fill the button's area, less its margin of 2.5 on each side;
    // the button's own label stays without text.
    mUpdateButton->SetLayout(new v::GUILayoutStack());
    auto& icon = mUpdateButton->Add<v::GUIStandardIcon>(v::GUIStandardIcon::REFRESH);
    icon.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    icon.SetMargins(2.5f, 2.5f, 2.5f, 2.5f);
    icon.SetBackgroundColor(kPagesClear);
    // The button has no setting, so it gets a handler of its own and does not pass through Bind
    // and OnChange.
    mButtonSubscriptions += mUpdateButton->Pressed.Connect(this, &ZBOptionsGeneralView::OnButton);

    v::GUISection* other = AddSection("");
    AddCheckbox(other->GetContent(), "general.comments.show", "Show author's comments after loading");
    // Puts a link directly after a check box. The row wraps in both directions and the box has a
    // fixed width, because a box or row that fills the width would not end where its text does.
    // Returns the link so that the caller can give it its action.
    const auto addLinkRow = [this, other](const std::string& key, const std::string& text, float width,
                                          const std::string& linkText) {
        v::GUIView* row = AddRow(other->GetContent(), "", 0.0f, 8.0f);
        row->SetSizing(v::GUISizing::WRAP, v::GUISizing::WRAP, 1.0f, 1.0f);
        AddCheckbox(row, key, text, width);
        auto& link =
            row->Add<v::GUIHyperlink>(linkText, 11, v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});
        link.SetSizing(v::GUISizing::WRAP, v::GUISizing::FIXED, 1.0f, 1.0f);
        link.SetHeight(kCheckboxHeight);
        link.SetAutoWidth(true);
        link.SetForegroundColor(v::ColorRGBA(1.0f, 1.0f, 1.0f, 0.25f));
        link.SetBackgroundColor(kPagesClear);
        return &link;
    };
    mPrivacyLink = addLinkRow("general.usage", ZBUIText::Get(ZBUITextRow::USAGE_STATISTICS), 207.0f,
                              ZBUIText::Get(ZBUITextRow::PRIVACY_POLICY));
    // No setting stands behind this link. It is bound only so that a click reaches OnChange and
    // from there WriteCustom, which opens the about page; ShowCustom returns early for it.
    Bind(mPrivacyLink, "", Kind::CUSTOM);
    mLogLink = addLinkRow("general.debug", ZBUIText::Get(ZBUITextRow::DEBUG_LOGGING), 145.0f,
                          ZBUIText::Get(ZBUITextRow::SHOW_LOGS));
    // This link is not bound: it carries the log path as its own target and needs no handler in
    // this page.
    mLogLink->SetLink(mHost.GetLogPath());
    Follow();
}

ZBOptionsGeneralView::~ZBOptionsGeneralView() = default;

// Opening the about page needs no configuration, so the null test sits in the channel branch alone
// instead of at the top.
void ZBOptionsGeneralView::WriteCustom(v::GUIView* widget) {
    if (widget == mPrivacyLink.Get()) {
        mHost.ShowAboutPage();
    } else if (widget == mChannel.Get()) {
        if (v::Config* config = GetConfig())
            config->SetBool("general.update.beta", mChannel->GetSelectedIndex() != 0);
    }
}

// Only the channel has a state to show. Without a configuration or a stored value it shows Stable.
void ZBOptionsGeneralView::ShowCustom(v::GUIView* widget, const std::string& /*key*/) {
    if (widget != mChannel.Get())
        return;
    const v::Config* config = GetConfig();
    mChannel->SetSelectedIndex(config != nullptr && config->GetBool("general.update.beta", false) ? 1 : 0);
}

// Acts when the event's flag is false, so pressing the button does nothing yet and the check
// starts on release.
bool ZBOptionsGeneralView::OnButton(void* sender, bool& pressed) {
    if (sender == mUpdateButton.Get() && !pressed)
        mHost.CheckForUpdates(false);
    return true;
}

// --- Editor

ZBOptionsEditorView::ZBOptionsEditorView(const ZBControlEnvironment* environment)
    : ZBOptionsPage(environment) {
    v::GUISection* appearance = AddSection(ZBUIText::Get(ZBUITextRow::APPEARANCE));
    v::GUIView* gridRow = AddRow(appearance->GetContent(), "", 0.0f, 10.0f);
    AddCheckbox(gridRow, "editor.grid", "Show Grid", 90.0f);
    // The grid options form a group of their own beside the check box, so a new row of the flow
    // layout begins next to the box and not under it.
    auto* group = &gridRow->Add<v::GUIView>();
    group->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    group->SetBackgroundColor(kPagesClear);
    group->SetLayout(FlowLayout(10.0f));
    AddIntStepper(group, "editor.grid.step", 5, 100, 90.0f);
    AddIndexPopup(group, "editor.grid.style", {"Circle", "Grid", "Plus", "Cross"}, 90.0f, 22.0f);
    mColor = &group->Add<v::GUIColorChooser>();
    FixSize(*mColor, 45.0f, 22.0f);
    mColor->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mColor->SetFlag(v::GUIViewFlag::OUTLINE, true);
    // The colour is stored as a hex string, which none of the plain kinds converts, hence CUSTOM.
    Bind(mColor, "editor.grid.color", Kind::CUSTOM);
    AddCheckbox(appearance->GetContent(), "editor.grid.snap", "Snap to Grid");
    AddCheckbox(appearance->GetContent(), "editor.rulers", "Show Rulers");

    v::GUISection* behaviour = AddSection(ZBUIText::Get(ZBUITextRow::BEHAVIOUR));
    v::GUIView* sizeRow = AddRow(behaviour->GetContent(), "Default size:", 96.0f, 10.0f);
    auto* sizes = &sizeRow->Add<v::GUIView>();
    sizes->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    sizes->SetBackgroundColor(kPagesClear);
    sizes->SetLayout(FlowLayout(10.0f));
    AddIntStepper(sizes, "editor.document.new.width", 10, 100000, 90.0f);
    AddIntStepper(sizes, "editor.document.new.height", 10, 100000, 90.0f);
    AddCheckbox(behaviour->GetContent(), "editor.auto.create.midi", "Create default MIDI messages");
    AddCheckbox(behaviour->GetContent(), "editor.auto.create.osc", "Create default OSC messages");
    AddCheckbox(behaviour->GetContent(), "editor.auto.copy.name", "Assign new names on copy/paste");
    AddCheckbox(behaviour->GetContent(), "editor.nav.group.alt", "Pager navigation only with ALT key");
    AddCheckbox(behaviour->GetContent(), "editor.warn.feedback", "Warn when enabling message feedback");

    v::GUISection* script = AddSection(ZBUIText::Get(ZBUITextRow::SCRIPT));
    v::GUIView* fontRow =
        AddRow(script->GetContent(), ZBUIText::Get(ZBUITextRow::FONT_SIZE) + ":", 95.0f, 10.0f);
    AddIntStepper(fontRow, "editor.script.font.size", 8, 48, 90.0f);
    AddCheckbox(script->GetContent(), "editor.script.wordWrap", ZBUIText::Get(ZBUITextRow::WORD_WRAP));
    AddCheckbox(script->GetContent(), "editor.script.code.highlight",
                ZBUIText::Get(ZBUITextRow::CODE_HIGHLIGHTING));
    AddCheckbox(script->GetContent(), "editor.script.code.complete",
                ZBUIText::Get(ZBUITextRow::CODE_COMPLETION));
    // A view of height 1 with a grey background serves as a dividing line within the section.
    auto& line = script->GetContent()->Add<v::GUIView>();
    line.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    line.SetHeight(1.0f);
    line.SetBackgroundColor(v::ColorRGBA(0.4f, 0.4f, 0.4f, 1.0f));
    AddCheckbox(script->GetContent(), "editor.script.shared.display.always",
                "Show Shared Scripts panel always");
    Follow();
}

ZBOptionsEditorView::~ZBOptionsEditorView() = default;

void ZBOptionsEditorView::WriteCustom(v::GUIView* widget) {
    if (widget != mColor.Get())
        return;
    if (v::Config* config = GetConfig())
        config->SetString("editor.grid.color", v::ColorRGBA::ToHexString(mColor->GetColor()));
}

// FromHexString undoes the ToHexString of WriteCustom, so the two must keep to one notation.
void ZBOptionsEditorView::ShowCustom(v::GUIView* widget, const std::string& key) {
    if (widget != mColor.Get())
        return;
    const v::Config* config = GetConfig();
    mColor->SetColor(v::ColorRGBA::FromHexString(config != nullptr ? config->GetString(key, "") : ""));
}

// --- Control surface

namespace {

constexpr const char* kOrientationKey = "controlsurface.orientation";
constexpr const char* kOrientationAutoKey = "controlsurface.orientation.auto";
constexpr const char* kTapKey = "controlsurface.button.tap";
constexpr const char* kPositionHKey = "controlsurface.button.position.h";
constexpr const char* kPositionVKey = "controlsurface.button.position.v";
// Serves as the popup's item, as the text WriteCustom compares with and as the one ShowCustom
// selects, so all three must use this constant. It is not written to the orientation key; the
// separate boolean records it.
constexpr const char* kAuto = "AUTO";

} // namespace

ZBOptionsControlSurfaceView::ZBOptionsControlSurfaceView(const ZBControlEnvironment* environment)
    : ZBOptionsPage(environment) {
    constexpr float kLabel = 75.0f;
    v::GUISection* display = AddSection("Display");
    mOrientation = MakePopup(*AddRow(display->GetContent(), "Orientation:", kLabel, 10.0f),
                             {"NORTH", "EAST", "SOUTH", "WEST", kAuto}, 122.0f, 22.0f);
    // One popup covers two settings, the fixed orientation and the automatic flag. The second Bind
    // adds no second subscription; it makes a notification for either key refresh the popup.
    Bind(mOrientation, kOrientationKey, Kind::CUSTOM);
    Bind(mOrientation, kOrientationAutoKey, Kind::CUSTOM);
    mFilter = MakePopup(*AddRow(display->GetContent(), "Filter:", kLabel, 10.0f),
                        {"NONE", "INVERT", "GRAYSCALE", "HIGH CONTRAST"}, 122.0f, 22.0f);
    Bind(mFilter, "controlsurface.filter", Kind::CUSTOM);

    v::GUISection* padding = AddSection(ZBUIText::Get(ZBUITextRow::PADDING));
    const std::pair<ZBUITextRow::Type, const char*> sides[] = {
        {ZBUITextRow::TOP, "controlsurface.padding.top"},
        {ZBUITextRow::BOTTOM, "controlsurface.padding.bottom"},
        {ZBUITextRow::LEFT, "controlsurface.padding.left"},
        {ZBUITextRow::RIGHT, "controlsurface.padding.right"}};
    for (const auto& [row, key] : sides)
        AddIntStepper(AddRow(padding->GetContent(), ZBUIText::Get(row) + ":", kLabel, 10.0f), key, 0, 10000,
                      100.0f);

    v::GUISection* button = AddSection("Back Button");
    v::GUIView* tapRow = AddRow(button->GetContent(), "Double-tap:", kLabel, 10.0f);
    // Not made with AddCheckbox, which would store a boolean: this setting is a number, 1 or 2,
    // converted in WriteCustom and ShowCustom.
    mTap = &tapRow->Add<v::GUICheckbox>();
    FixSize(*mTap, 18.0f, kCheckboxHeight);
    mTap->SetFlag(v::GUIViewFlag::ROUNDED, true);
    Bind(mTap, kTapKey, Kind::CUSTOM);
    constexpr float kPositionHeight = 64.4f;
    v::GUIView* positionRow = AddRow(button->GetContent(), "Position:", kLabel, 10.0f);
    positionRow->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    positionRow->SetHeight(kPositionHeight);
    // The first child is the label that AddRow made. Given the full height of the row, its
    // vertically centred text lines up with the middle of the picker. With an empty label text the
    // row would have no child at this point.
    positionRow->GetChildren().front()->SetHeight(kPositionHeight);
    mPosition = &positionRow->Add<v::GUIAlignmentPicker>();
    FixSize(*mPosition, 80.0f, kPositionHeight);
    mPosition->SetFlag(v::GUIViewFlag::ROUNDED, true);
    // The horizontal and the vertical half are stored under separate keys, so the picker is bound
    // to both and refreshed when either changes.
    Bind(mPosition, kPositionHKey, Kind::CUSTOM);
    Bind(mPosition, kPositionVKey, Kind::CUSTOM);
    Follow();
}

ZBOptionsControlSurfaceView::~ZBOptionsControlSurfaceView() = default;

void ZBOptionsControlSurfaceView::WriteCustom(v::GUIView* widget) {
    v::Config* config = GetConfig();
    if (config == nullptr)
        return;
    if (widget == mOrientation.Get()) {
        const std::string text = mOrientation->GetSelectedText();
        const bool automatic = text == kAuto;
        // The flag is written in both cases, the text only for a fixed orientation. Choosing EAST
        // stores false and EAST; choosing AUTO next stores true and leaves EAST in place, so once
        // the flag is cleared ShowCustom selects EAST again.
        config->SetBool(kOrientationAutoKey, automatic);
        // AUTO keeps the last fixed orientation for when it is switched off again.
        if (!automatic)
            config->SetString(kOrientationKey, text);
    } else if (widget == mFilter.Get()) {
        config->SetInt("controlsurface.filter", mFilter->GetSelectedIndex());
    } else if (widget == mTap.Get()) {
        config->SetInt(kTapKey, mTap->IsChecked() ? 2 : 1);
    } else if (widget == mPosition.Get()) {
        // Both halves are read from the picker before the first write, so a refresh of the picker
        // between the two writes could not alter the second value.
        const v::GUIAlign alignment = mPosition->GetAlignment();
        config->SetString(kPositionHKey, v::AlignH::ToString(alignment.horizontal));
        config->SetString(kPositionVKey, v::AlignV::ToString(alignment.vertical));
    }
}

// The key is ignored: a widget is shown from all its settings together, so it does not matter
// which of two keys changed or which notification came first.
void ZBOptionsControlSurfaceView::ShowCustom(v::GUIView* widget, const std::string& /*key*/) {
    const v::Config* config = GetConfig();
    const auto text = [config](const char* key) {
        return config != nullptr ? config->GetString(key, "") : "";
    };
    const auto number = [config](const char* key) { return config != nullptr ? config->GetInt(key, 0) : 0; };
    if (widget == mOrientation.Get()) {
        // The automatic flag wins over the stored orientation, which may hold an older fixed
        // choice.
        if (config != nullptr && config->GetBool(kOrientationAutoKey, false))
            mOrientation->SelectItemByText(kAuto);
        else
            mOrientation->SelectItemByText(text(kOrientationKey));
    } else if (widget == mFilter.Get()) {
        // Limits the number to the four items, which a plain index popup would not do: 7 selects
        // HIGH CONTRAST and -1 selects NONE. The upper limit must grow with the list of items.
        mFilter->SetSelectedIndex(std::clamp(number("controlsurface.filter"), 0, 3));
    } else if (widget == mTap.Get()) {
        // A missing setting reads as 0, is raised to 1 and shows unchecked; 2 or more, such as 5,
        // is brought down to 2 and shows checked.
        mTap->SetChecked(std::clamp(number(kTapKey), 1, 2) > 1);
    } else if (widget == mPosition.Get()) {
        mPosition->SetAlignment(v::GUIAlign{v::AlignH::FromString(text(kPositionHKey)),
                                            v::AlignV::FromString(text(kPositionVKey))});
    }
}

// --- Script

namespace {

constexpr const char* kTimeoutKey = "script.runtime.timeout";
constexpr const char* kActionKey = "script.access.invalid";

// Only exactly 2000 gives LONG. Other numbers, such as 1000 or 0, give SHORT, so the result is one
// of the timeout popup's two items and SelectItemByText can find it.
std::string TimeoutText(int milliseconds) {
    return milliseconds == 2000 ? "LONG" : "SHORT";
}

// Read-only and disabled, so the area serves as plain text. Its height is FIXED but is not set
// here; the page's DrawContent has to do that for each area made with this function.
v::GUITextArea* AddExplanation(v::GUIView& parent, const std::string& text) {
    auto& area = parent.Add<v::GUITextArea>();
    area.SetEditable(false);
    area.SetEnabled(false);
    area.SetBackgroundColor(kPagesClear);
    area.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    area.SetScrollbarPolicy(v::GUITextArea::ScrollbarPolicy{2, 2});
    area.SetText(text);
    return &area;
}

} // namespace

ZBOptionsScriptView::ZBOptionsScriptView(const ZBControlEnvironment* environment)
    : ZBOptionsPage(environment) {
    v::GUISection* timeout = AddSection("Timeout");
    mTimeoutText =
        AddExplanation(*timeout->GetContent(), "In Control Surface mode, long-running scripts will be "
                                               "terminated to prevent the application from stalling.");
    mTimeout =
        MakePopup(*AddRow(timeout->GetContent(), "Timeout:", 60.0f, 10.0f), {"SHORT", "LONG"}, 80.0f, 23.0f);
    Bind(mTimeout, kTimeoutKey, Kind::CUSTOM);

    v::GUISection* invalid = AddSection("Invalid API Usage");
    mActionText =
        AddExplanation(*invalid->GetContent(),
                       "When invalid API usage is detected (e.g. accessing non-existent control properties "
                       "or values, or calling API functions with wrong arguments) the following action "
                       "will be taken.");
    // The items come from the same conversion that WriteCustom and ShowCustom use, which keeps the
    // item texts and the stored texts alike. A further action needs an entry in this list as well.
    mAction = MakePopup(
        *AddRow(invalid->GetContent(), "Action:", 60.0f, 10.0f),
        {ScriptAccessInvalidToString(0), ScriptAccessInvalidToString(1), ScriptAccessInvalidToString(2)},
        80.0f, 23.0f);
    Bind(mAction, kActionKey, Kind::CUSTOM);
    Follow();
}

ZBOptionsScriptView::~ZBOptionsScriptView() = default;

// Sets the height of both explanations before the page draws its content, and does so again at
// each draw, so they follow any change in the measured text. A text of height 40 with a padding of
// 4 above and 4 below gives 48. The areas are used without a null test because the constructor
// creates both.
void ZBOptionsScriptView::DrawContent(v::Graphics2D& g) {
    for (v::GUITextArea* area : {mTimeoutText.Get(), mActionText.Get()}) {
        const v::GUIInsets& padding = area->GetTextPadding();
        area->SetHeight(area->GetContentSize().y + padding.top + padding.bottom);
    }
    ZBOptionsPage::DrawContent(g);
}

// The selected text goes to its number and back before it is stored, so the setting gets the
// spelling of the conversion functions and not whatever the popup shows.
void ZBOptionsScriptView::WriteCustom(v::GUIView* widget) {
    v::Config* config = GetConfig();
    if (config == nullptr)
        return;
    if (widget == mTimeout.Get())
        config->SetString(kTimeoutKey,
                          TimeoutText(ScriptRuntimeTimeoutFromString(mTimeout->GetSelectedText())));
    else if (widget == mAction.Get())
        config->SetString(kActionKey, ScriptAccessInvalidToString(
                                          ScriptAccessInvalidFromString(mAction->GetSelectedText())));
}

// The stored text takes the same way through its number as in WriteCustom. For the timeout this
// means that SHORT or LONG is selected whatever the setting contains.
void ZBOptionsScriptView::ShowCustom(v::GUIView* widget, const std::string& key) {
    const v::Config* config = GetConfig();
    const std::string stored = config != nullptr ? config->GetString(key, "") : "";
    if (widget == mTimeout.Get())
        mTimeout->SelectItemByText(TimeoutText(ScriptRuntimeTimeoutFromString(stored)));
    else if (widget == mAction.Get())
        mAction->SelectItemByText(ScriptAccessInvalidToString(ScriptAccessInvalidFromString(stored)));
}

// --- Log

ZBOptionsLogView::ZBOptionsLogView(const ZBControlEnvironment* environment) : ZBOptionsPage(environment) {
    Add<ZBInfoTextView>(environment, "help.options.log.general",
                        "Note: When the log view is active, the application will enable a slower code "
                        "path to format and display additional information. This will result in "
                        "reduced run-time performance. We advise to only use the log view during "
                        "development.");
    // This page uses only plain kinds, so Show and Write do all the work and it needs no custom
    // hooks.
    v::GUISection* sizes = AddSection("");
    AddIntStepper(AddRow(sizes->GetContent(), ZBUIText::Get(ZBUITextRow::FONT_SIZE) + ":", 92.0f, 10.0f),
                  "log.font.size", 8, 48, 100.0f);
    // At least one line is kept. The upper end is the largest int, which leaves the stepper
    // without a practical limit.
    AddIntStepper(AddRow(sizes->GetContent(), "Keep log lines:", 92.0f, 10.0f), "log.lines", 1,
                  std::numeric_limits<int>::max(), 100.0f);
    v::GUISection* display = AddSection("Display");
    AddCheckbox(display->GetContent(), "log.timestamps", "Timestamps");
    AddCheckbox(display->GetContent(), "log.control.path", "Control name as path");
    AddCheckbox(display->GetContent(), "log.message.connections", "Incoming message connection routing");
    AddCheckbox(display->GetContent(), "log.window", "Open in separate window");
    AddCheckbox(display->GetContent(), "log.autoclear", "Clear on leaving editor");
    Follow();
}

ZBOptionsLogView::~ZBOptionsLogView() = default;

// --- Import

namespace {

// One check box of the import page. The pointers refer to string literals, so entries can be
// copied or kept without regard to ownership.
struct ImportBox {
    const char* name;
    // Shown dimmed after the name, for display only; null when the box has no address to show.
    const char* address;
    // The setting the box is bound to, also handed out by GetKeys.
    const char* key;
};

// The order matters: the page's constructor cuts this table into sections by count, and GetKeys
// returns the keys in the same order. An entry added or moved here needs the counts there
// adjusted.
const ImportBox kImportBoxes[] = {
    {"Apply Classic Style", nullptr, "import.style.classic"},
    {"Ping", "/ping", "import.osc.ping"},
    {"Accelerometer", "/accxyz", "import.osc.accelerometer"},
    {"Vibration", "/vibrate", "import.osc.vibrate"},
    {"Touch", "/z", "import.osc.touch"},
    {"Visibility", "/visible", "import.osc.visibility"},
    {"Position", "/position/x,y", "import.osc.position"},
    {"Size", "/size/w,h", "import.osc.size"},
    {"Color", "/color", "import.osc.color"},
    {"Convert to OSC messages", nullptr, "import.key.osc"},
};

} // namespace

// The list is built on the first call and shared by reference afterwards. It is read from the same
// table as the check boxes, so a new entry appears in both without further work.
const std::vector<std::string>& ZBOptionsImportView::GetKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list;
        for (const ImportBox& box : kImportBoxes)
            list.emplace_back(box.key);
        return list;
    }();
    return keys;
}

ZBOptionsImportView::ZBOptionsImportView(const ZBControlEnvironment* environment)
    : ZBOptionsPage(environment) {
    auto& info = Add<ZBInfoTextView>(environment, "help.options.import.general",
                                     "Options related to importing Sondrell Ancor layout files. These "
                                     "options will only be applied once on import and not affect the "
                                     "layout after.");
    info.SetMargins(0.0f, -20.0f, 0.0f, 0.0f);
    // Boxes per section, in the order of the table.
    const std::pair<std::string, int> sections[] = {{ZBUIText::Get(ZBUITextRow::APPEARANCE), 1},
                                                    {"Global OSC Messages", 3},
                                                    {"Control OSC Messages", 5},
                                                    {"Control Key Messages", 1}};
    // Runs on through all sections and is not reset: entry 0 goes to the first section, 1 to 3 to
    // the second, 4 to 8 to the third and 9 to the last. The counts must add up to the table's
    // length of 10; a larger sum would read past its end, a smaller one would leave boxes out.
    std::size_t next = 0;
    for (const auto& [title, count] : sections) {
        v::GUISection* section = AddSection(title);
        for (int i = 0; i < count; ++i, ++next) {
            const ImportBox& box = kImportBoxes[next];
            // The Ping entry gives its name, four spaces and a dimmed /ping; an entry with a null
            // address gives the name alone.
            const std::string text = box.address == nullptr
                                         ? box.name
                                         : std::string(box.name) + "    " + Dimmed("ffffff66", box.address);
            AddCheckbox(section->GetContent(), box.key, text);
        }
    }
    Follow();
}

ZBOptionsImportView::~ZBOptionsImportView() = default;

// --- MCP

namespace {

constexpr const char* kMCPEnabledKey = "mcp.enabled";
constexpr const char* kMCPPortKey = "mcp.port";
// The icon font's copy glyph, U+E92C.
constexpr const char* kPagesCopyGlyph = "\xEE\xA4\xAC";

} // namespace

ZBOptionsMCPView::ZBOptionsMCPView(const ZBControlEnvironment* environment, ZBOptionsHost& host)
    : ZBOptionsPage(environment), mHost(host) {
    Add<ZBInfoTextView>(environment, "help.options.mcp.general",
                        "The MCP server lets AI assistants inspect and edit the documents open in "
                        "the editor. It only accepts local connections from this computer. Every "
                        "change made by an assistant is a regular step in the undo history.");
    v::GUISection* server = AddSection("");
    // The box and the port stepper are made by hand because the Add helpers bind at once with a
    // plain kind. As CUSTOM widgets they reach ShowCustom, which also refreshes the status and the
    // connection texts.
    mEnabled = &AddRow(server->GetContent(), ZBUIText::Get(ZBUITextRow::ENABLED) + ":", 92.0f, 10.0f)
                    ->Add<v::GUICheckbox>();
    mEnabled->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mEnabled->SetHeight(kCheckboxHeight);
    mEnabled->SetFlag(v::GUIViewFlag::ROUNDED, true);

    mStatus = &AddRow(server->GetContent(), "Status:", 92.0f, 10.0f)->Add<v::GUILabel>();
    mStatus->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mStatus->SetHeight(20.0f);
    mStatus->SetBackgroundColor(kPagesClear);
    mStatus->SetTextAlignment(v::GUIAlign{v::GUIAlign::START, v::GUIAlign::CENTER});

    mPort = &AddRow(server->GetContent(), ZBUIText::Get(ZBUITextRow::PORT) + ":", 92.0f, 10.0f)
                 ->Add<v::GUIStepper<int>>();
    FixSize(*mPort, 100.0f, kStepperHeight);
    mPort->SetFlag(v::GUIViewFlag::ROUNDED, true);
    // Ports below 1024 are reserved for privileged programs on many systems, and 65535 is the
    // highest port number there is.
    mPort->SetMin(1024);
    mPort->SetMax(65535);
    mPort->SetStep(1);

    v::GUISection* connect = AddSection("Connect");
    // The three rows must exist before the two Bind calls below: binding runs ShowCustom and then
    // UpdateStatus, which fills these fields.
    mAddress = MakeCopyRow(connect->GetContent(), "URL:", mAddressCopy);
    mClaude = MakeCopyRow(connect->GetContent(), "Claude Code:", mClaudeCopy);
    mCodex = MakeCopyRow(connect->GetContent(), "Codex:", mCodexCopy);

    Bind(mEnabled, kMCPEnabledKey, Kind::CUSTOM);
    Bind(mPort, kMCPPortKey, Kind::CUSTOM);
    // The server may go before the page: its subscription then ends with nothing to do.
    if (v::Event<v::VoidEventArg>* event = mHost.GetMCPServerEvent())
        mMCPSubscriptions += event->Connect(this, &ZBOptionsMCPView::OnServerChanged);
    Follow();
}

ZBOptionsMCPView::~ZBOptionsMCPView() = default;

// Returns the field and hands the button back through the reference, so that OnButton can pair the
// two. The field cannot be edited; its text comes from UpdateStatus. The button needs the host's
// icon font because its glyph lies in the private use area, where other fonts hold no agreed sign.
v::GUITextField* ZBOptionsMCPView::MakeCopyRow(v::GUIView* parent, const std::string& label,
                                               v::GUIPart<v::GUIButton>& button) {
    auto& row = AddRow(parent, label, 92.0f, 10.0f)->Add<v::GUIView>();
    row.SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    row.SetBackgroundColor(kPagesClear);
    row.SetLayout(RowLayout(5.0f));
    auto& field = row.Add<v::GUITextField>();
    field.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    field.SetHeight(22.0f);
    field.SetFlag(v::GUIViewFlag::ROUNDED, true);
    field.SetEditable(false);
    button = &row.Add<v::GUIButton>();
    FixSize(*button, 25.0f, 22.0f);
    button->SetFlag(v::GUIViewFlag::ROUNDED, true);
    button->GetLabel()->SetFont(mHost.GetIconFont());
    button->GetLabel()->SetText(kPagesCopyGlyph);
    mMCPSubscriptions += button->Pressed.Connect(this, &ZBOptionsMCPView::OnButton);
    return &field;
}

// Only stores the values and neither starts nor stops the server. The status and the connection
// texts are not refreshed here; they follow through ShowCustom when the notification for the key
// arrives.
void ZBOptionsMCPView::WriteCustom(v::GUIView* widget) {
    v::Config* config = GetConfig();
    if (config == nullptr)
        return;
    if (widget == mEnabled.Get())
        config->SetBool(kMCPEnabledKey, mEnabled->IsChecked());
    else if (widget == mPort.Get())
        config->SetInt(kMCPPortKey, mPort->GetValue());
}

// The status is refreshed for either key: the enabled flag decides between the wordings for a
// server that does not run, and the port is part of the connection texts.
void ZBOptionsMCPView::ShowCustom(v::GUIView* widget, const std::string& key) {
    const v::Config* config = GetConfig();
    if (widget == mEnabled.Get())
        mEnabled->SetChecked(config != nullptr && config->GetBool(key, false));
    else if (widget == mPort.Get())
        mPort->SetValue(config != nullptr ? config->GetInt(key, 0) : 0);
    UpdateStatus();
}

// Copies on release, when the flag is false. The sender tells which row was meant, and the text is
// taken from the field at that moment, so it is what the user sees.
bool ZBOptionsMCPView::OnButton(void* sender, bool& pressed) {
    if (pressed)
        return true;
    const std::pair<v::GUIButton*, v::GUITextField*> rows[] = {
        {mAddressCopy, mAddress}, {mClaudeCopy, mClaude}, {mCodexCopy, mCodex}};
    for (const auto& [button, field] : rows) {
        if (sender == button)
            mHost.CopyText(field->GetText());
    }
    return true;
}

// Answers false, so the event goes on to its other subscribers.
bool ZBOptionsMCPView::OnServerChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    UpdateStatus();
    return false;
}

// Called for a shown setting and for a server event alike, so it works out all the texts afresh.
// The constructor assigns mCodex last of the three fields, so testing it covers mAddress and
// mClaude as well.
void ZBOptionsMCPView::UpdateStatus() {
    // Binding shows each key while the page is still being built.
    if (!mStatus || !mCodex)
        return;
    const v::Config* config = GetConfig();
    std::string status = "Stopped";
    // A running server is tested first and counts as running even if the setting is already off.
    // Stopped is left for a server that is neither running nor enabled; one that is enabled but
    // does not run also shows the host's error, if there is one.
    if (mHost.IsMCPServerRunning())
        status = "Running";
    else if (config != nullptr && config->GetBool(kMCPEnabledKey, false)) {
        const std::string error = mHost.GetMCPServerError();
        status = error.empty() ? "Not running" : "Not running: " + error;
    }
    mStatus->SetText(status);
    // The port is the stored one and not asked of the server, so the texts follow the setting;
    // without a configuration it is 0. All three fields use the one address built from it and so
    // cannot differ.
    const int port = config != nullptr ? config->GetInt(kMCPPortKey, 0) : 0;
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    mAddress->SetText(address);
    mClaude->SetText("claude mcp add --scope user --transport http sondrell " + address);
    mCodex->SetText("codex mcp add sondrell --url " + address);
}
