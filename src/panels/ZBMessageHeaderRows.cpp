/*
 * Builds the top rows of a message editor, shows a description's state in them and turns a widget
 * event back into a change. The builders run first and fill the counted widget members; a widget
 * that was not built stays null, and the show and apply methods step over it. Bind then connects
 * what exists and passes the event's sender on. That sender is what the apply methods compare with
 * the stored widgets, answering false when it is not theirs. The text ShowTriggers puts on a key
 * button is also the map key that ApplyTrigger reads back.
 */
#include "panels/ZBMessageHeaderRows.h"

#include "model/ZBControlType.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBUIText.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Rows of the interface text table.

constexpr float kLineHeight = 24.0f;
/// U+EA2F of the icon font: the all-connections glyph.
constexpr const char* kAllConnectionsGlyph = "\xEE\xA8\xAF";
// ShowTriggers selects an item by the text from ZBTriggerCondition::ToString and ApplyTrigger
// hands the chosen text to FromString, so these spellings have to match that type's.
const char* const kConditions[] = {"ANY", "RISE", "FALL"};

/// Makes a line whose children fill it with equal weight, spacing 1.
void SetUpFillLine(v::GUIView& line, bool vertical) {
    line.SetBackgroundColor(v::ColorRGBA::transparent);
    // Both branches are cast because the conditional operator needs one common pointer type.
    v::GUILayout* layout = vertical ? static_cast<v::GUILayout*>(new v::GUILayoutVertical())
                                    : static_cast<v::GUILayout*>(new v::GUILayoutHorizontal());
    layout->SetSpacing(1.0f, 1.0f);
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    line.SetLayout(layout);
}

/// Such a line, for a row to take.
v::GUIView* MakeFillLine(bool vertical) {
    auto* line = new v::GUIView();
    SetUpFillLine(*line, vertical);
    return line;
}

/// Such a line at the end of the parent.
v::GUIView& AddFillLine(v::GUIView& parent, bool vertical) {
    auto& line = parent.Add<v::GUIView>();
    SetUpFillLine(line, vertical);
    return line;
}

// Fetches the row an AddRow call has just appended. The column must have a child, since the index
// is the count minus one.
v::GUIView* LastRow(v::GUIView* column) {
    return column->GetChild(column->GetChildCount() - 1);
}

} // namespace

// Bright under the buttons' dark "on" text: an active connection or trigger key reads as on, not as a
// disabled button (dark text on mid grey was about 2:1).
const v::ColorRGBA ZBMessageHeaderRows::kStateButtonOn{1.0f, 1.0f, 1.0f, 1.0f};

// Builds nothing yet. The column is held as a plain pointer, so it must still exist when the
// builders run.
ZBMessageHeaderRows::ZBMessageHeaderRows(v::GUIView* column, int32_t iconFont)
    : mIconFont(iconFont), mColumn(column) {}

// The header only forward-declares the button, checkbox and popup types; here they are complete
// when the counted members are released.
ZBMessageHeaderRows::~ZBMessageHeaderRows() = default;

v::GUIButton& ZBMessageHeaderRows::AddStateButton(v::GUIView& line, const std::string& text) {
    auto& button = line.Add<v::GUIButton>();
    button.SetToggleMode(true);
    button.SetBackgroundOn(kStateButtonOn);
    button.UpdateColors();
    button.GetLabel()->SetText(text);
    return button;
}

void ZBMessageHeaderRows::AddTestRow() {
    mTest = v::GUIPropertyRows::AddButtonRow(mColumn, "");
    // The row's caption stays blank because the word sits on the button itself.
    mTest->GetLabel()->SetText("TEST");
}

void ZBMessageHeaderRows::AddFlagRows() {
    // Caption i goes to mFlags[i], so the order has to follow the Flag enum: "Feedback" at index 3
    // is FEEDBACK.
    const std::string captions[FLAG_COUNT] = {
        ZBUIText::Get(ZBUITextRow::ENABLED), ZBUIText::Get(ZBUITextRow::SEND),
        ZBUIText::Get(ZBUITextRow::RECEIVE), "Feedback", "No Duplicates"};
    for (std::size_t i = 0; i < FLAG_COUNT; ++i)
        mFlags[i] = v::GUIPropertyRows::AddCheckBoxRow(mColumn, captions[i]);
}

void ZBMessageHeaderRows::AddEnabledRow() {
    // The other flag slots stay null after this builder alone, which is why ShowFlags and
    // ApplyFlag test each box.
    mFlags[ENABLED] = v::GUIPropertyRows::AddCheckBoxRow(mColumn, ZBUIText::Get(ZBUITextRow::ENABLED));
}

v::GUIButton& ZBMessageHeaderRows::AddPopupButton(v::GUIView& line) {
    auto& button = line.Add<v::GUIButton>();
    button.SetToggleMode(true);
    button.AddBuilt<v::GUIStandardIcon>(
        [](v::GUIStandardIcon& arrow) {
            arrow.SetName("arrow");
            arrow.SetForegroundColor(v::GUIStyle::Get().GetColor("popup.text"));
            arrow.SetSize(4.0f, 3.0f);
            // Fixed sizing keeps the triangle at 4 by 3 instead of letting it fill the button.
            arrow.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
            arrow.SetAlignment(v::GUIAlign::END, v::GUIAlign::CENTER);
            arrow.SetMargins(0.0f, 0.0f, 0.0f, 4.0f);
        },
        v::GUIStandardIcon::TRIANGLE_DOWN);
    return button;
}

v::GUIStepper<float>& ZBMessageHeaderRows::AddFloatStepper(v::GUIView& line) {
    auto& stepper = line.Add<v::GUIStepper<float>>();
    // The lower bound is the negated maximum because numeric_limits<float>::min() is the smallest
    // positive normal value, not the most negative one.
    stepper.SetMin(-std::numeric_limits<float>::max());
    stepper.SetMax(std::numeric_limits<float>::max());
    return stepper;
}

v::GUIView* ZBMessageHeaderRows::MakeLine() {
    return MakeFillLine(false);
}

v::GUIView& ZBMessageHeaderRows::AddLine(v::GUIView& parent) {
    return AddFillLine(parent, false);
}

// The two references belong to the caller and are filled here; the names tell the steppers apart
// within the line.
v::GUIView* ZBMessageHeaderRows::AddScaleRow(v::GUIView* column, v::GUIPart<v::GUIStepper<float>>& minimum,
                                             v::GUIPart<v::GUIStepper<float>>& maximum) {
    v::GUIView* line = MakeFillLine(false);
    minimum = &AddFloatStepper(*line);
    minimum->SetName("minimum");
    maximum = &AddFloatStepper(*line);
    maximum->SetName("maximum");
    v::GUIPropertyRows::AddRow(column, "Scale", line);
    return LastRow(column);
}

void ZBMessageHeaderRows::ShowMenuBelow(v::GUIView* menu, v::GUIView* button) {
    // A null button, or one outside a GUI, gives no place to show the popup, so the call does
    // nothing.
    v::GUI* gui = button != nullptr ? button->GetGUI() : nullptr;
    if (menu == nullptr || gui == nullptr)
        return;
    const v::Rectangle<float>& frame = button->GetFrame();
    // The popup is anchored in GUI coordinates, so the frame's origin is converted while its width
    // and height are kept.
    const glm::vec2 origin = button->ConvertToGUI({frame.x, frame.y});
    gui->ShowPopup(menu, button, {origin.x, origin.y, frame.w, frame.h}, 1, false);
}

void ZBMessageHeaderRows::AddConnectionsRow(std::size_t count) {
    v::GUIView* line = MakeFillLine(false);
    mAll = &AddStateButton(*line, kAllConnectionsGlyph);
    mAll->GetLabel()->SetFont(mIconFont);
    v::GUIView& numbers = AddFillLine(*line, true);
    // Weight 5 against the all button's 1 gives the numbers about five sixths of the width, so
    // with five to a line each number is about as wide as the all button.
    numbers.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 5.0f, 1.0f);
    const std::size_t perLine = count > 5 ? 5 : count;
    // Button k is stored at index k and labelled k + 1. Count 10 makes one line of indexes 0 to 4
    // and one of 5 to 9; the std::min ends a shorter last line at count.
    for (std::size_t first = 0; first < count; first += perLine) {
        v::GUIView& buttons = AddFillLine(numbers, false);
        for (std::size_t k = first; k < std::min(count, first + perLine); ++k)
            mConnections.emplace_back(&AddStateButton(buttons, std::to_string(k + 1)));
    }
    v::GUIPropertyRows::AddRow(mColumn, ZBUIText::Get(ZBUITextRow::CONNECTIONS), line);
    // Rounds up to whole lines. Count 10 gives (10 + 4) / 5 = 2 lines and a height of 2 * 24 + 1 =
    // 49, the 1 being the spacing between them; count 3 gives (3 + 2) / 3 = 1 line and a height of
    // 24.
    const std::size_t lines = (count + perLine - 1) / std::max<std::size_t>(perLine, 1);
    LastRow(mColumn)->SetHeight(static_cast<float>(lines) * kLineHeight + static_cast<float>(lines - 1));
}

void ZBMessageHeaderRows::AddTriggerRows() {
    for (std::size_t j = 0; j < kTriggerRows; ++j) {
        v::GUIView* line = MakeFillLine(false);
        TriggerRow& row = mTriggers[j];
        // The label stays empty until ShowTriggers writes a value name into it, so the row has no
        // usable map key before then.
        row.key = &AddStateButton(*line, "");
        row.key->SetName("key");
        row.condition = &line->Add<v::GUIPopup>();
        row.condition->SetName("condition");
        for (const char* condition : kConditions)
            row.condition->AddItem(condition, condition);
        v::GUIPropertyRows::AddRow(mColumn, j == 0 ? "Trigger" : "", line);
        // Keeping the whole row lets ShowTriggers hide the caption together with the key and
        // popup.
        row.row = LastRow(mColumn);
    }
}

// Call this after the builders, since it connects the widgets that exist at that moment. A further
// call adds bindings instead of replacing the earlier ones.
void ZBMessageHeaderRows::Bind(std::function<void(void* sender)> onChange,
                               std::function<void(void* sender)> onClick) {
    std::function<bool(void*, v::VoidEventArg&)> change = [onChange](void* sender, v::VoidEventArg&) {
        onChange(sender);
        return false;
    };
    // The handler runs when the event reports down as false, so one click does not trigger it
    // twice.
    std::function<bool(void*, bool&)> click = [onClick](void* sender, bool& down) {
        if (!down)
            onClick(sender);
        return false;
    };
    for (v::GUICheckbox* box : mFlags) {
        if (box != nullptr)
            mBindings += box->Changed.Connect(change);
    }
    // Optional buttons are collected with their nulls, and the loop that connects them filters
    // those out.
    std::vector<v::GUIButton*> buttons(mConnections.begin(), mConnections.end());
    buttons.push_back(mTest);
    buttons.push_back(mAll);
    for (const TriggerRow& row : mTriggers) {
        buttons.push_back(row.key);
        if (row.condition != nullptr)
            mBindings += row.condition->SelectionChanged.Connect(change);
    }
    for (v::GUIButton* button : buttons) {
        if (button != nullptr)
            mBindings += button->Pressed.Connect(click);
    }
}

void ZBMessageHeaderRows::ShowFlags(const std::array<bool, FLAG_COUNT>& flags) {
    for (std::size_t i = 0; i < FLAG_COUNT; ++i) {
        if (mFlags[i] != nullptr)
            mFlags[i]->SetChecked(flags[i]);
    }
}

void ZBMessageHeaderRows::ShowEnabled(bool enabled) {
    if (mFlags[ENABLED] != nullptr)
        mFlags[ENABLED]->SetChecked(enabled);
}

// When the sender is another widget, or the box was never built, enabled is left as it was.
bool ZBMessageHeaderRows::ApplyEnabled(void* sender, bool& enabled) const {
    if (mFlags[ENABLED] == nullptr || sender != static_cast<void*>(mFlags[ENABLED]))
        return false;
    enabled = mFlags[ENABLED]->IsChecked();
    return true;
}

// With all bits set, just the all button lights up and the numbered ones go dark. With bits 0 and
// 2 set, buttons 1 and 3 light up and the all button is off. A numbered button without a matching
// bit is shown off.
void ZBMessageHeaderRows::ShowConnectionBits(const std::vector<bool>& bits) {
    const bool all = std::all_of(bits.begin(), bits.end(), [](bool on) { return on; });
    if (mAll != nullptr)
        mAll->SetOn(all);
    for (std::size_t k = 0; k < mConnections.size(); ++k)
        mConnections[k]->SetOn(!all && k < bits.size() && bits[k]);
}

void ZBMessageHeaderRows::ShowTriggers(const ZBControl& control, const ZBTriggerMap& triggers) {
    const std::vector<std::string> names = control.GetValueNames();
    for (std::size_t j = 0; j < kTriggerRows; ++j) {
        const TriggerRow& row = mTriggers[j];
        if (row.row == nullptr)
            continue;
        // A control with two value names shows rows 0 and 1 and hides row 2; names past the third
        // get no row.
        row.row->SetVisible(j < names.size());
        if (j >= names.size())
            continue;
        row.key->GetLabel()->SetText(names[j]);
        const auto it = triggers.find(names[j]);
        // The key's on state mirrors whether the map holds the name, and ApplyTrigger later relies
        // on it. An inactive trigger clears the popup so no stale condition stays visible.
        row.key->SetOn(it != triggers.end());
        if (it != triggers.end())
            row.condition->SelectItemByText(ZBTriggerCondition::ToString(it->second));
        else
            row.condition->SetSelectedIndex(-1);
    }
}

bool ZBMessageHeaderRows::ApplyFlag(void* sender, std::array<bool, FLAG_COUNT>& flags,
                                    const std::function<void()>& onFeedbackOn) const {
    for (std::size_t i = 0; i < FLAG_COUNT; ++i) {
        v::GUICheckbox* box = mFlags[i];
        if (box == nullptr || sender != static_cast<void*>(box))
            continue;
        // The callback runs before the flag is stored, and the box is read again afterwards, so
        // whatever state the callback leaves in the box is the one that ends up in flags.
        if (i == FEEDBACK && box->IsChecked() && onFeedbackOn)
            onFeedbackOn();
        flags[i] = box->IsChecked();
        return true;
    }
    return false;
}

// Value names are looked up on the control itself; only property paths move on to a grid's first
// child. A source other than VALUE or PROPERTY is refused.
bool ZBMessageHeaderRows::OffersKey(const ZBControl& control, int source, const std::string& name) {
    if (source == ZBMessagePartSource::VALUE) {
        const std::vector<std::string> names = control.GetValueNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    if (source != ZBMessagePartSource::PROPERTY)
        return false;
    const ZBControl* target = &control;
    if (control.GetType() == ZBControlType::GRID && !control.GetChildren().empty())
        target = control.GetChildren().front().get();
    const ZBControl* owner = nullptr;
    std::string property;
    int component = -1;
    // A path that resolves is not enough: the owner it leads to must also have the property.
    return target->ResolvePropertyPath(name, owner, property, component) && owner != nullptr &&
           owner->HasProperty(property);
}

// The index is zero-based, so the button labelled 3 gives 2, which ApplyConnection uses directly
// as the bit number.
int ZBMessageHeaderRows::ConnectionIndex(const void* sender) const {
    for (std::size_t k = 0; k < mConnections.size(); ++k) {
        if (sender == static_cast<const void*>(mConnections[k]))
            return static_cast<int>(k);
    }
    return -1;
}

bool ZBMessageHeaderRows::ApplyTrigger(void* sender, ZBTriggerMap& triggers) const {
    for (const TriggerRow& row : mTriggers) {
        if (row.key == nullptr)
            continue;
        const std::string& name = row.key->GetLabel()->GetText();
        if (sender == static_cast<void*>(row.key)) {
            // The on state is read as "the map has this entry", so an on key removes it and an off
            // key adds it.
            if (row.key->IsOn())
                triggers.erase(name);
            else
                triggers[name] = ZBTriggerCondition::FromString(row.condition->GetSelectedText());
            return true;
        }
        // A condition picked for an inactive key changes nothing in the map, yet the sender is
        // still claimed; the choice is read when the key adds the entry.
        if (sender == static_cast<void*>(row.condition)) {
            if (row.key->IsOn())
                triggers[name] = ZBTriggerCondition::FromString(row.condition->GetSelectedText());
            return true;
        }
    }
    return false;
}
