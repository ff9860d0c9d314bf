#pragma once

// The routing dialog: the routing matrix of the active document as a grid of 15 check boxes, one
// row per source of a value change (TOUCH, MIDI, OSC, LOCAL, GAMEPAD) and one column per message
// kind the router may then send (MIDI, OSC, LOCAL). Every click is applied at once through the
// editor's active document view as one undoable step; "Close" and Escape only close. While shown,
// the dialog follows the routing-changed event of the document it was shown for, so undo, redo and
// changes from elsewhere appear at once. Without an active document view the boxes are cleared and
// disabled, and a click changes nothing. Main thread only; nothing is reported.

#include "document/ZBDocument.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIDialog.h"
#include "views/ZBDocumentViewSource.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace v {
class GUICheckbox;
}

class ZBDialogRouting : public v::GUIDialog {
public:
    using Ptr = v::RefPtr<ZBDialogRouting>;

    /// The sources, rows of the grid, in the order of the value sources.
    static constexpr std::size_t kSourceCount = 5;
    /// The message kinds, columns of the grid: bit 1 MIDI, bit 2 OSC, bit 3 LOCAL of a mask.
    static constexpr std::size_t kKindCount = 3;

    /// Titled "Routing" with only the "Close" button; the arrows in the icon face (a font id).
    explicit ZBDialogRouting(int32_t iconFont, ZBDocumentViewSource source = {});
    ~ZBDialogRouting() override;

    /// Follows the active document and shows its matrix.
    void OnAdded() override;
    /// Stops following the document.
    void OnRemoved() override;

    /// The box of a source (0..4) and a message kind (0 MIDI, 1 OSC, 2 LOCAL); null out of range.
    v::GUICheckbox* GetCheckbox(std::size_t source, std::size_t kind) const;

private:
    // The document the boxes act on: that of the active document view, or null.
    ZBDocument* ActiveDocument() const;
    void Refresh();
    bool OnCheckboxChanged(void* sender, v::VoidEventArg& arg);
    bool OnRoutingChanged(void* sender, v::VoidEventArg& arg);

    ZBDocumentViewSource mSource;
    std::array<std::array<v::GUICheckbox*, kKindCount>, kSourceCount> mBoxes{};
    v::Subscriptions mBoxSubscriptions;
    // The routing-changed event of the document the dialog follows while shown.
    v::Subscription mDocumentSubscription;
};
