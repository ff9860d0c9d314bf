#pragma once

// The comments dialog: the creator and the comments of the active document (the root's string
// properties "metaCreator" and "metaComments"), and the check box of the setting
// "general.comments.show", which decides whether the application opens this dialog by itself after
// loading a document that carries either text. The texts are applied by a click on OK (a release
// inside it), trimmed of trailing white space, each only when it differs, with one notification of
// the document's MetaChanged; that is not an undoable step. Escape closes without applying; the
// check box writes its setting at once. Without an active document the fields show empty texts, are
// disabled, and OK applies nothing. Main thread only; nothing is reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialog.h"

#include <cstdint>
#include <string>

namespace v {
class GUICheckbox;
class GUITextArea;
class GUITextField;
} // namespace v

class ZBDialogComments : public v::GUIDialog {
public:
    using Ptr = v::RefPtr<ZBDialogComments>;

    /// Titled "Comments", 400 by 305, with the check box left of the only button, OK; the title's
    /// glyph in the icon face (a font id).
    explicit ZBDialogComments(int32_t iconFont);
    ~ZBDialogComments() override;

    /// Shows the active document's texts and the setting.
    void OnAdded() override;
    /// OK's click applies the texts, then the dialog closes as every dialog does.
    bool OnButton(void* sender, bool& pressed) override;

    /// The text cut after its last character that is not ASCII white space; a byte of 0x80 or
    /// above ends the search, so white space before it stays. Leading white space stays.
    static std::string TrimEnd(const std::string& text);

    v::GUITextField* GetCreatorField() const { return mCreator; }
    v::GUITextArea* GetCommentsArea() const { return mComments; }
    v::GUICheckbox* GetShowCheckbox() const { return mShow; }

private:
    bool OnShowChanged(void* sender, v::VoidEventArg& arg);

    v::GUITextField* mCreator = nullptr;
    v::GUITextArea* mComments = nullptr;
    v::GUICheckbox* mShow = nullptr;
    v::Subscription mSubscription;
};
