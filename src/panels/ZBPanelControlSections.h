#pragma once

// The side panel's per-type sections (Box, Button, Encoder, Fader, Grid, Label, Radar, Radial,
// Radio, Text, XY) and the Pager section. Each is a column of labelled rows given by one table of
// row kinds, shown and edited by the one implementation below: a section shows itself from, and
// edits, the controls it applies to only when they are all of its type. Every section but Grid
// and Pager edits the edit targets (the selection with every selected grid replaced by its cells,
// so a cell type's section edits all cells of the selected grids at once); Grid edits the selected
// grids, Pager the selected pagers. Every widget event is one edit, one undo step by the rules of
// the document view (also each step of a held stepper); the handlers leave the display to the
// side panel's rebuild that follows the step. Where the controls disagree a check box is unticked,
// a stepper shows its minimum and a pop-up shows no item, so that any item can be picked for all.
// A colour row previews live and records one step when its dialog closes, on the controls it
// started on. Main thread only; without an active document view nothing is shown or edited.

#include "document/ZBCommonProperties.h"
#include "document/ZBSelection.h"
#include "model/ZBControlType.h"
#include "panels/ZBEditorPanelBase.h"
#include "v_base/v_Color.h"

#include <memory>
#include <string>
#include <vector>

namespace v {
class GUICheckbox;
class GUIColorChooser;
class GUIPopup;
} // namespace v

class ZBPanelControlSection : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBPanelControlSection>;

    /// One row of a section.
    struct Row {
        enum Kind {
            /// A check box of a bool property.
            CHECK,
            /// A pop-up whose item index is the int property.
            INDEX,
            /// An int stepper in [minimum, maximum].
            STEPPER,
            /// A check box and an index pop-up: the bool property, then the int one.
            CHECK_INDEX,
            /// A check box and a stepper: the bool property, then the int one.
            CHECK_STEPPER,
            /// Two steppers side by side, one property each.
            STEPPER_PAIR,
            /// The shape by name.
            SHAPE,
            /// The horizontal and the vertical text alignment by name.
            ALIGNMENT,
            /// A colour chooser with alpha.
            COLOR,
            /// The cell type of the selected grids by name.
            GRID_TYPE,
        };
        std::string label;
        Kind kind;
        std::string property;
        std::string property2;
        std::vector<std::string> items;
        int minimum = 0;
        int maximum = 0;
        /// The item shown until the first update, -1 none (the first pop-up of a pair).
        int initial = -1;
    };

    ZBPanelControlSection(ZBDocumentViewSource source, ZBControlType::Type type, std::vector<Row> rows);
    ~ZBPanelControlSection() override;

    void Update() override;
    /// Reads its targets through the reader, which other sections showing the same controls
    /// share: a second read of the same controls answers from the first.
    void ShareReader(std::shared_ptr<ZBCommonProperties> reader);

    bool OnEdit(void* sender, v::VoidEventArg& arg);
    bool OnColorChanged(void* sender, v::VoidEventArg& arg);
    bool OnColorFinished(void* sender, v::VoidEventArg& arg);

    ZBControlType::Type GetSectionType() const { return mType; }

private:
    struct Widgets {
        v::GUIPart<v::GUIView> row;
        v::GUIPart<v::GUICheckbox> check;
        v::GUIPart<v::GUIPopup> popup, popup2;
        v::GUIPart<v::GUIStepper<int>> stepper, stepper2;
        v::GUIPart<v::GUIColorChooser> color;
    };

    /// The controls the section applies to, empty unless they are all of its type.
    ZBSelection Targets() const;
    /// False when Targets() is surely empty, told from the selection without copying it: the side
    /// panel updates every section after each change and shows at most two of them.
    bool MayHaveTargets() const;
    void AddRow(const Row& row);
    /// A stepper of the row's range at the end of the pair.
    static v::GUIStepper<int>* AddStepper(v::GUIView& pair, const Row& row);
    /// Same: the targets are those the row showed last, so typing in its stepper stays.
    void ShowRow(const ZBCommonProperties& read, const Row& row, Widgets& widgets, bool same);
    void EditRow(const ZBControl::ControlList& targets, const Row& row, Widgets& widgets, void* sender);

    ZBControlType::Type mType;
    std::vector<Row> mRows;
    std::vector<Widgets> mWidgets;
    /// The controls of a live colour edit and their colours before it; empty between edits.
    ZBSelection mLiveTargets;
    std::vector<v::ColorRGBA> mSavedColors;
    /// The controls the rows show, as of the last Update.
    ZBControl::ControlList mShown;
    /// The properties the rows show, read over the targets at each Update; its own until the
    /// panel shares one.
    std::shared_ptr<ZBCommonProperties> mCommon = std::make_shared<ZBCommonProperties>();
};

// The sections under their own names, each its table of rows.
#define ZB_PANEL_SECTION(Name)                                                                               \
    class Name : public ZBPanelControlSection {                                                              \
    public:                                                                                                  \
        explicit Name(ZBDocumentViewSource source);                                                          \
    };
ZB_PANEL_SECTION(ZBPanelControlBox)
ZB_PANEL_SECTION(ZBPanelControlButton)
ZB_PANEL_SECTION(ZBPanelControlEncoder)
ZB_PANEL_SECTION(ZBPanelControlFader)
ZB_PANEL_SECTION(ZBPanelControlGrid)
ZB_PANEL_SECTION(ZBPanelControlLabel)
ZB_PANEL_SECTION(ZBPanelControlRadar)
ZB_PANEL_SECTION(ZBPanelControlRadial)
ZB_PANEL_SECTION(ZBPanelControlRadio)
ZB_PANEL_SECTION(ZBPanelControlText)
ZB_PANEL_SECTION(ZBPanelControlXY)
ZB_PANEL_SECTION(ZBPanelControlPager)
#undef ZB_PANEL_SECTION
