/*
 * Builds the section's rows and keeps them and the followed document in step in both directions. A
 * change of the active document runs through Follow and then Refresh, and the document's own
 * events end in Refresh as well. Size edits go out through the active view, while a colour preview
 * is written straight to the root control. mColorBefore ties the colour handlers together: the
 * first preview fills it, Refresh leaves the chooser alone while it is set, and closing the dialog
 * or leaving the document empties it.
 */
#include "panels/ZBEditorPanelDocument.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBNotifications.h"
#include "model/ZBUIText.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBTyping.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

namespace {

using Self = ZBEditorPanelDocument;

const v::ColorRGBA kBackground{0.33f, 0.33f, 0.33f, 0.85f};
const v::ColorRGBA kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// The star after "Show" while the document carries comments, in a faint white.
const char* const kCommentsMark = " \x1b"
                                  "cffffff77\x1b\xe2\x98\x85\x1b"
                                  "c\x1b";

std::string Number(float value) {
    return Poco::NumberFormatter::format(value);
}

} // namespace

ZBEditorPanelDocument::ZBEditorPanelDocument(ZBEditorHost& host, ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)), mHost(host) {
    SetBackgroundColor(kBackground);
    SetSizing(v::GUISizing::DEFAULT, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::DEFAULT, 1.0f, 1.0f});
    layout->SetSpacing(0.0f, 1.0f);
    SetLayout(layout);
    const auto t = [](size_t row) { return ZBUIText::Get(row); };
    mWidth = v::GUIPropertyRows::AddTextFieldRow(this, t(ZBUITextRow::WIDTH));
    mHeight = v::GUIPropertyRows::AddTextFieldRow(this, t(ZBUITextRow::HEIGHT));
    mColor = v::GUIPropertyRows::AddColorRow(this, t(ZBUITextRow::COLOR));
    mColor->SetColor(kBlack);
    mColor->GetDialog()->SetEditAlpha(false);
    mRouting = v::GUIPropertyRows::AddButtonRow(this, t(ZBUITextRow::ROUTING));
    mRouting->GetLabel()->SetText(t(ZBUITextRow::EDIT));
    mComments = v::GUIPropertyRows::AddButtonRow(this, t(ZBUITextRow::COMMENTS));
    mComments->GetLabel()->SetText(t(ZBUITextRow::SHOW));
    for (v::GUIButton* button : {mRouting.Get(), mComments.Get()}) {
        button->SetForegroundColor(v::ColorRGBA::lightGray);
        button->UpdateColors();
        mSubscriptions += button->Pressed.Connect(this, &Self::OnButton);
    }
    Bind<Self>(mWidth->TextChanged, &Self::OnSizeEdited);
    Bind<Self>(mHeight->TextChanged, &Self::OnSizeEdited);
    Bind<Self>(mColor->ColorChanged, &Self::OnColorChanged);
    Bind<Self>(mColor->EditingEnded, &Self::OnColorFinished);
    v::VoidEventArg arg;
    // The first fill runs the same handler as a later change of document, called by hand before it
    // is connected, so a new panel shows the document that is already active.
    OnActiveDocumentChanged(nullptr, arg);
    mSubscriptions += mHost.GetActiveDocumentChanged().Connect(this, &Self::OnActiveDocumentChanged);
}

ZBEditorPanelDocument::~ZBEditorPanelDocument() {
    // Nothing reaches the panel while it takes back a colour preview.
    mSubscriptions.Clear();
    Follow(nullptr);
}

// Moves the link and the event connections to the given document, null for none. The old document
// is finished with before the new one is linked, so a saved colour cannot end up on another
// document. The widgets are not touched: a caller that goes on showing the panel has to Refresh
// afterwards.
void ZBEditorPanelDocument::Follow(ZBDocument* document) {
    // The old document's events end first: taking its preview back changes its colour.
    mDocumentSubscriptions.Clear();
    // A preview the dialog was showing when the document was left is taken back: it was never a
    // step of that document.
    if (ZBDocument* old = mDocument.Get(); old != nullptr && mColorBefore)
        old->GetRoot()->SetColor(*mColorBefore);
    mDocument.Reset();
    mColorBefore.reset();
    if (document == nullptr)
        return;
    mDocument.Set(document);
    mDocumentSubscriptions = v::Subscriptions(document->MetaChanged.Connect(this, &Self::OnDocumentChanged),
                                              document->SizeChanged.Connect(this, &Self::OnDocumentChanged),
                                              document->ColorChanged.Connect(this, &Self::OnDocumentChanged));
}

bool ZBEditorPanelDocument::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    Follow(mHost.GetEnvironmentDocument());
    // Half-typed text belonged to the document just left, so it is overwritten here.
    Refresh(false);
    return false;
}

// One handler serves the three events because Refresh reads everything again, whichever of them
// came.
bool ZBEditorPanelDocument::OnDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    Refresh();
    return false;
}

void ZBEditorPanelDocument::Refresh(bool keepTyping) {
    std::string show = ZBUIText::Get(ZBUITextRow::SHOW);
    ZBDocument* document = mDocument.Get();
    // Without a document the texts are set directly, so keepTyping has no say.
    if (document == nullptr) {
        mWidth->SetText("");
        mHeight->SetText("");
        mColor->SetColor(kBlack);
        mComments->GetLabel()->SetText(show);
        return;
    }
    const ZBControl::Ptr root = document->GetRoot();
    const v::Rectangle<float> frame = root->GetFrame();
    ZBTyping::Show(*mWidth, Number(frame.w), keepTyping);
    ZBTyping::Show(*mHeight, Number(frame.h), keepTyping);
    // The colour the dialog is previewing stays in it.
    if (!mColorBefore)
        mColor->SetColor(root->GetPropertyColor("color", v::ColorRGBA(0, 0, 0, 0)));
    // Either text alone brings the star. The label is written on each pass, so the star goes again
    // once both are empty.
    if (!root->GetPropertyString("metaCreator", "").empty() ||
        !root->GetPropertyString("metaComments", "").empty())
        show += kCommentsMark;
    mComments->GetLabel()->SetText(show);
}

// The comma groups digits: "1,024" gives 1024, while "12.5", "abc" and an empty text give none.
std::optional<float> ZBEditorPanelDocument::ParseSize(const std::string& text) {
    unsigned value = 0;
    if (!Poco::NumberParser::tryParseUnsigned(text, value, ','))
        return std::nullopt;
    return static_cast<float>(value);
}

bool ZBEditorPanelDocument::OnSizeEdited(void* sender, v::VoidEventArg& /*arg*/) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || (sender != mWidth.Get() && sender != mHeight.Get()))
        return false;
    // mDocument is a weak link, so this reference holds the document until the handler is done
    // with it.
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Point size = document->GetSize();
    // Both fields are read, whichever was edited. In a document of 800 by 600, "1,024" and "abc"
    // ask the view for 1024 by 600.
    const float width = ParseSize(mWidth->GetText()).value_or(size.x);
    const float height = ParseSize(mHeight->GetText()).value_or(size.y);
    if (ZBEditorDocumentView* view = ActiveView())
        view->SetDocumentSize(width, height);
    Refresh();
    return false;
}

bool ZBEditorPanelDocument::OnColorChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return false;
    // Only the first change saves the colour, since by the second the document already wears the
    // preview. It is saved before the write below, so a Refresh set off by that write finds it and
    // leaves the chooser as the user has it.
    if (!mColorBefore)
        mColorBefore = document->GetColor();
    document->GetRoot()->SetColor(mColor->GetColor());
    return false;
}

bool ZBEditorPanelDocument::OnColorFinished(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBDocument* document = mDocument.Get();
    // A dialog closed without a change has left no preview, so there is nothing to finish.
    if (document == nullptr || !mColorBefore)
        return false;
    const ZBDocument::Ptr keep(document, true);
    const v::ColorRGBA before = *mColorBefore;
    mColorBefore.reset();
    // The preview is taken back, so the step holds the colour from before the dialog.
    document->GetRoot()->SetColor(before);
    if (ZBEditorDocumentView* view = ActiveView())
        view->SetDocumentColor(mColor->GetColor());
    Refresh();
    return false;
}

// Acts on the release, when pressed is false, and only while a document is followed.
bool ZBEditorPanelDocument::OnButton(void* sender, bool& pressed) {
    if (pressed || mDocument.Get() == nullptr)
        return false;
    if (sender == mRouting.Get())
        mHost.PostNotification(new ZBRoutingDialogNotification());
    else if (sender == mComments.Get())
        mHost.PostNotification(new ZBCommentsDialogNotification());
    return false;
}
