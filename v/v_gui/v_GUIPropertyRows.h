#pragma once

// Builders of inspector forms: a column of rows, each a 90 wide caption and one or more value
// views sharing the rest of the width, and accessors that find a row again by its caption (the
// row's view name, set once at creation) to set or read its value. The functions keep no state;
// everything they make is an ordinary view tree owned by the container. Accessors given a caption
// no row has, or a row without the expected child, do nothing; none of the functions fires an
// event. Main thread only.

#include "v_base/v_Color.h"
#include "v_gui/v_GUIView.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace v {

class GUIButton;
class GUICheckbox;
class GUIColorChooser;
class GUIImage;
class GUILabel;
class GUIPopup;
class GUISlider;
class GUISliderInput;
class GUITextArea;
class GUITextField;

namespace GUIPropertyRows {

/// Full width, height fitted to the rows, a vertical layout stretching every row.
void MakeColumn(GUIView* view);
/// Appends a row named after the caption holding the caption label and the value view, named
/// "value"; adopts the caller's reference to the value view.
void AddRow(GUIView* container, const std::string& caption, GUIView* value);

GUIButton* AddButtonRow(GUIView* container, const std::string& caption);
GUICheckbox* AddCheckBoxRow(GUIView* container, const std::string& caption);
std::pair<GUICheckbox*, GUICheckbox*> AddCheckBoxPairRow(GUIView* container, const std::string& caption,
                                                         const std::string& text1, const std::string& text2);
GUIColorChooser* AddColorRow(GUIView* container, const std::string& caption);
/// A row 100 high with a fitted image on black.
GUIImage* AddImageRow(GUIView* container, const std::string& caption);
GUILabel* AddLabelRow(GUIView* container, const std::string& caption);
std::pair<GUILabel*, GUILabel*> AddLabelPairRow(GUIView* container, const std::string& caption);
/// A selector with one item per string, in order, nothing selected.
GUIPopup* AddPopupRow(GUIView* container, const std::string& caption, const std::vector<std::string>& items);
/// Two selectors filled from the same strings; the second is named "value2".
std::pair<GUIPopup*, GUIPopup*> AddPopupPairRow(GUIView* container, const std::string& caption,
                                                const std::vector<std::string>& items);
GUISlider* AddSliderRow(GUIView* container, const std::string& caption);
GUISliderInput* AddSliderInputRow(GUIView* container, const std::string& caption);
/// A row 50 high with a multi-line text area.
GUITextArea* AddTextAreaRow(GUIView* container, const std::string& caption);
GUITextField* AddTextFieldRow(GUIView* container, const std::string& caption);
std::array<GUITextField*, 2> AddTextFieldPairRow(GUIView* container, const std::string& caption);
std::array<GUITextField*, 3> AddTextFieldTripleRow(GUIView* container, const std::string& caption);
std::array<GUITextField*, 4> AddTextFieldQuadRow(GUIView* container, const std::string& caption);

void RemoveRow(GUIView* container, const std::string& caption);
void SetRowChecked(GUIView* container, const std::string& caption, bool checked);
/// The value view's background, which for a colour row is the swatch's colour.
void SetRowColor(GUIView* container, const std::string& caption, const ColorRGBA& colour);
void GetRowText(GUIView* container, const std::string& caption, std::string& text);
/// Changes the shown caption; the row is still found by the caption it was made with.
void SetRowLabel(GUIView* container, const std::string& caption, const std::string& label);
/// Selects an item of the row's selector (-1 or out of range: none).
void SetRowPopup(GUIView* container, const std::string& caption, int index);
/// Selects index1 in the first selector of a pair row and index2 in the second.
void SetRowPopupPair(GUIView* container, const std::string& caption, int index1, int index2);
void SetRowSlider(GUIView* container, const std::string& caption, float value);
void SetRowSliderInput(GUIView* container, const std::string& caption, float value);

} // namespace GUIPropertyRows

} // namespace v
