/*
 * Links the message editors to the document, with the overload picked by the kind of description.
 * A commit hands the document view the live reference, which says what message changes, together
 * with the edited copy that holds its new content. A send goes to the router of the view's
 * document instead and hands over no copy. Gamepad messages have a commit but no send, so calling
 * the shared template's Test for that kind would not compile.
 */
#include "panels/ZBMappingMessageView.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "routing/ZBRouter.h"

namespace ZBMappingMessage {

namespace {

/// The router of the view's document; null without a document.
ZBRouter* RouterOf(ZBEditorDocumentView& view) {
    ZBDocument* document = view.GetDocument();
    return document != nullptr ? &document->GetRouter() : nullptr;
}

} // namespace

void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBMIDIMessageDesc>& live,
            const ZBMIDIMessageDesc& content) {
    view.ChangeMIDIMessage(live, content);
}

void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBOSCMessageDesc>& live,
            const ZBOSCMessageDesc& content) {
    view.ChangeOSCMessage(live, content);
}

void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBLocalMessageDesc>& live,
            const ZBLocalMessageDesc& content) {
    view.ChangeLocalMessage(live, content);
}

void Commit(ZBEditorDocumentView& view, const v::RefPtr<ZBGamePadMessageDesc>& live,
            const ZBGamePadMessageDesc& content) {
    view.ChangeGamePadMessage(live, content);
}

// The router gets the live message by reference, so it sends what the last committed step left
// there.
void Send(ZBEditorDocumentView& view, ZBControl& control, ZBMIDIMessageDesc& message) {
    if (ZBRouter* router = RouterOf(view))
        router->SendMIDI(control, message, false);
}

void Send(ZBEditorDocumentView& view, ZBControl& control, ZBOSCMessageDesc& message) {
    if (ZBRouter* router = RouterOf(view))
        router->SendOSC(control, message, false);
}

void Send(ZBEditorDocumentView& view, ZBControl& control, ZBLocalMessageDesc& message) {
    ZBRouter* router = RouterOf(view);
    if (router != nullptr && message.GetTarget() != nullptr)
        router->SendLocal(control, message);
}

} // namespace ZBMappingMessage
