#pragma once

// What the editor shell asks of the file browser it shows in the side panel's place: a list of
// the documents folder answering an open or a save request. The browser itself lives in a later
// layer; the shell reaches it through this interface. Main thread only.

#include "files/ZBFileNotification.h"
#include "v_base/v_RefCounted.h"

#include <cstdint>
#include <string>

class ZBFileRequestView {
public:
    virtual ~ZBFileRequestView() = default;
    /// Lists the files of the kind (see ZBFileTypes) for opening one; the request's int and
    /// properties go into the answer.
    virtual void ShowOpen(int32_t fileKind, const v::RefPtr<ZBFileNotification>& request) = 0;
    /// Lists the files of the kind for saving under a typed or picked name; an empty proposed
    /// name proposes the active document's.
    virtual void ShowSave(int32_t fileKind, const std::string& name,
                          const v::RefPtr<ZBFileNotification>& request) = 0;
};
