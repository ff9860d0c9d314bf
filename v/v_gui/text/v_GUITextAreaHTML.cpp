/*
 * Turns HTML into plain text through a chain of regular expression replacements and hands the
 * result to the base text area. SetText runs Convert, which first handles blank lines and
 * paragraph ends unless preformatted, then walks the TagSteps table, decodes two entities and
 * trims the ends. The order matters: each step works on what the one before it left, and the last
 * step deletes whatever tags remain.
 */
#include "v_gui/text/v_GUITextAreaHTML.h"

#include "v_base/v_Factory.h"

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>

#include <array>
#include <string_view>

namespace v {

namespace {

constexpr int kMultiline = Poco::RegularExpression::RE_MULTILINE;
constexpr int kAnyCaseDotAll = Poco::RegularExpression::RE_CASELESS | Poco::RegularExpression::RE_MULTILINE |
                               Poco::RegularExpression::RE_DOTALL;

struct Step {
    Poco::RegularExpression expression;
    std::string replacement;
};

// Compiled on first use and shared by every area.
const Poco::RegularExpression& BlankLines() {
    static const Poco::RegularExpression expression(R"re(^(?:[\t ]*(?:\r?\n|\r))+)re", kMultiline);
    return expression;
}

const Poco::RegularExpression& ParagraphEnds() {
    static const Poco::RegularExpression expression("<p/>|</p>", kMultiline);
    return expression;
}

// Outside the body, comments, scripts and style sheets; list items; headings; remaining tags.
const std::array<Step, 9>& TagSteps() {
    // Scripts and style sheets go with their content before the last step, which strips only the
    // tags and would leave their code as text. Items and headings also come earlier, while their
    // tags can still be found.
    static const std::array<Step, 9> steps{{
        {Poco::RegularExpression(
             R"re(^.*<body.*?>|</body>.*$|<!.*?\-\->|<script.*?/script>|<style.*?/style>)re", kAnyCaseDotAll),
         ""},
        {Poco::RegularExpression(R"re(\w*?<li>(.*?)</li>)re", kAnyCaseDotAll), " - $1"},
        {Poco::RegularExpression("<h1.*?>(.*?)</h1>", kAnyCaseDotAll), "\x1Bs+8\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<h2.*?>(.*?)</h2>", kAnyCaseDotAll), "\x1Bs+8\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<h3.*?>(.*?)</h3>", kAnyCaseDotAll), "\x1Bs+6\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<h4.*?>(.*?)</h4>", kAnyCaseDotAll), "\x1Bs+3\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<h5.*?>(.*?)</h5>", kAnyCaseDotAll), "\x1Bs+8\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<h6.*?>(.*?)</h6>", kAnyCaseDotAll), "\x1Bs+2\x1B$1\x1Bs\x1B"},
        {Poco::RegularExpression("<.*?>", kAnyCaseDotAll), ""},
    }};
    return steps;
}

// Indices of the h1 and h6 entries in TagSteps. Convert adds line breaks to this range, so both
// must follow when steps are inserted or moved.
constexpr std::size_t kFirstHeading = 2;
constexpr std::size_t kLastHeading = 7;

// The search resumes behind the inserted text, so a replacement is not scanned again; an empty
// from would loop forever.
void ReplaceEvery(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

GUITextAreaHTML::GUITextAreaHTML() {
    SetEditable(false);
    SetFlag(GUIViewFlag::FOCUSABLE, false);
}

GUITextAreaHTML::~GUITextAreaHTML() = default;

std::string GUITextAreaHTML::Convert(const std::string& html, bool preformatted) {
    constexpr int kGlobal = Poco::RegularExpression::RE_GLOBAL;
    std::string text = html;
    try {
        if (!preformatted) {
            BlankLines().subst(text, "", kGlobal);
            ParagraphEnds().subst(text, "\n", kGlobal);
        }
        const auto& steps = TagSteps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::string replacement = steps[i].replacement;
            // In "A<h2>B</h2>C", B gets a line of its own; preformatted, only the break before B
            // is added and C follows on the same line.
            if (i >= kFirstHeading && i <= kLastHeading)
                replacement = preformatted ? "\n" + replacement : "\n" + replacement + "\n";
            steps[i].expression.subst(text, replacement, kGlobal);
        }
    } catch (const Poco::RegularExpressionException&) {
        // The tags left stay in the text; it is still shown.
    }
    // Decoded only after the tags are gone: the last step would delete a "<b>" made from
    // "&lt;b&gt;".
    ReplaceEvery(text, "&lt;", "<");
    ReplaceEvery(text, "&gt;", ">");
    ReplaceEvery(text, "\xE2\x80\xA2", "-");
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    // The result starts with an empty line; empty input gives just the line break.
    return "\n" + text.substr(begin, end - begin);
}

void GUITextAreaHTML::SetText(const std::string& html) {
    // The HTML is not kept: GetText returns the converted text.
    GUITextArea::SetText(Convert(html, mPreformatted));
}

class textAreaHTMLViewFactory final : public RegisteredFactory<GUIView, GUITextAreaHTML> {
public:
    textAreaHTMLViewFactory() : RegisteredFactory("textAreaHTML") {}
};
static textAreaHTMLViewFactory sTextAreaHTMLFactory;

} // namespace v
