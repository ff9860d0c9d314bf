#pragma once

#include "v/v_Event.h"

#include <Poco/Logger.h>

#include <cstdint>

/// What happened to an undo history.
class ZBUndoAction {
public:
    enum Type : int32_t {
        CLEAR = 0,
        PUSH = 1,
        UNDO = 2,
        REDO = 3,
    };
};

/// The undo history of a document; an event fired with the kind of every change of the history.
class ZBUndoManager : public v::Event<ZBUndoAction::Type> {
public:
    ZBUndoManager();
    ~ZBUndoManager() override = default;

    /// Forgets the history, then fires CLEAR.
    void Clear();

private:
    Poco::Logger& mLogger;
};
