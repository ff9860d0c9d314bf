#pragma once

#include "routing/ZBLocalLogSink.h"

#include <Poco/Timestamp.h>

#include <cstddef>
#include <deque>
#include <string>

/// The LOCAL page of the application's log view: one line per local message that set a value or
/// property of another control. Only the line store lives here; the page's text view and its time
/// stamp column belong to the log view.
class ZBLocalLogView : public ZBLocalLogSink {
public:
    struct Line {
        Poco::Timestamp time;
        std::string text;
    };

    /// Active: the page logs from the start; the user may switch it off.
    ZBLocalLogView() = default;
    ZBLocalLogView(const ZBLocalLogView&) = delete;
    ZBLocalLogView& operator=(const ZBLocalLogView&) = delete;
    ~ZBLocalLogView() override;

    /// While active, appends the text with the current time; otherwise nothing.
    void AddLine(const std::string& text) override;

    void SetActive(bool active) { mActive = active; }
    bool IsActive() const override { return mActive; }
    /// The oldest lines beyond the limit are dropped.
    void SetMaxLines(size_t count);
    const std::deque<Line>& GetLines() const { return mLines; }
    void Clear() { mLines.clear(); }

    /// The local page of the application's log view while that view is open, else null. Opening
    /// the page opens it as the router's sink.
    static ZBLocalLogView* GetOpen();
    static void SetOpen(ZBLocalLogView* view);

private:
    bool mActive = true;
    size_t mMaxLines = 1000;
    std::deque<Line> mLines;
};
