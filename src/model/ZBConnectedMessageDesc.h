#pragma once

#include "model/ZBConnectionBits.h"
#include "model/ZBTriggerCondition.h"

/// What a MIDI and an OSC description of a control share: the switches (on, send, receive,
/// feedback, no duplicates), the ten connections it goes out on and comes in from, and the
/// triggers that gate its sending. Copied and compared as a whole by the descriptions.
class ZBConnectedMessageDesc {
public:
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsSend() const { return mSend; }
    void SetSend(bool send) { mSend = send; }
    bool IsReceive() const { return mReceive; }
    void SetReceive(bool receive) { mReceive = receive; }
    bool IsFeedback() const { return mFeedback; }
    void SetFeedback(bool feedback) { mFeedback = feedback; }
    bool IsNoDuplicates() const { return mNoDuplicates; }
    void SetNoDuplicates(bool noDuplicates) { mNoDuplicates = noDuplicates; }
    const ZBConnectionBits<10>& GetConnections() const { return mConnections; }
    ZBConnectionBits<10>& GetConnections() { return mConnections; }
    void SetConnections(const ZBConnectionBits<10>& connections) { mConnections = connections; }
    const ZBTriggerMap& GetTriggers() const { return mTriggers; }
    ZBTriggerMap& GetTriggers() { return mTriggers; }
    void SetTriggers(const ZBTriggerMap& triggers) { mTriggers = triggers; }

protected:
    ZBConnectedMessageDesc() = default;
    ZBConnectedMessageDesc(const ZBConnectedMessageDesc&) = default;
    ZBConnectedMessageDesc& operator=(const ZBConnectedMessageDesc&) = default;
    ~ZBConnectedMessageDesc() = default;

    /// The switches, connections and triggers of both are equal.
    bool SharedEquals(const ZBConnectedMessageDesc& other) const {
        return mEnabled == other.mEnabled && mSend == other.mSend && mReceive == other.mReceive &&
               mFeedback == other.mFeedback && mNoDuplicates == other.mNoDuplicates &&
               mConnections == other.mConnections && mTriggers == other.mTriggers;
    }

private:
    bool mEnabled = true;
    bool mSend = true;
    bool mReceive = true;
    bool mFeedback = false;
    bool mNoDuplicates = false;
    ZBConnectionBits<10> mConnections = ZBConnectionBits<10>::All();
    ZBTriggerMap mTriggers;
};
