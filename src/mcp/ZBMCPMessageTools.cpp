/*
 * Runs add, update, remove and move for four kinds of message through one set of function
 * templates. A public tool hands its body template to Dispatch, which finds the control, picks the
 * traits struct for the kind and runs the body with it. The body reads its indices and JSON first,
 * then puts one undo action into an edit scope and commits it. The answer is built after the
 * commit, so it shows the list as the edit left it.
 */
#include "mcp/ZBMCPMessageTools.h"

#include "editor/ZBControlFactory.h"
#include "editor/undo/ZBUAControlMessages.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPMessageForms.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/String.h>

#include <string>

namespace {

using S = ZBMCPServer;
using F = ZBMCPMessageForms;
using Var = Poco::Dynamic::Var;
using Object = Poco::JSON::Object::Ptr;

// What differs between the four kinds: the default maker, the input form and the two output forms.
struct MIDITraits {
    using Kind = ZBMIDIMessageKind;
    static v::RefPtr<ZBMIDIMessageDesc> Create(const ZBControl::Ptr& control) {
        return ZBControlFactory::CreateMIDIMessage(control);
    }
    // Apply, Entry and List have the same parameter shape in the four traits, so a template body
    // can call them without knowing the kind. A changed signature in one form has to be followed
    // by the other three.
    static constexpr auto Apply = &F::ApplyMIDIMessageJSON;
    static constexpr auto Entry = &F::MIDIMessageEntryToJSON;
    static constexpr auto List = &F::MIDIMessagesToJSON;
};
struct OSCTraits {
    using Kind = ZBOSCMessageKind;
    static v::RefPtr<ZBOSCMessageDesc> Create(const ZBControl::Ptr& control) {
        return ZBControlFactory::CreateOSCMessage(control);
    }
    static constexpr auto Apply = &F::ApplyOSCMessageJSON;
    static constexpr auto Entry = &F::OSCMessageEntryToJSON;
    static constexpr auto List = &F::OSCMessagesToJSON;
};
struct LocalTraits {
    using Kind = ZBLocalMessageKind;
    // This default comes from the tools class, not from ZBControlFactory. The dereference relies
    // on a non-null control, which FindControl ensures.
    static v::RefPtr<ZBLocalMessageDesc> Create(const ZBControl::Ptr& control) {
        return ZBMCPMessageTools::CreateDefaultLocalMessage(*control);
    }
    static constexpr auto Apply = &F::ApplyLocalMessageJSON;
    static constexpr auto Entry = &F::LocalMessageEntryToJSON;
    static constexpr auto List = &F::LocalMessagesToJSON;
};
struct GamePadTraits {
    using Kind = ZBGamePadMessageKind;
    static v::RefPtr<ZBGamePadMessageDesc> Create(const ZBControl::Ptr& control) {
        return ZBControlFactory::CreateGamePadMessage(control);
    }
    static constexpr auto Apply = &F::ApplyGamePadMessageJSON;
    static constexpr auto Entry = &F::GamePadMessageEntryToJSON;
    static constexpr auto List = &F::GamePadMessagesToJSON;
};

// Reads the control's current list, so the count has to be taken before the commit when it bounds
// an index. The temporary is a non-const copy of the pointer and refers to the same control.
template <typename Traits>
int32_t Count(const ZBControl::Ptr& control) {
    return static_cast<int32_t>(Traits::Kind::List(*ZBControl::Ptr(control)).size());
}

// Patches a default description with the optional "message", so keys left out keep their defaults.
// This happens before the action is made: a refused key ends the call with no step recorded.
template <typename Traits>
Var Add(const ZBDocument::Ptr& document, const ZBControl::Ptr& control, const Object& args) {
    // Without "index" the message goes to the end. With 3 messages, 0 to 3 are accepted and 3
    // appends.
    const int32_t index = S::GetInsertIndex(args, "index", Count<Traits>(control));
    auto description = Traits::Create(control);
    if (S::HasArgument(args, "message"))
        Traits::Apply(document, S::GetObject(args, "message"), *description);
    ZBMCPEditScope scope(document, false);
    scope.Add(
        new ZBUAControlMessageAdd<typename Traits::Kind>(control, description, static_cast<size_t>(index)));
    scope.Commit();
    return Traits::Entry(*control, *description, index);
}

// Records an edit if the patched description differs from the stored one. Unlike in Add, "message"
// is required; an empty object passes, changes nothing and is answered with the present entry.
template <typename Traits>
Var Update(const ZBDocument::Ptr& document, const ZBControl::Ptr& control, const Object& args) {
    const int32_t index = S::GetIndex(args, "index", Count<Traits>(control));
    const auto& stored = Traits::Kind::List(*ZBControl::Ptr(control)).at(static_cast<size_t>(index));
    // A copy, because Apply can throw after it has already changed some fields; the stored
    // description then stays as it was.
    typename Traits::Kind::Description edited(*stored);
    Traits::Apply(document, S::GetObject(args, "message"), edited);
    if (edited != *stored) {
        ZBMCPEditScope scope(document, false);
        scope.Add(new ZBUAControlMessageEdit<typename Traits::Kind>(control, stored, edited));
        scope.Commit();
    }
    return Traits::Entry(*control, *stored, index);
}

// "index" has no default here. On an empty list the count is 0, so GetIndex refuses whatever
// number is given.
template <typename Traits>
Var Remove(const ZBDocument::Ptr& document, const ZBControl::Ptr& control, const Object& args) {
    const int32_t index = S::GetIndex(args, "index", Count<Traits>(control));
    ZBMCPEditScope scope(document, false);
    scope.Add(new ZBUAControlMessageRemove<typename Traits::Kind>(control, static_cast<size_t>(index)));
    scope.Commit();
    return Traits::List(*control);
}

template <typename Traits>
Var Move(const ZBDocument::Ptr& document, const ZBControl::Ptr& control, const Object& args) {
    const int32_t count = Count<Traits>(control);
    // Both must name existing places: with 3 messages, 0 to 2 pass and 3 is refused, unlike in
    // Add. They are checked before they are compared, so 5 and 5 is an error too, not a move that
    // does nothing.
    const int32_t from = S::GetIndex(args, "from", count);
    const int32_t to = S::GetIndex(args, "to", count);
    if (from != to) {
        ZBMCPEditScope scope(document, false);
        scope.Add(new ZBUAControlMessageSwap<typename Traits::Kind>(control, static_cast<size_t>(from),
                                                                    static_cast<size_t>(to)));
        scope.Commit();
    }
    return Traits::List(*control);
}

// The common front of the four tools: the control, then the kind, then the body of that kind.
template <template <typename> class Body>
Var Dispatch(const ZBDocument::Ptr& document, const Object& args) {
    // A number is turned into its text, so 12 looks up "12". The control is resolved before the
    // kind is read, so an unknown id is what gets reported when both are wrong.
    const std::string id = S::ToString(S::GetArgument(args, "id"), "id");
    const ZBControl::Ptr control = S::FindControl(document, id);
    const std::string kind = Poco::toLower(S::ToString(S::GetArgument(args, "kind"), "kind"));
    if (kind == "midi")
        return Body<MIDITraits>::Run(document, control, args);
    if (kind == "osc")
        return Body<OSCTraits>::Run(document, control, args);
    if (kind == "local")
        return Body<LocalTraits>::Run(document, control, args);
    if (kind == "gamepad")
        return Body<GamePadTraits>::Run(document, control, args);
    // Quotes the lower-cased word, so "Foo" is reported as 'foo'. A further kind needs its own
    // traits struct and a branch above.
    throw ZBMCPError("Invalid value for 'kind': '" + kind + "'");
}

// A function template can't be a template template argument, so this struct and the three below
// wrap the bodies in a static Run that Dispatch can instantiate per kind.
template <typename Traits>
struct AddBody {
    static Var Run(const ZBDocument::Ptr& d, const ZBControl::Ptr& c, const Object& a) {
        return Add<Traits>(d, c, a);
    }
};
template <typename Traits>
struct UpdateBody {
    static Var Run(const ZBDocument::Ptr& d, const ZBControl::Ptr& c, const Object& a) {
        return Update<Traits>(d, c, a);
    }
};
template <typename Traits>
struct RemoveBody {
    static Var Run(const ZBDocument::Ptr& d, const ZBControl::Ptr& c, const Object& a) {
        return Remove<Traits>(d, c, a);
    }
};
template <typename Traits>
struct MoveBody {
    static Var Run(const ZBDocument::Ptr& d, const ZBControl::Ptr& c, const Object& a) {
        return Move<Traits>(d, c, a);
    }
};

} // namespace

Var ZBMCPMessageTools::AddMessage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    return Dispatch<AddBody>(document, args);
}

Var ZBMCPMessageTools::UpdateMessage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    return Dispatch<UpdateBody>(document, args);
}

Var ZBMCPMessageTools::RemoveMessage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    return Dispatch<RemoveBody>(document, args);
}

Var ZBMCPMessageTools::MoveMessage(ZBMCPServer&, const ZBDocument::Ptr& document, const Args& args) {
    return Dispatch<MoveBody>(document, args);
}

v::RefPtr<ZBLocalMessageDesc> ZBMCPMessageTools::CreateDefaultLocalMessage(const ZBControl& control) {
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    const std::string value = control.GetPrimaryValueName();
    // With no primary value the message stays as constructed, which keeps an empty name out of the
    // trigger map. For a primary value "x" the result is the trigger x with ANY, and x as the
    // value.
    if (!value.empty()) {
        message->GetTriggers()[value] = ZBTriggerCondition::ANY;
        message->SetValue(value);
    }
    return message;
}
