#pragma once

#include <string>

namespace v {

/// A program version of four unsigned numbers. A version read from text starts
/// at 0.0.0.1: every number the text holds replaces its default.
class Version {
public:
    Version() = default;
    Version(unsigned int major, unsigned int minor, unsigned int patch, unsigned int build)
        : mMajor(major), mMinor(minor), mPatch(patch), mBuild(build) {}
    explicit Version(const std::string& text) { *this = Parse(text); }

    /// Reads "major.minor.patch.build"; missing or unreadable pieces keep their defaults.
    static Version Parse(const std::string& text);

    /// "%?d.%?d.%?d.%?d"
    std::string ToString() const;

    unsigned int GetMajor() const { return mMajor; }
    unsigned int GetMinor() const { return mMinor; }
    unsigned int GetPatch() const { return mPatch; }
    unsigned int GetBuild() const { return mBuild; }

    bool operator==(const Version& other) const = default;

private:
    unsigned int mMajor = 0;
    unsigned int mMinor = 0;
    unsigned int mPatch = 0;
    unsigned int mBuild = 1;
};

} // namespace v
