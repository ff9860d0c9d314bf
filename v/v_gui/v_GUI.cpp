/*
 * Routes one display's events to views and draws those views in layers. The private event handlers
 * hold a reference to the GUI and pass the event to the public routing calls, which pick a target:
 * for pointers the capture first, then the popups, then the modal view or the tree. Slots may call
 * back into the GUI, so focus, modal and popup state is cleared before the view that loses it is
 * told, and views are held in local references meanwhile. Popups hang under a root of their own
 * and are placed once, so a change of frame, orientation or modal view closes them.
 */
#include "v_gui/v_GUI.h"

#include "v_app/v_App.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUITextResponder.h"
#include "v_gui/v_GUIDialog.h"
#include "v_gui/v_GUIMenu.h"
#include "v_settings/v_Log.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

Poco::Logger& GUILogger() {
    static Poco::Logger& logger = GetLogger("v.GUI");
    return logger;
}

GUIView::Ptr Hold(GUIView* view) {
    return GUIView::Ptr(view, true);
}

// Edges included.
bool Contains(const Rectangle<float>& r, const glm::vec2& p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

GUITextResponder* AsResponder(GUIView* view) {
    return dynamic_cast<GUITextResponder*>(view);
}

// Installed for every display while the toolkit is linked in.
const bool gHooksInstalled = [] {
    Display::GUIHooks hooks;
    hooks.make = [](Display* display) { return new GUI(display); };
    hooks.focusLost = [](GUI* gui) {
        gui->ClosePopups();
        gui->ResetInput();
    };
    hooks.release = [](GUI* gui) { gui->Release(); };
    Display::SetGUIHooks(hooks);
    return true;
}();

} // namespace

// A null display is allowed: the frame is then 0 x 0, the drawing context 1 x 1, and just the
// GUI's own frame event is connected. The first SetFrame comes before that connection, so the
// initial size does not pass through OnOwnFrameChanged.
GUI::GUI(Display* display) : mDisplay(display) {
    (void)gHooksInstalled;
    poco_debug_f1(GUILogger(), "CONSTRUCT: ID[%?d]", reinterpret_cast<std::uintptr_t>(this));
    SetFlag(GUIViewFlag::TAB_SCOPE, true);
    const int width = mDisplay != nullptr ? mDisplay->GetWidth() : 0;
    const int height = mDisplay != nullptr ? mDisplay->GetHeight() : 0;
    SetFrame({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    mGraphics = std::make_unique<Graphics2D>(std::max(width, 1), std::max(height, 1), 16384u, 65536u);
    if (mDisplay != nullptr)
        mGraphics->SetScale(mDisplay->GetScale());
    mPopupRoot = GUIView::Ptr(new GUIView());
    mPopupRoot->SetFrame(GetFrame());
    mPopupRoot->mShownBy = this;

    mSubscriptions += FrameChanged.Connect(this, &GUI::OnOwnFrameChanged);
    if (mDisplay == nullptr)
        return;
    mSubscriptions += mDisplay->OrientationEvent.Connect(this, &GUI::OnOrientation);
    mSubscriptions += mDisplay->KeyEvent.Connect(this, &GUI::OnKey);
    mSubscriptions += mDisplay->TextEvent.Connect(this, &GUI::OnText);
    mSubscriptions += mDisplay->TextEditEvent.Connect(this, &GUI::OnTextEdit);
    mSubscriptions += mDisplay->ScrollEvent.Connect(this, &GUI::OnScroll);
    mSubscriptions += mDisplay->PointerEvent.Connect(this, &GUI::OnPointers);
    mSubscriptions += mDisplay->CursorMoveEvent.Connect(this, &GUI::OnCursorMove);
}

GUI::~GUI() {
    poco_debug_f1(GUILogger(), "Destruct: ID[%?d]", reinterpret_cast<std::uintptr_t>(this));
    // No input reaches the GUI while it lets go of its popups and modal view.
    mSubscriptions.Clear();
    ClosePopups();
    CloseModal(nullptr);
    mModalQueue.clear();
    mCaptures.clear();
    if (mFocused) {
        GUIView::Ptr old = mFocused;
        mFocused = nullptr;
        old->OnUnfocus();
    }
    // Others may still hold the popup root, so its pointer back to this GUI is cleared before the
    // reference is dropped.
    mPopupRoot->mShownBy = nullptr;
    mPopupRoot = nullptr;
    mGraphics.reset();
}

// --- Pointers

GUIView* GUI::GetTreeRoot() {
    return mModal ? mModal.get() : this;
}

// Sends one sample as a list of one, with the phase replaced. The separate phase lets
// DeliverPointer make up a DOWN from a later sample of the same pointer.
void GUI::Deliver(GUIView* view, const Pointer& pointer, int phase) {
    Pointer copy = pointer;
    copy.phase = phase;
    view->OnPointers(std::vector<Pointer>{copy});
}

void GUI::Capture(uint32_t id, GUIView* view) {
    mCaptures[id] = Hold(view);
}

GUIView* GUI::GetCapture(uint32_t id) const {
    const auto it = mCaptures.find(id);
    return it == mCaptures.end() ? nullptr : const_cast<GUIView*>(it->second.get());
}

bool GUI::OnPointers(void*, std::vector<Pointer>& pointers) {
    if (!IsVisible())
        return false;
    Display::SetCurrent(mDisplay);
    // A view's slot may change the GUI's state; the reference keeps the GUI alive meanwhile.
    GUIView::Ptr self = Hold(this);
    for (const Pointer& pointer : pointers)
        DeliverPointer(pointer);
    return false;
}

void GUI::DeliverPointer(const Pointer& pointer) {
    const uint32_t id = static_cast<uint32_t>(pointer.id);
    const glm::vec2 point(pointer.x, pointer.y);

    // 1. A captured pointer goes to its view wherever it is.
    const auto captured = mCaptures.find(id);
    if (captured != mCaptures.end()) {
        // The local reference is needed because the erase below drops the map's own. The capture
        // goes before the last sample is delivered, so a slot that calls CancelPointers on release
        // does not get a cancel for a pointer that has already ended.
        GUIView::Ptr view = captured->second;
        if (pointer.phase == Pointer::UP || pointer.phase == Pointer::CANCEL)
            mCaptures.erase(captured);
        Deliver(view.get(), pointer, pointer.phase);
        return;
    }

    // 2. Popups shown.
    if (!mPopups.empty()) {
        if (pointer.phase == Pointer::DOWN)
            mPopupPointerDown = true;
        // While popups are shown the hit test covers their root alone; views of the tree get
        // nothing from this pointer except through the forwarding to the owner below.
        GUIView::Ptr hit = Hold(mPopupRoot->HitTest(point, GUIViewFlag::TAKES_POINTERS));
        if (hit) {
            mPopupPointerDown = true;
            if (hit->IsPopup()) {
                // A hit on a popup's own surface closes the popups stacked above it: with A, B and
                // C open and A hit, C goes first, then B.
                while (!mPopups.empty() && mPopups.back() != hit)
                    CloseTopPopup();
                Deliver(hit.get(), pointer, pointer.phase);
            } else {
                Capture(id, hit.get());
                SetFocus(hit.get());
                // A pointer that was pressed elsewhere and dragged onto a popup's view arrives
                // without a press, so one is made up: a first MOVE is delivered as DOWN and then
                // MOVE. The capture above sends the samples that follow straight to the view
                // through step 1.
                if (pointer.phase != Pointer::DOWN)
                    Deliver(hit.get(), pointer, Pointer::DOWN);
                Deliver(hit.get(), pointer, pointer.phase);
            }
            return;
        }
        GUIView::Ptr top = mPopups.back();
        top->OnPointerCancel(0, 0, 0.0f, 0.0f);
        // The link is empty once the owner has died, so the owner may be null here. Holding it
        // keeps it alive through its own slot and for the comparison below.
        GUIView::Ptr owner = Hold(mPopupOwner.Get());
        if (mForwardToOwner && owner)
            Deliver(owner.get(), pointer, pointer.phase);
        // Keeps a menu open after the click that opened it. The press on the owner shows the popup
        // while mPopupPointerDown is false; its release, still over the owner, matches neither
        // condition and the popup stays. The next press outside sets the flag at the top of this
        // step and closes the popups, even on the owner. A release over some other view closes
        // them at once.
        if (pointer.phase != Pointer::MOVE) {
            if (GetTreeRoot()->HitTest(point, GUIViewFlag::TAKES_POINTERS) != owner.get() ||
                mPopupPointerDown)
                ClosePopups();
        }
        SetFocus(nullptr);
        return;
    }

    // 3. A press outside the popups.
    if (pointer.phase == Pointer::DOWN) {
        GUIView::Ptr hit = Hold(GetTreeRoot()->HitTest(point, GUIViewFlag::TAKES_POINTERS));
        if (hit) {
            // In pick mode a view that has the pick key among its properties is reported instead
            // of pressed: it gets no focus, capture or DOWN. Views without the key are pressed as
            // usual.
            if (mViewPickMode && hit->Properties.count(mViewPickKey) != 0) {
                GUIView* picked = hit.get();
                ViewPicked.Notify(this, picked);
                return;
            }
            SetFocus(hit.get());
            // The capture must exist before the press is delivered: a slot that opens a popup
            // calls CancelPointers through ShowPopup, which ends this capture. Captured
            // afterwards, the pointer would stay tied to the view and its release would bypass the
            // popup step.
            Capture(id, hit.get());
            Deliver(hit.get(), pointer, Pointer::DOWN);
            return;
        }
        if (mModal && mModalClosesOnOutsideClick) {
            // A press on a part of the modal view where no view takes pointers does not count as
            // outside; it just clears the focus.
            if (Contains(mModal->GetFrame(), point)) {
                SetFocus(nullptr);
                return;
            }
            CloseModal(nullptr);
        }
        SetFocus(nullptr);
        return;
    }

    // 4. Any other phase without a capture.
    SetFocus(nullptr);
}

void GUI::CancelPointers() {
    std::map<uint32_t, GUIView::Ptr> captures;
    // The captures are moved out first, so slots may capture or cancel again without changing the
    // map being walked. A nested CancelPointers does not reach these views a second time.
    captures.swap(mCaptures);
    for (auto& [id, view] : captures) {
        Pointer pointer;
        pointer.id = static_cast<int>(id);
        pointer.phase = Pointer::CANCEL;
        pointer.clickCount = 1;
        pointer.button = 0;
        Deliver(view.get(), pointer, Pointer::CANCEL);
    }
}

void GUI::ResetInput() {
    CancelPointers();
    SetFocus(nullptr);
}

// --- Focus

void GUI::SetFocus(GUIView* view) {
    // A refused view leaves the present focus as it is, so pressing something that is not
    // focusable does not take the focus from a text field.
    if (view != nullptr && !view->GetFlag(GUIViewFlag::FOCUSABLE))
        return;
    if (view == mFocused.get())
        return;
    if (mFocused) {
        GUIView::Ptr old = mFocused;
        if (mKeyboardMode) {
            GUITextResponder* responder = AsResponder(old.get());
            if (responder != nullptr && responder->IsEditable()) {
                // Text still being composed is committed before the focus moves. With "ka" in
                // composition the old view gets "ka" as typed text, then an empty edit that ends
                // its composition, and the display's composition is reset last. The copy is needed
                // because these calls change what the responder holds.
                const std::string composition = responder->GetComposition();
                if (!composition.empty()) {
                    responder->OnTextInput(composition);
                    responder->OnTextEdit(Display::TextEditEventData{}, 0, 0);
                    if (mDisplay != nullptr)
                        mDisplay->ResetComposition();
                }
            }
        }
        // Cleared before OnUnfocus, so a slot that asks for the focused view does not find the one
        // just losing the focus.
        mFocused = nullptr;
        mKeyboardMode = false;
        old->OnUnfocus();
    }
    if (view != nullptr) {
        mFocused = Hold(view);
        mKeyboardMode = view->GetFlag(GUIViewFlag::KEYBOARD_FOCUS);
        view->OnFocus();
    }
}

// Unlike SetFocus, this does not commit a pending composition: the hidden view is just told that
// it lost the focus.
bool GUI::DropInvisibleFocus() {
    if (!mFocused || mFocused->IsVisibleInTree())
        return false;
    GUIView::Ptr old = mFocused;
    mFocused = nullptr;
    mKeyboardMode = false;
    old->OnUnfocus();
    return true;
}

// --- Keys and text

bool GUI::OnKey(void*, Display::KeyEventData& key) {
    GUIView::Ptr self = Hold(this);
    return OnDisplayKey(key);
}

bool GUI::OnDisplayKey(const Display::KeyEventData& key) {
    if (!IsVisible())
        return false;
    if (key.key == Key::ESCAPE) {
        // One keystroke closes one modal: only the first press acts, not its auto-repeats
        // (reported as presses) nor its release.
        const bool firstPress = key.action != Display::kKeyUp && !mEscapeDown;
        // Recorded with or without a modal view. If Escape goes down with none shown and its
        // handler opens one, the auto-repeats of that keystroke find the flag set and do not close
        // the new view.
        mEscapeDown = key.action != Display::kKeyUp;
        if (mModal && mModalClosesOnEscape) {
            if (firstPress) {
                // A dialog reports cancel first. Its handlers may close it or show another modal
                // view (queued behind it); only the dialog itself is closed afterwards.
                GUIView::Ptr modal = mModal;
                if (auto* dialog = dynamic_cast<GUIDialog*>(modal.get())) {
                    GUIDialogButton::Type type = GUIDialogButton::CANCEL;
                    dialog->ButtonPressed.Notify(dialog, type);
                }
                CloseModal(modal.get());
            }
            // Repeats and the release are consumed as well while such a modal view is shown, so
            // the focused view does not see them.
            return true;
        }
    }
    if (!mFocused)
        return false;
    if (DropInvisibleFocus())
        return false;
    GUIView::Ptr focused = mFocused;
    // Tab moves the focus away from a text responder that does not want the key. One that wants
    // it, and a focused view that is no text responder, get Tab through OnKey like other keys.
    if (mKeyboardMode && key.key == Key::TAB && key.action == Display::kKeyDown) {
        GUITextResponder* responder = AsResponder(focused.get());
        if (responder != nullptr && !responder->WantsTab()) {
            TabNavigate((key.modifiers & KeyModifier::SHIFT) == 0);
            return true;
        }
    }
    return focused->OnKey(key);
}

void GUI::TabNavigate(bool forward) {
    if (!IsVisible() || !mFocused || !mKeyboardMode)
        return;
    // The scope is the nearest view, starting with the focused one, that has the TAB_SCOPE flag.
    // The climb also ends at this GUI, which has the flag from its constructor, or at a view
    // without a parent.
    GUIView* scope = mFocused.get();
    while (!scope->GetFlag(GUIViewFlag::TAB_SCOPE) && scope != this && scope->GetParent() != nullptr)
        scope = scope->GetParent();

    std::vector<GUIView*> candidates;
    const auto isStop = [](const GUIView* view) {
        return view->GetFlag(GUIViewFlag::KEYBOARD_FOCUS) && view->GetFlag(GUIViewFlag::ENABLED) &&
               view->IsVisibleInTree();
    };
    if (isStop(scope))
        candidates.push_back(scope);
    // A depth-first walk in child order. Children are pushed in reverse because the stack gives
    // back the last one first: for children a (with child b) and c the order is a, b, c. Views
    // that are no stop themselves are still descended into.
    std::vector<GUIView*> stack(scope->GetChildren().rbegin(), scope->GetChildren().rend());
    while (!stack.empty()) {
        GUIView* view = stack.back();
        stack.pop_back();
        if (isStop(view))
            candidates.push_back(view);
        stack.insert(stack.end(), view->GetChildren().rbegin(), view->GetChildren().rend());
    }
    if (candidates.size() < 2)
        return;
    if (!forward)
        std::reverse(candidates.begin(), candidates.end());
    // A focused view outside the list (disabled while focused) moves to the first stop.
    const auto it = std::find(candidates.begin(), candidates.end(), mFocused.get());
    // The first stop is also the wrap-around. With stops A, B, C and the focus on C, Tab goes to
    // A; backwards the list is C, B, A, so from A the focus goes to C.
    GUIView* next = candidates.front();
    if (it != candidates.end() && it + 1 != candidates.end())
        next = *(it + 1);
    SetFocus(next);
}

bool GUI::OnText(void*, std::string& text) {
    GUIView::Ptr self = Hold(this);
    return OnDisplayText(text);
}

GUIView::Ptr GUI::TextTarget() {
    if (!mFocused || !mKeyboardMode || DropInvisibleFocus())
        return GUIView::Ptr();
    return mFocused;
}

bool GUI::OnDisplayText(const std::string& text) {
    if (!IsVisible())
        return true;
    if (GUIView::Ptr focused = TextTarget())
        focused->OnTextInput(text);
    return false;
}

bool GUI::OnTextEdit(void*, Display::TextEditEventData& edit) {
    GUIView::Ptr self = Hold(this);
    return OnDisplayTextEdit(edit);
}

bool GUI::OnDisplayTextEdit(const Display::TextEditEventData& edit) {
    if (!IsVisible())
        return true;
    if (GUIView::Ptr focused = TextTarget())
        focused->OnTextEdit(edit, edit.cursor, edit.selectionLength);
    return false;
}

bool GUI::HasComposition() const {
    if (!mFocused || !mKeyboardMode)
        return false;
    const GUITextResponder* responder = dynamic_cast<const GUITextResponder*>(mFocused.get());
    return responder != nullptr && responder->IsEditable() && !responder->GetComposition().empty();
}

bool GUI::OnScroll(void*, Display::ScrollEventData& scroll) {
    GUIView::Ptr self = Hold(this);
    OnDisplayScroll(scroll);
    return false;
}

void GUI::OnDisplayScroll(const Display::ScrollEventData& scroll) {
    if (!IsVisible())
        return;
    // While popups are shown they alone can be scrolled; a scroll that hits none of their views is
    // dropped and does not reach the tree below.
    GUIView* root = mPopups.empty() ? GetTreeRoot() : mPopupRoot.get();
    GUIView::Ptr hit = Hold(root->HitTest({scroll.x, scroll.y}, GUIViewFlag::TAKES_SCROLL));
    if (hit)
        hit->OnScroll(scroll.x, scroll.y, scroll.dx, scroll.dy);
}

bool GUI::OnOrientation(void*, DisplayOrientation::Type&) {
    ClosePopups();
    return false;
}

bool GUI::OnNotification(const Notification& notification) {
    // Held for the whole call, since a command may run slots that move the focus. Without a focus
    // the cast below yields null and the command is reported as not handled.
    GUIView::Ptr focused = mFocused;
    GUITextResponder* responder = AsResponder(focused.get());
    if (responder == nullptr)
        return false;
    const auto post = [](const std::string& text) {
        App* app = App::GetInstance();
        if (app != nullptr)
            app->PostNotification(new ClipboardNotification(ClipboardNotification::COPY, text));
        else
            poco_warning(GUILogger(), "v::GUI: No application to post the copied text to.");
    };
    if (dynamic_cast<const UndoNotification*>(&notification) != nullptr) {
        responder->Undo();
    } else if (dynamic_cast<const RedoNotification*>(&notification) != nullptr) {
        responder->Redo();
    } else if (dynamic_cast<const SelectNotification*>(&notification) != nullptr) {
        responder->Select();
    } else if (dynamic_cast<const SelectAllNotification*>(&notification) != nullptr) {
        responder->SelectAll();
    } else if (dynamic_cast<const DeleteNotification*>(&notification) != nullptr) {
        // A read-only view keeps its text, and its selection with it.
        if (responder->IsEditable())
            responder->DeleteBackward();
    } else if (const auto* clipboard = dynamic_cast<const ClipboardNotification*>(&notification)) {
        switch (clipboard->GetAction()) {
        case ClipboardNotification::COPY: {
            const std::string text = responder->GetSelectedText();
            if (!text.empty())
                post(text);
            break;
        }
        case ClipboardNotification::PASTE:
            responder->OnTextInput(clipboard->GetText());
            break;
        case ClipboardNotification::CUT: {
            // Read before the deletion, which takes the selection away. In a read-only view cut
            // acts as copy: the text is posted and nothing is deleted.
            const std::string text = responder->GetSelectedText();
            if (!text.empty()) {
                if (responder->IsEditable())
                    responder->DeleteBackward();
                post(text);
            }
            break;
        }
        default:
            break;
        }
    } else {
        return false;
    }
    return true;
}

// --- Modal views

void GUI::ShowModal(GUIView* view, bool closeOnOutsideClick, bool closeOnEscape) {
    // The two closing flags travel with the view, because a queued view must get its own when it
    // is presented, not those of the view shown now.
    QueuedModal entry{Hold(view), closeOnOutsideClick, closeOnEscape};
    if (mModal) {
        mModalQueue.push_back(entry);
        return;
    }
    ClosePopups();
    PresentModal(entry);
}

void GUI::PresentModal(const QueuedModal& entry) {
    mModal = entry.view;
    mModalClosesOnOutsideClick = entry.closeOnOutsideClick;
    mModalClosesOnEscape = entry.closeOnEscape;
    if (mModal) {
        // OnAdded may close this view again and so drop the GUI's reference, hence the local one.
        // The GUI pointer and the scale are set first, so OnAdded already finds both.
        GUIView::Ptr modal = mModal;
        modal->mShownBy = this;
        modal->SetScale(GetScale());
        modal->OnAdded();
    }
}

void GUI::CloseModal(GUIView* view) {
    // A request for a view that is not the current one does nothing. That makes a late or repeated
    // close harmless to its successor, and it also means a queued view cannot be taken out of the
    // queue this way.
    if (view != nullptr && view != mModal.get())
        return;
    ClosePopups();
    if (mModal) {
        GUIView::Ptr old = mModal;
        // With mModal empty during OnRemoved, a handler that calls ShowModal has its view
        // presented at once instead of queued.
        mModal = nullptr;
        old->mShownBy = nullptr;
        old->OnRemoved();
    }
    if (mModalQueue.empty())
        return;
    QueuedModal next = mModalQueue.front();
    mModalQueue.pop_front();
    // True when OnRemoved showed a view. With B and C queued and D shown from the handler, D stays
    // and B goes to the back, leaving C, B.
    if (mModal) {
        mModalQueue.push_back(next);
        return;
    }
    // Closed a second time because OnRemoved may have opened popups since.
    ClosePopups();
    PresentModal(next);
}

// Needs a modal view. With fillModes, used on a change of frame, a side with mode 2 takes the
// GUI's size. Without it, used before each draw, a side that had to be shrunk is also switched to
// mode 1 in the view's sizing. Both then centre the view on whole units: 301 wide in a GUI of 800
// gives 249.5, rounded to 250.
void GUI::FitModal(bool fillModes) {
    GUIView::Ptr modal = mModal;
    const float W = GetFrame().w;
    const float H = GetFrame().h;
    GUISizing sizing = modal->GetSizing();
    if (fillModes) {
        if (sizing.widthMode == 2)
            modal->SetWidth(W);
        if (sizing.heightMode == 2)
            modal->SetHeight(H);
    }
    if (modal->GetFrame().w > W) {
        modal->SetWidth(W);
        sizing.widthMode = 1;
    }
    if (modal->GetFrame().h > H) {
        modal->SetHeight(H);
        sizing.heightMode = 1;
    }
    if (!fillModes)
        modal->SetSizing(sizing.widthMode, sizing.heightMode, sizing.widthWeight, sizing.heightWeight);
    modal->SetPosition(
        {std::round((W - modal->GetFrame().w) * 0.5f), std::round((H - modal->GetFrame().h) * 0.5f)});
}

// --- Popups

void GUI::ShowPopup(GUIView* view, GUIView* owner, const Rectangle<float>& anchor, int placement,
                    bool forwardToOwner) {
    if (view == nullptr)
        return;
    GUIView::Ptr held = Hold(view);
    // The first popup of a stack sets the owner and the forwarding for all of it; the values
    // passed with later popups, such as submenus, are not used. Showing the top popup again does
    // nothing.
    if (mPopups.empty()) {
        mForwardToOwner = forwardToOwner;
        mPopupPointerDown = false;
        mPopupOwner = owner;
    } else if (mPopups.back() == held) {
        return;
    }
    if (view->GetParent() != nullptr) {
        poco_warning(GUILogger(), "v::GUI::ShowPopup: The view already has a parent; not shown.");
        return;
    }
    mPopupRoot->AddView(view);
    mPopups.push_back(held);
    // The size must be settled before the placement below, which reads the view's frame.
    view->LayoutIfNeeded();
    // A menu taller than the GUI keeps the GUI's height and scrolls its items; a shorter one
    // whose items overflow grows to fit them again.
    if (auto* menu = dynamic_cast<GUIMenu*>(view)) {
        if (menu->GetFrame().h > GetFrame().h) {
            menu->SetFixedHeight(true);
            menu->SetHeight(GetFrame().h);
            menu->LayoutIfNeeded();
        } else if (menu->NeedsHorizontalScroll() || menu->NeedsVerticalScroll()) {
            menu->SetFixedHeight(false);
        }
    }

    const float w = view->GetFrame().w;
    const float h = view->GetFrame().h;
    const float W = GetFrame().w;
    const float H = GetFrame().h;
    const float ax = anchor.x, ay = anchor.y, aw = anchor.w, ah = anchor.h;
    float x = 0.0f;
    float y = 0.0f;
    if (placement == 0 || placement == 1) {
        if (placement == 0) {
            x = ax + aw;
            y = ay;
        } else {
            x = ax;
            y = ay + ah;
        }
        if (y + h > H) {
            // The popup flips to the other side of the anchor when that side fits, or when neither
            // does but there is more room before the anchor than after it. Below an anchor at y
            // 560, height 20, in a GUI 600 high, a popup of 100 would end at 680, so it moves up
            // to 460. With the anchor at 350 and a popup of 400, y2 is -50; 350 above beats 230
            // below, so it is taken and the clamp makes it 0.
            const float y2 = placement == 0 ? ay + ah - h : ay - h;
            if (y2 >= 0.0f || ay > H - (ay + ah))
                y = y2;
        }
        if (x + w > W) {
            // The same choice across: placement 0 moves to the anchor's left side, placement 1
            // lines up the right edges.
            const float x2 = placement == 0 ? ax - w : ax + aw - w;
            if (x2 >= 0.0f || ax > W - (ax + aw))
                x = x2;
        }
    }
    x = std::min(W - w, std::max(0.0f, x));
    y = std::min(H - h, std::max(0.0f, y));
    view->SetPosition(mPopupRoot->ConvertFromGUI({x, y}));
    view->OnPointerCancel(0, 0, 0.0f, 0.0f);
    // Ends the press that opened the popup, so its remaining samples go through the popup step of
    // DeliverPointer and can be dragged onto an item.
    CancelPointers();
}

void GUI::CloseTopPopup() {
    if (mPopups.empty())
        return;
    GUIView::Ptr top = mPopups.back();
    // Taken off the stack before it leaves the tree, so a nested ClosePopups during the removal
    // goes on with the next popup. The parent is checked because the view may have been removed
    // from the root by other means.
    mPopups.pop_back();
    if (top->GetParent() == mPopupRoot.get())
        mPopupRoot->RemoveView(top.get());
}

void GUI::ClosePopups() {
    while (!mPopups.empty())
        CloseTopPopup();
}

std::vector<GUIView*> GUI::GetPopups() const {
    std::vector<GUIView*> out;
    out.reserve(mPopups.size());
    for (const GUIView::Ptr& popup : mPopups)
        out.push_back(const_cast<GUIView*>(popup.get()));
    return out;
}

// --- Frame, scale and drawing

bool GUI::OnOwnFrameChanged(void*, VoidEventArg&) {
    const Rectangle<float>& frame = GetFrame();
    if (mGraphics) {
        if (mDisplay != nullptr)
            mGraphics->SetScale(mDisplay->GetScale());
        mGraphics->SetViewport({static_cast<int>(frame.x), static_cast<int>(frame.y),
                                static_cast<int>(frame.w), static_cast<int>(frame.h)});
    }
    // The popup root covers the same area but starts at 0, 0, whatever the GUI's own position is.
    if (mPopupRoot)
        mPopupRoot->SetFrame({0.0f, 0.0f, frame.w, frame.h});
    ClosePopups();
    if (mModal)
        FitModal(true);
    return true;
}

void GUI::SetScale(float scale) {
    // A copy, not a reference: the base call may change the frame, and a new scale must leave the
    // GUI covering the same area.
    const Rectangle<float> frame = GetFrame();
    GUIView::SetScale(scale);
    SetFrame(frame);
    if (mPopupRoot)
        mPopupRoot->SetScale(GetScale());
}

void GUI::Render() {
    Compose(nullptr);
}

void GUI::RenderRects(const std::vector<Rectangle<int>>& rects) {
    Compose(&rects);
}

void GUI::Compose(const std::vector<Rectangle<int>>* rects) {
    if (!IsVisible() || !mGraphics)
        return;
    GUIView::Ptr self = Hold(this);
    Graphics2D& g = *mGraphics;
    LayoutIfNeeded();
    g.Begin();
    if (rects == nullptr) {
        DrawLayers(g);
    } else {
        g.SetBoundsCulling(true);
        // The layers are drawn in full once for each rectangle, clipped to it, so many rectangles
        // cost many passes; the culling is what skips views outside the current one.
        for (const Rectangle<int>& rect : *rects) {
            g.PushClipRectAbsolute(rect);
            DrawLayers(g);
            g.PopClipRect();
        }
        g.SetBoundsCulling(false);
    }
    // A hover changed here (the views moved under a pointer at rest) shows when a frame is next
    // drawn: asking for one would draw each frame while two windows' GUIs each take the hover.
    TrackHover();
    g.Flush();
}

void GUI::DrawLayers(Graphics2D& g) {
    Draw(g);
    if (mModal) {
        g.FillRect(GetFrame(), ColorRGBA(0.25f, 0.25f, 0.25f, 0.6f));
        // Fitted again at each draw, since the view's size may have changed since the last one
        // without a change of the GUI's frame.
        FitModal(false);
        mModal->Draw(g);
    }
    mPopupRoot->Draw(g);
    if (mPointerIndicator && mDisplay != nullptr) {
        const Rectangle<float>& frame = GetFrame();
        // Held to the GUI's frame, so the indicator rests on the edge when the cursor is beyond
        // it.
        const float x = std::clamp(mDisplay->GetCursorX(), frame.x, frame.x + frame.w);
        const float y = std::clamp(mDisplay->GetCursorY(), frame.y, frame.y + frame.h);
        g.DrawCircle({x, y}, 5.0f, 1.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

bool GUI::OnCursorMove(void*, Display::CursorMoveEventData&) {
    if (!IsVisible())
        return false;
    GUIView::Ptr self = Hold(this);
    // TrackHover must stay the first operand: behind mPointerIndicator it would be skipped
    // whenever the indicator is on, and the hover would stop following the pointer.
    if (TrackHover() || mPointerIndicator)
        RequestRedraw();
    return false;
}

bool GUI::TrackHover() {
    if (mHoverDisabled || mDisplay == nullptr)
        return false;
    const Rectangle<float>& frame = GetFrame();
    const glm::vec2 cursor(mDisplay->GetCursorX(), mDisplay->GetCursorY());
    // The display keeps the last pointer position; it counts as inside while it lies in the
    // window.
    const bool inWindow = cursor.x >= 0.0f && cursor.y >= 0.0f &&
                          cursor.x < static_cast<float>(mDisplay->GetWidth()) &&
                          cursor.y < static_cast<float>(mDisplay->GetHeight());
    // The hovered view is shared by all GUIs, so one whose window the cursor is not in leaves it
    // alone. Inside the window but outside this GUI's frame, hit stays null and the hover is
    // cleared.
    if (!inWindow)
        return false;
    GUIView* hit = nullptr;
    if (Contains(frame, cursor)) {
        GUIView* root = mPopupRoot->GetChildCount() != 0 ? mPopupRoot.get() : GetTreeRoot();
        hit = root->HitTest(cursor, GUIViewFlag::HOVER_TRACKING);
    }
    if (hit == GetHoveredView())
        return false;
    // Only a view drawn with its hover colour looks hovered; the others at most change the cursor
    // in their hover calls, which needs no frame.
    const auto looksHovered = [](const GUIView* view) {
        return view != nullptr && view->GetFlag(GUIViewFlag::HOVER_COLOR);
    };
    // SetHoveredView releases the previous view, which still has to get OnHoverEnd, so it is held
    // here. The new view is set before either hover call, so both find it when they ask.
    GUIView::Ptr old = Hold(GetHoveredView());
    const bool looks = looksHovered(old.get()) || looksHovered(hit);
    SetHoveredView(hit);
    if (old)
        old->OnHoverEnd();
    if (hit != nullptr)
        hit->OnHoverBegin();
    return looks;
}

} // namespace v
