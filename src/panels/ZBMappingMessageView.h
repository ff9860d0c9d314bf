#pragma once

// What the four message editors of the side panel's messages section share, over the kind of
// message they edit: the control and the message shown, SetMessage, the copy-edit-commit step and
// the test button. An edit copies the message, lets the editor change the copy and hands both to
// the active document view, which records one step when they differ; without an active document
// view, or before a message is set, an edit is dropped. The side panel's rebuild after a step calls
// SetMessage again, the only way the widgets are set from the message; typing in a field of the
// message already shown stays. The menus an editor picks names from are its owner's
// (ZBMessageMenus), handed at construction. Main thread only.

#include "model/ZBControl.h"
#include "model/ZBMessageKinds.h"
#include "panels/ZBMessageMenus.h"
#include "v_gui/v_GUIView.h"
#include "views/ZBDocumentViewSource.h"

#include <functional>
#include <utility>

class ZBEditorDocumentView;

/// What the editors ask of the active document view, one overload per kind of message.
namespace ZBMappingMessage {

/// Gives the listed message new content as one step of the view's document.
void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBMIDIMessageDesc>& live,
            const ZBMIDIMessageDesc& content);
void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBOSCMessageDesc>& live,
            const ZBOSCMessageDesc& content);
void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBLocalMessageDesc>& live,
            const ZBLocalMessageDesc& content);
void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBGamePadMessageDesc>& live,
            const ZBGamePadMessageDesc& content);
/// Sends the message now through the router of the view's document, in either mode and enabled or
/// not, recording nothing; nothing without a document, and a local message without a target
/// runs nothing.
void Send(ZBEditorDocumentView& view, ZBControl& control, ZBMIDIMessageDesc& message);
void Send(ZBEditorDocumentView& view, ZBControl& control, ZBOSCMessageDesc& message);
void Send(ZBEditorDocumentView& view, ZBControl& control, ZBLocalMessageDesc& message);

} // namespace ZBMappingMessage

template <typename Kind>
class ZBMappingMessageView : public v::GUIView {
public:
    using Description = typename Kind::Description;

    /// Takes the control and the message and shows them.
    void SetMessage(ZBControl::Ptr control, v::RefPtr<Description> message) {
        mSameMessage = !message.isNull() && message == mMessage && control == mControl;
        mControl = std::move(control);
        mMessage = std::move(message);
        ShowMessage();
    }

protected:
    /// Keeps the references (empty ones allowed) without showing them, and a reference to the
    /// menus its owner hands it to pick names from.
    ZBMappingMessageView(ZBMessageMenus& menus, ZBDocumentViewSource source, ZBControl::Ptr control,
                         v::RefPtr<Description> message)
        : mMenus(&menus, true), mSourceOfView(std::move(source)), mControl(std::move(control)),
          mMessage(std::move(message)) {}

    /// The menus the editor picks names from.
    ZBMessageMenus& Menus() { return *mMenus; }
    /// Makes a shared menu's event answer this editor alone, until another editor opens the menu.
    template <class Payload, class C>
    void AnswerMenu(v::Event<Payload>& event, C* editor, bool (C::*method)(void*, Payload&)) {
        mMenuAnswers.Take(*mMenus, event, editor, method);
    }

    ZBControl::Ptr GetControl() const { return mControl; }
    v::RefPtr<Description> GetMessage() const { return mMessage; }
    /// Both references are set: there is a message to show and to edit.
    bool HasMessage() const { return mControl && mMessage; }
    /// The last SetMessage gave the message already shown.
    bool IsSameMessage() const { return mSameMessage; }
    /// The active document view; null without one.
    ZBEditorDocumentView* ActiveView() const { return mSourceOfView ? mSourceOfView() : nullptr; }

    /// Copies the message, lets the edit change the copy and commits the copy.
    void Change(const std::function<void(Description&)>& edit) {
        if (!HasMessage())
            return;
        Description copy(*mMessage);
        edit(copy);
        Commit(copy);
    }
    /// Hands the message and its new content to the active document view.
    void Commit(const Description& content) {
        ZBEditorDocumentView* view = ActiveView();
        if (view != nullptr && mMessage)
            ZBMappingMessage::Commit(*view, mMessage, content);
    }
    /// The test button: sends the message now.
    void Test() {
        ZBEditorDocumentView* view = ActiveView();
        if (view != nullptr && HasMessage())
            ZBMappingMessage::Send(*view, *mControl, *mMessage);
    }

private:
    /// Shows the message SetMessage took.
    virtual void ShowMessage() = 0;

    ZBMessageMenus::Ptr mMenus;
    ZBDocumentViewSource mSourceOfView;
    ZBControl::Ptr mControl;
    v::RefPtr<Description> mMessage;
    bool mSameMessage = false;
    /// The answers to the shared menus the editor opened.
    ZBMenuAnswers mMenuAnswers;
};
