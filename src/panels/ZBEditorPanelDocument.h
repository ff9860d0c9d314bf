#pragma once

// The side panel's document section: the active document's width and height, its colour, and
// buttons that open its routing and comments dialogs (through notifications the application
// handles). Size and colour edits are steps of the active document view; the colour dialog shows
// its colour on the canvas while it is open and records one step when it closes, whose undo gives
// back the colour from before the dialog opened. A size text that is not a whole number (digits
// with ',' grouping, leading blanks and one '+' allowed) keeps that axis, and the fields show the
// document's size again. The panel follows the active document through a weak link and refreshes
// itself from the document's size, colour and comment events; without a document it shows empty
// fields, black and "Show". Main thread only; nothing is reported.
//
// How a panel is put together: its rows are children it owns (made in place by the row helpers or
// Add<T>, kept as GUIPart where the panel reads them again); what it listens to lives in
// Subscriptions members, declared last so that they end before anything their handlers touch. The
// widgets' and the host's events live as long as the panel (mSubscriptions); the followed
// document's live as long as it is followed (mDocumentSubscriptions), so following another one is
// one assignment and nothing is ever removed by hand.

#include "document/ZBDocument.h"
#include "panels/ZBEditorPanelBase.h"
#include "v_base/v_Color.h"
#include "v_events/v_Link.h"

#include <optional>
#include <string>

namespace v {
class GUIButton;
class GUIColorChooser;
class GUITextField;
} // namespace v

class ZBEditorHost;
class ZBEditorPanelDocument : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelDocument>;

    /// A section that follows the host's active document; the host outlives it.
    ZBEditorPanelDocument(ZBEditorHost& host, ZBDocumentViewSource source);
    ~ZBEditorPanelDocument() override;

    /// The panel follows the document itself.
    void Update() override {}
    /// Every widget again from the followed document; with keepTyping a size field the user is
    /// typing in keeps its text.
    void Refresh(bool keepTyping = true);

    /// A whole number as the size fields take it; none for anything else.
    static std::optional<float> ParseSize(const std::string& text);

    v::GUITextField* GetWidthField() const { return mWidth; }
    v::GUITextField* GetHeightField() const { return mHeight; }
    v::GUIColorChooser* GetColorChooser() const { return mColor; }
    v::GUIButton* GetRoutingButton() const { return mRouting; }
    v::GUIButton* GetCommentsButton() const { return mComments; }

    bool OnSizeEdited(void* sender, v::VoidEventArg& arg);
    bool OnColorChanged(void* sender, v::VoidEventArg& arg);
    bool OnColorFinished(void* sender, v::VoidEventArg& arg);
    bool OnButton(void* sender, bool& pressed);
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& arg);
    bool OnDocumentChanged(void* sender, v::VoidEventArg& arg);

private:
    void Follow(ZBDocument* document);

    ZBEditorHost& mHost;
    v::Link<ZBDocument> mDocument;
    v::GUIPart<v::GUIColorChooser> mColor;
    v::GUIPart<v::GUITextField> mWidth;
    v::GUIPart<v::GUITextField> mHeight;
    v::GUIPart<v::GUIButton> mRouting;
    v::GUIPart<v::GUIButton> mComments;
    /// The document's colour when the colour dialog's first change came; none while no change
    /// is pending.
    std::optional<v::ColorRGBA> mColorBefore;
    /// The buttons' and the host's events, for the panel's life.
    v::Subscriptions mSubscriptions;
    /// The followed document's size, colour and comment events; emptied when it is left.
    v::Subscriptions mDocumentSubscriptions;
};
