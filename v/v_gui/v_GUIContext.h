#pragma once

// What an application hangs on a GUI root for the views beneath it: a polymorphic base and
// nothing else. The toolkit stores the pointer and hands it back; it never calls into it, owns
// it or knows what derives from it. Main thread only.

namespace v {

class GUIContext {
public:
    GUIContext() = default;
    GUIContext(const GUIContext&) = delete;
    GUIContext& operator=(const GUIContext&) = delete;
    virtual ~GUIContext() = default;
};

} // namespace v
