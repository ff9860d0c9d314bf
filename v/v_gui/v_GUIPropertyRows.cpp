/*
 * Builds captioned form rows and finds them again by name. Each Add function makes its value view
 * with new, hands that reference to AddRow and returns a plain pointer that owns nothing. AddRow
 * names the row after the caption and the value "value"; further values come in through AddToRow,
 * which looks the row up by that name and so has to run after AddRow. The setters and GetRowText
 * go through Find with the same names, which are the only link between a row and its later
 * updates.
 */
#include "v_gui/v_GUIPropertyRows.h"

#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUIImage.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUISlider.h"
#include "v_gui/v_GUIStandardIcon.h"

namespace v::GUIPropertyRows {

namespace {

// The height every row starts with; AddImageRow and AddTextAreaRow replace it once AddRow has
// returned.
constexpr float kRowHeight = 24.0f;
constexpr float kCaptionWidth = 90.0f;

// A further value view of the row made by AddRow under the caption.
void AddToRow(GUIView* container, const std::string& caption, GUIView* value, const std::string& name) {
    // Takes over the reference that came with new and drops it on return; from then on the row
    // keeps the view alive.
    const RefPtr<GUIView> adopted(value); // the caller's reference
    value->SetName(name);
    // The same sizing AddRow gives the first value, so the values of a row share the width beside
    // the caption.
    value->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
    if (GUIView* row = container->FindView(caption))
        row->AddView(value);
}

// The child of the caption's row, of the expected kind, or null.
template <typename T>
T* Find(GUIView* container, const std::string& caption, const char* name = "value") {
    // A null container, an unknown caption, a missing child and a child of another type all end in
    // null, and the callers then do nothing. SetRowSlider on a row whose "value" is no GUISlider,
    // for example, stops at the failed cast.
    GUIView* row = container != nullptr ? container->FindView(caption) : nullptr;
    return row != nullptr ? dynamic_cast<T*>(row->FindView(name)) : nullptr;
}

// Keeps the order of the strings, so index i in SetRowPopup stands for items[i]. The caller gets
// the reference from new and passes it on to AddRow or AddToRow.
GUIPopup* NewPopup(const std::vector<std::string>& items) {
    auto* popup = new GUIPopup();
    for (const std::string& item : items)
        popup->AddItem(item, std::string());
    return popup;
}

// The first field goes through AddRow, which creates the row, and the rest through AddToRow. With
// N = 3 the view names are "value", "value2" and "value3", while the initial texts read "value1",
// "value2" and "value3"; a lookup by the name "value1" finds nothing.
template <std::size_t N>
std::array<GUITextField*, N> AddTextFields(GUIView* container, const std::string& caption) {
    std::array<GUITextField*, N> fields{};
    for (std::size_t i = 0; i < N; ++i) {
        auto* field = new GUITextField();
        field->SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
        const std::string name = "value" + std::to_string(i + 1);
        field->SetText(name);
        fields[i] = field;
        if (i == 0)
            AddRow(container, caption, field);
        else
            AddToRow(container, caption, field, name);
    }
    return fields;
}

} // namespace

// Belongs before the first AddRow, which sets its row spacing only on a layout the container
// already has.
void MakeColumn(GUIView* view) {
    view->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    view->SetLayout(layout);
}

// Sets the spacing of the container's layout on every call, so a different spacing lasts only
// until the next row. The container must not be null, and the value must come with a reference to
// give away. Captions should differ within a container, because a lookup yields a single view.
void AddRow(GUIView* container, const std::string& caption, GUIView* value) {
    if (auto* layout = container->GetLayout())
        layout->SetSpacing(0.0f, 1.0f);
    const RefPtr<GUIView> adopted(value); // the caller's reference
    // Built before it is linked: the container may be scaled.
    container->AddBuilt<GUIView>([&](GUIView& row) {
        row.SetName(caption);
        auto* rowLayout = new GUILayoutHorizontal();
        rowLayout->SetSpacing(1.0f, 0.0f);
        // The FILL height is meant for the value view too, whose own sizing below leaves the
        // height at DEFAULT.
        rowLayout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
        row.SetLayout(rowLayout);
        row.SetHeight(kRowHeight);
        auto& label = row.Add<GUILabel>();
        label.SetName("label");
        label.SetWidth(kCaptionWidth);
        label.SetText(caption);
        label.SetForegroundColor(ColorRGBA(1.0f, 1.0f, 1.0f, 0.65f));
        value->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
        // Replaces any name the value had; Find looks for this one unless told otherwise.
        value->SetName("value");
        row.AddView(value);
    });
}

GUIButton* AddButtonRow(GUIView* container, const std::string& caption) {
    auto* button = new GUIButton();
    AddRow(container, caption, button);
    return button;
}

GUICheckbox* AddCheckBoxRow(GUIView* container, const std::string& caption) {
    auto* box = new GUICheckbox();
    box->GetIcon()->SetInsets({1.5f, 1.5f, 1.5f, 1.5f});
    AddRow(container, caption, box);
    return box;
}

std::pair<GUICheckbox*, GUICheckbox*> AddCheckBoxPairRow(GUIView* container, const std::string& caption,
                                                         const std::string& text1, const std::string& text2) {
    auto* first = new GUICheckbox();
    first->SetText(text1);
    auto* second = new GUICheckbox();
    second->SetText(text2);
    // Only the first box is named "value", so SetRowChecked changes that one; the second is
    // reached through the returned pointer.
    AddRow(container, caption, first);
    AddToRow(container, caption, second, "value2");
    return {first, second};
}

GUIColorChooser* AddColorRow(GUIView* container, const std::string& caption) {
    auto* chooser = new GUIColorChooser();
    AddRow(container, caption, chooser);
    return chooser;
}

GUIImage* AddImageRow(GUIView* container, const std::string& caption) {
    auto* image = new GUIImage();
    image->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    image->SetImageMode(3);
    AddRow(container, caption, image);
    // Has to follow AddRow, which sets the height to 24 and returns no row, hence the lookup by
    // caption.
    if (GUIView* row = container->FindView(caption))
        row->SetHeight(100.0f);
    return image;
}

// The value is a GUILabel just like the caption, so only the names "value" and "label" tell the
// two apart.
GUILabel* AddLabelRow(GUIView* container, const std::string& caption) {
    auto* label = new GUILabel();
    label->SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
    AddRow(container, caption, label);
    return label;
}

std::pair<GUILabel*, GUILabel*> AddLabelPairRow(GUIView* container, const std::string& caption) {
    auto* first = new GUILabel();
    first->SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
    first->SetText("value1");
    auto* second = new GUILabel();
    second->SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
    second->SetText("value2");
    AddRow(container, caption, first);
    AddToRow(container, caption, second, "value2");
    return {first, second};
}

GUIPopup* AddPopupRow(GUIView* container, const std::string& caption, const std::vector<std::string>& items) {
    GUIPopup* popup = NewPopup(items);
    AddRow(container, caption, popup);
    return popup;
}

std::pair<GUIPopup*, GUIPopup*> AddPopupPairRow(GUIView* container, const std::string& caption,
                                                const std::vector<std::string>& items) {
    GUIPopup* first = NewPopup(items);
    GUIPopup* second = NewPopup(items);
    AddRow(container, caption, first);
    AddToRow(container, caption, second, "value2");
    return {first, second};
}

GUISlider* AddSliderRow(GUIView* container, const std::string& caption) {
    auto* slider = new GUISlider();
    AddRow(container, caption, slider);
    return slider;
}

GUISliderInput* AddSliderInputRow(GUIView* container, const std::string& caption) {
    auto* input = new GUISliderInput();
    AddRow(container, caption, input);
    return input;
}

GUITextArea* AddTextAreaRow(GUIView* container, const std::string& caption) {
    auto* area = new GUITextArea();
    AddRow(container, caption, area);
    // As in AddImageRow, replaces the height set by AddRow.
    if (GUIView* row = container->FindView(caption))
        row->SetHeight(50.0f);
    return area;
}

GUITextField* AddTextFieldRow(GUIView* container, const std::string& caption) {
    auto* field = new GUITextField();
    field->SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
    AddRow(container, caption, field);
    return field;
}

std::array<GUITextField*, 2> AddTextFieldPairRow(GUIView* container, const std::string& caption) {
    return AddTextFields<2>(container, caption);
}

std::array<GUITextField*, 3> AddTextFieldTripleRow(GUIView* container, const std::string& caption) {
    return AddTextFields<3>(container, caption);
}

std::array<GUITextField*, 4> AddTextFieldQuadRow(GUIView* container, const std::string& caption) {
    return AddTextFields<4>(container, caption);
}

// Unlike the accessors below, this needs a container that is not null. Pointers returned when the
// row was made must not be used afterwards unless the caller holds a reference of its own.
void RemoveRow(GUIView* container, const std::string& caption) {
    if (GUIView* row = container->FindView(caption))
        container->RemoveView(row);
}

void SetRowChecked(GUIView* container, const std::string& caption, bool checked) {
    if (auto* box = Find<GUICheckbox>(container, caption))
        box->SetChecked(checked);
}

// Asks only for a GUIView, so it colours the first value of any kind of row, not just one from
// AddColorRow.
void SetRowColor(GUIView* container, const std::string& caption, const ColorRGBA& colour) {
    if (auto* value = Find<GUIView>(container, caption))
        value->SetBackgroundColor(colour);
}

// Leaves the text untouched when no matching view is found, so a caller can preset a fallback. In
// a row of several fields it reads the first.
void GetRowText(GUIView* container, const std::string& caption, std::string& text) {
    if (auto* field = Find<GUITextResponder>(container, caption))
        text = field->GetText();
}

void SetRowLabel(GUIView* container, const std::string& caption, const std::string& label) {
    if (auto* view = Find<GUILabel>(container, caption, "label")) {
        view->SetText(label);
        view->InvalidateLayouts();
    }
}

void SetRowPopup(GUIView* container, const std::string& caption, int index) {
    if (auto* popup = Find<GUIPopup>(container, caption))
        popup->SetSelectedIndex(index);
}

// The two lookups are independent: on a row from AddPopupRow index1 is applied and index2 is
// ignored, as there is no "value2".
void SetRowPopupPair(GUIView* container, const std::string& caption, int index1, int index2) {
    if (auto* popup = Find<GUIPopup>(container, caption))
        popup->SetSelectedIndex(index1);
    if (auto* popup = Find<GUIPopup>(container, caption, "value2"))
        popup->SetSelectedIndex(index2);
}

// Passes the value on as it is; any limits are up to the slider.
void SetRowSlider(GUIView* container, const std::string& caption, float value) {
    if (auto* slider = Find<GUISlider>(container, caption))
        slider->SetValue(value);
}

void SetRowSliderInput(GUIView* container, const std::string& caption, float value) {
    if (auto* input = Find<GUISliderInput>(container, caption))
        input->SetValue(value);
}

} // namespace v::GUIPropertyRows
