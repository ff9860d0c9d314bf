/*
 * Shows and edits the creator and comments texts kept as properties of the active document's root.
 * OnAdded fills the fields each time the dialog is shown, and releasing OK stores what changed,
 * sends one MetaChanged, and then lets the base dialog handle the button. A refused text keeps the
 * dialog open. The check box is separate from this: it writes its setting to the config at once,
 * without waiting for OK.
 */
#include "views/dialogs/ZBDialogComments.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorHost.h"
#include "files/ZBDocumentLoader.h"
#include "model/ZBUIText.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_settings/v_Config.h"

namespace {

// The first is a key in the config, the other two are property names on the document's root.
// Renaming one would cut the dialog off from values already stored under it.
constexpr const char* kShowKey = "general.comments.show";
constexpr const char* kCreatorProperty = "metaCreator";
constexpr const char* kCommentsProperty = "metaComments";
// The icon font's text document, in front of the title.
constexpr const char* kDocumentGlyph = "\xEE\xA4\xA2"; // U+E922

v::GUILabel* AddCaption(v::GUIView& container, const std::string& text) {
    auto& label = container.Add<v::GUILabel>(text + ":");
    label.SetBackgroundColor(v::ColorRGBA(0, 0));
    label.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    label.SetHeight(18.0f);
    return &label;
}

// Stores a meta text when the trimmed edit differs from the document's; true when it did. A text
// that would take the document past its limits is not stored: the refusal says why.
bool Apply(ZBDocument& document, const char* property, const std::string& edited, std::string& refusal) {
    // Only the edit is trimmed, not the stored text. A document holding "Ann " therefore counts as
    // changed on OK even if nobody typed, and "Ann" is stored.
    const std::string text = ZBDialogComments::TrimEnd(edited);
    if (text == document.GetRoot()->GetPropertyString(property, ""))
        return false;
    // An empty refusal means the text was stored, so the result doubles as the changed flag.
    refusal = ZBDocumentLoader::SetRootText(document, property, text);
    return refusal.empty();
}

// A fixed set of six characters, so that trimming does not vary with the locale as std::isspace
// can.
bool IsASCIISpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

ZBDialogComments::ZBDialogComments(int32_t iconFont) {
    SetSizing(v::GUISizing::DEFAULT, v::GUISizing::FIXED, 1.0f, 1.0f);
    SetSize(400.0f, 305.0f);
    GetContent()->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    if (v::GUILayout* layout = GetLayout())
        layout->SetSpacing(0.0f, 15.0f);
    SetTitle(ZBUIText::Get(ZBUITextRow::COMMENTS));

    auto& icon = GetTitleBar()->AddFirst<v::GUILabel>(kDocumentGlyph);
    icon.SetFont(iconFont);
    icon.SetAutoWidth(true);

    // With these two hidden, OK is the only one of the dialog's three buttons left in view.
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);

    // Handed to the dialog, which keeps it.
    v::GUIView::Ptr container(new v::GUIView());
    container->SetName("container");
    container->SetBackgroundColor(v::ColorRGBA(0, 0));
    container->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetSpacing(20.0f, 5.0f);
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetDefaultAlignment({v::GUIAlign::CENTER, v::GUIAlign::START});
    container->SetLayout(layout);

    AddCaption(*container, ZBUIText::Get(ZBUITextRow::CREATOR));
    mCreator = &container->Add<v::GUITextField>();
    mCreator->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mCreator->SetHeight(25.0f);

    AddCaption(*container, ZBUIText::Get(ZBUITextRow::COMMENTS));
    // The captions and the creator field have fixed heights, so this area takes the height that
    // remains.
    mComments = &container->Add<v::GUITextArea>();
    mComments->SetWordWrap(false);
    mComments->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    SetContent(container.get());

    mShow = &GetButtonBar()->AddFirst<v::GUICheckbox>();
    mShow->SetText(ZBUIText::Get(ZBUITextRow::SHOW_AFTER_LOADING));
    mShow->SetAlignment(v::GUIAlign::START, v::GUIAlign::CENTER);
    mShow->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mShow->SetMargins(5.0f, 5.0f, 0.0f, 0.0f);
    mShow->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mSubscription = mShow->Changed.Connect(this, &ZBDialogComments::OnShowChanged);
}

ZBDialogComments::~ZBDialogComments() = default;

// Removes blanks and line ends from the end only: " a b \n" gives " a b", and a text of nothing
// but blanks gives an empty one.
std::string ZBDialogComments::TrimEnd(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(text[end - 1]);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and end the trimming, so no
        // character is cut apart; a trailing no-break space (C2 A0) stays.
        if (c >= 0x80 || !IsASCIISpace(c))
            break;
        --end;
    }
    return text.substr(0, end);
}

// Reads everything afresh, so texts typed earlier but not stored are replaced. Without an
// environment or an active document both fields are empty and disabled.
void ZBDialogComments::OnAdded() {
    v::GUIDialog::OnAdded();
    // Shown in a window: the document and the setting are those of that window's environment.
    const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(this);
    ZBDocument* document = environment != nullptr ? environment->GetActiveDocument() : nullptr;
    mCreator->SetText(document != nullptr ? document->GetRoot()->GetPropertyString(kCreatorProperty, "")
                                          : std::string());
    mComments->SetText(document != nullptr ? document->GetRoot()->GetPropertyString(kCommentsProperty, "")
                                           : std::string());
    mCreator->SetEnabled(document != nullptr);
    mComments->SetEnabled(document != nullptr);
    const v::Config* config = environment != nullptr ? environment->GetConfig() : nullptr;
    // Unchecked when there is no config or the key was never set.
    mShow->SetChecked(config != nullptr && config->GetBool(kShowKey, false));
}

bool ZBDialogComments::OnButton(void* sender, bool& pressed) {
    // Applied on the click only: a press slid off the button changes nothing.
    if (sender == GetOKButton() && !pressed) {
        const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(this);
        if (ZBDocument* document = environment != nullptr ? environment->GetActiveDocument() : nullptr) {
            std::string refusal;
            // The creator goes first; if it is refused, the comments are not tried.
            bool changed = Apply(*document, kCreatorProperty, mCreator->GetText(), refusal);
            if (refusal.empty())
                changed = Apply(*document, kCommentsProperty, mComments->GetText(), refusal) || changed;
            // Sent once even if both texts changed, and also when the creator was stored but the
            // comments were then refused, because the document has changed by then.
            if (changed)
                document->MetaChanged.Notify(document);
            if (!refusal.empty()) {
                // The dialog stays open with the typed texts.
                if (ZBEditorHost* host = v::FindRole<ZBEditorHost>(this))
                    host->ShowErrorDialog("Document limit reached!\n\n" + refusal);
                // Returning before the base handler is what keeps the dialog open, so the text can
                // be shortened and OK pressed again.
                return true;
            }
        }
    }
    // Presses, other buttons and an OK without a document or with nothing refused take the normal
    // course.
    return v::GUIDialog::OnButton(sender, pressed);
}

// Takes effect on the click itself, so closing the dialog without OK does not undo it. Without a
// config the click is not stored, and the next showing clears the box.
bool ZBDialogComments::OnShowChanged(void* sender, v::VoidEventArg& /*arg*/) {
    if (sender == mShow) {
        const ZBControlEnvironment* environment = v::FindRole<const ZBControlEnvironment>(this);
        if (v::Config* config = environment != nullptr ? environment->GetConfig() : nullptr)
            config->SetBool(kShowKey, mShow->IsChecked());
    }
    return true;
}
