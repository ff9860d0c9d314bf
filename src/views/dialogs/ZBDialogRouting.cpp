/*
 * Shows one routing word per source as a row of check boxes and turns clicks back into changed
 * words. The constructor builds the grid and fills mBoxes, which the other methods index by source
 * and kind. Refresh carries the document's words to the boxes; OnCheckboxChanged carries a single
 * bit the other way, through the document view. The view is asked for anew at each use and not
 * stored, while the RoutingChanged subscription lasts from OnAdded to OnRemoved.
 */
#include "views/dialogs/ZBDialogRouting.h"

#include "editor/ZBEditorDocumentView.h"
#include "model/ZBUIText.h"
#include "v_base/v_GUISizing.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUISection.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <string>

namespace {

// The position is the index into mBoxes and into the routing words, so reordering the names would
// relabel rows without moving their data.
constexpr const char* kSourceNames[ZBDialogRouting::kSourceCount] = {"TOUCH", "MIDI", "OSC", "LOCAL",
                                                                     "GAMEPAD"};
// The order must match BitOf, which derives the mask bit from the same index.
constexpr const char* kKindNames[ZBDialogRouting::kKindCount] = {"MIDI", "OSC", "LOCAL"};

// The grid's measures: a cell, the width of a source name, the gap between cells.
constexpr float kCell = 18.0f;
// Also the height of the turned column titles and the width of the blank at the right end of each
// row.
constexpr float kNameWidth = 65.0f;
constexpr float kGap = 3.0f;
// The icon font's arrows: right (source to its boxes) and down (column to its kind).
constexpr const char* kArrowRight = "\xEE\xA8\xBC"; // U+EA3C
constexpr const char* kArrowDown = "\xEE\xA8\xBE";  // U+EA3E

// The mask bit of a column: 1 MIDI, 2 OSC, 3 LOCAL.
constexpr uint32_t BitOf(std::size_t kind) {
    // Kinds 0, 1 and 2 give 2, 4 and 8. Bit 0 has no box, and a click leaves it as it was.
    return 1u << (kind + 1);
}

// A row of the grid, centred in the section, fitting its children.
v::GUIView* AddRow(v::GUIView& section) {
    auto& row = section.Add<v::GUIView>();
    row.SetBackgroundColor(v::ColorRGBA(0, 0));
    // Each row is as wide as its children and is centred by itself, so columns line up only while
    // all rows add up to the same width.
    row.SetSizing(v::GUISizing::WRAP, v::GUISizing::WRAP, 1.0f, 1.0f);
    row.SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::DEFAULT);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetSpacing(kGap, 0.0f);
    row.SetLayout(layout);
    return &row;
}

// A fixed-size view in a row: an empty spacer, or a label when text is given.
v::GUILabel* AddLabel(v::GUIView& row, const std::string& text, float w, float h) {
    auto& label = row.Add<v::GUILabel>(text);
    label.SetBackgroundColor(v::ColorRGBA(0, 0));
    label.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    label.SetSize(w, h);
    return &label;
}

void AddSpacer(v::GUIView& row, float w) {
    auto& spacer = row.Add<v::GUIView>();
    spacer.SetBackgroundColor(v::ColorRGBA(0, 0));
    spacer.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    spacer.SetSize(w, kCell);
}

v::GUILabel* AddIcon(v::GUIView& row, int32_t iconFont, const char* glyph, float w, float h) {
    v::GUILabel* label = AddLabel(row, glyph, w, h);
    label->SetFont(iconFont);
    label->SetTextAlignment({v::GUIAlign::CENTER, v::GUIAlign::CENTER});
    return label;
}

} // namespace

ZBDialogRouting::ZBDialogRouting(int32_t iconFont, ZBDocumentViewSource source) : mSource(std::move(source)) {
    SetTitle(ZBUIText::Get(ZBUITextRow::ROUTING));
    if (v::GUILayout* layout = GetLayout())
        layout->SetSpacing(0.0f, 10.0f);
    GetContent()->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::CLOSE_BUTTON));

    // Handed to the dialog, which keeps it.
    v::RefPtr<v::GUISection> section(new v::GUISection());
    section->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    section->GetHeader()->SetVisible(false);
    if (v::GUILayout* layout = section->GetContent()->GetLayout()) {
        layout->SetSpacing(0.0f, kGap);
        layout->SetDefaultAlignment({v::GUIAlign::CENTER, v::GUIAlign::DEFAULT});
    }
    v::GUIView& rows = *section->GetContent();

    for (std::size_t source = 0; source < kSourceCount; ++source) {
        v::GUIView* row = AddRow(rows);
        // Aligned to the end, so names of different lengths all finish next to their arrow.
        AddLabel(*row, kSourceNames[source], kNameWidth, kCell)
            ->SetTextAlignment({v::GUIAlign::END, v::GUIAlign::CENTER});
        AddIcon(*row, iconFont, kArrowRight, kCell, kCell);
        for (std::size_t kind = 0; kind < kKindCount; ++kind) {
            auto& box = row->Add<v::GUICheckbox>();
            box.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
            box.SetSize(kCell, kCell);
            box.GetIcon()->SetType(v::GUIStandardIcon::CROSS);
            // All boxes share one handler, which finds the clicked one by comparing pointers.
            mBoxSubscriptions += box.Changed.Connect(this, &ZBDialogRouting::OnCheckboxChanged);
            mBoxes[source][kind] = &box;
        }
        AddSpacer(*row, kNameWidth);
    }
    // The arrows under the columns and the names of the kinds, lined up with the boxes.
    v::GUIView* arrows = AddRow(rows);
    // Stands in for the name, the gap and the arrow of a source row: 3 + 65 + 18 = 86, and the
    // row's own gap of 3 puts the first arrow at 89, just where the first box starts (65 + 3 + 18
    // + 3).
    AddSpacer(*arrows, kGap + kNameWidth + kCell);
    for (std::size_t kind = 0; kind < kKindCount; ++kind)
        AddIcon(*arrows, iconFont, kArrowDown, kCell, kCell);
    AddSpacer(*arrows, kNameWidth);
    v::GUIView* titles = AddRow(rows);
    titles->SetMargins(0.0f, -10.0f, 0.0f, 0.0f);
    AddSpacer(*titles, kGap + kNameWidth + kCell);
    // Width and height are swapped against the source names: 18 wide keeps the column as narrow as
    // its box, and 65 high leaves room for the turned text.
    for (const char* name : kKindNames)
        AddLabel(*titles, name, kCell, kNameWidth)->SetOrientation(1);
    AddSpacer(*titles, kNameWidth);

    SetContent(section.get());
}

ZBDialogRouting::~ZBDialogRouting() = default;

v::GUICheckbox* ZBDialogRouting::GetCheckbox(std::size_t source, std::size_t kind) const {
    if (source >= kSourceCount || kind >= kKindCount)
        return nullptr;
    return mBoxes[source][kind];
}

// An unset source, a source that yields no view and a view without a document all end in null, so
// callers need a single check.
ZBDocument* ZBDialogRouting::ActiveDocument() const {
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    return view != nullptr ? view->GetDocument() : nullptr;
}

void ZBDialogRouting::OnAdded() {
    v::GUIDialog::OnAdded();
    ZBDocument* document = ActiveDocument();
    // Assigning replaces the earlier subscription; without a document an empty one takes its
    // place.
    mDocumentSubscription = document != nullptr
                                ? document->RoutingChanged.Connect(this, &ZBDialogRouting::OnRoutingChanged)
                                : v::Subscription();
    Refresh();
}

void ZBDialogRouting::OnRemoved() {
    // Cut before the base class runs, so a closed dialog no longer reacts to the document; OnAdded
    // connects again.
    mDocumentSubscription.Disconnect();
    v::GUIDialog::OnRemoved();
}

void ZBDialogRouting::Refresh() {
    ZBDocument* document = ActiveDocument();
    for (std::size_t source = 0; source < kSourceCount; ++source) {
        // A word of 6 (binary 110) checks MIDI and OSC and leaves LOCAL clear. Without a document
        // the word counts as 0, which clears the row.
        const uint32_t mask = document != nullptr ? document->GetRouter().GetRouting()[source] : 0u;
        for (std::size_t kind = 0; kind < kKindCount; ++kind) {
            mBoxes[source][kind]->SetChecked((mask & BitOf(kind)) != 0);
            mBoxes[source][kind]->SetEnabled(document != nullptr);
        }
    }
}

bool ZBDialogRouting::OnCheckboxChanged(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    ZBDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    if (document == nullptr) {
        // Nothing to change: the box goes back to what the (missing) document says.
        Refresh();
        return true;
    }
    // Starts from a copy of the document's current words, not from the boxes, so only the clicked
    // bit can differ. Clearing OSC in a word of 6 gives 6 & ~4 = 2. The document itself changes
    // only through the view's call below.
    ZBDocument::RoutingWords routing = document->GetRouter().GetRouting();
    for (std::size_t source = 0; source < kSourceCount; ++source) {
        for (std::size_t kind = 0; kind < kKindCount; ++kind) {
            v::GUICheckbox* box = mBoxes[source][kind];
            if (box != sender)
                continue;
            if (box->IsChecked())
                routing[source] |= BitOf(kind);
            else
                routing[source] &= ~BitOf(kind);
        }
    }
    view->SetDocumentRouting(routing);
    return true;
}

bool ZBDialogRouting::OnRoutingChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    Refresh();
    return false;
}
