#pragma once

#include "v_base/v_RefCounted.h"

#include <cstdint>
#include <string>

/// One shared script of a document: a named Lua source that control scripts can require, with the
/// error of its last compile.
class ZBScriptInclude : public v::RefCounted {
public:
    using Ptr = v::RefPtr<ZBScriptInclude>;

    ZBScriptInclude() = default;
    ZBScriptInclude(const std::string& name, const std::string& source) : mName(name), mSource(source) {}
    ~ZBScriptInclude() override = default;

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    const std::string& GetSource() const { return mSource; }
    void SetSource(const std::string& source) { mSource = source; }
    /// The message of the last failed compile.
    const std::string& GetLastError() const { return mLastError; }
    /// The line reported with the last error, -1 when there is none.
    int32_t GetErrorLine() const { return mErrorLine; }
    /// Records the outcome of a compile: an empty message and -1 when it succeeded.
    void SetError(const std::string& message, int32_t line) {
        mLastError = message;
        mErrorLine = line;
    }

private:
    std::string mName;
    std::string mSource;
    /// The message of the last failed compile.
    std::string mLastError;
    /// The line reported with the last error, -1 when there is none.
    int32_t mErrorLine = -1;
};
