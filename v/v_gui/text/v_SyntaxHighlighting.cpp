/*
 * Cuts regular-expression matches out of a line and later puts them back wrapped in escapes, so
 * rules run in between cannot alter them. Both passes go left to right: list order alone pairs a
 * match with its placeholder, so neither may be reordered in between.
 */
#include "v_gui/text/v_SyntaxHighlighting.h"

#include <Poco/RegularExpression.h>

namespace v {

SyntaxHighlighting::~SyntaxHighlighting() = default;

void SyntaxHighlighting::ExtractMatches(std::string& text, const Poco::RegularExpression& expression,
                                        std::vector<std::string>& matches) {
    std::string::size_type p = 0;
    while (p < text.size()) {
        Poco::RegularExpression::Match match;
        if (expression.match(text, p, match, 0) == 0 || match.offset == std::string::npos ||
            match.length == 0)
            return;
        matches.push_back(text.substr(match.offset, match.length));
        text.replace(match.offset, match.length, kPlaceholder);
        p = match.offset;
    }
}

void SyntaxHighlighting::RestoreMatches(std::string& text, const std::vector<std::string>& matches,
                                        std::string_view prefix, std::string_view suffix) {
    std::string::size_type p = 0;
    for (const std::string& match : matches) {
        p = text.find(kPlaceholder, p);
        if (p == std::string::npos)
            return;
        std::string wrapped;
        wrapped.reserve(prefix.size() + match.size() + suffix.size());
        wrapped.append(prefix).append(match).append(suffix);
        // p stays at the start of the restored text; the next find walks over it to the following
        // placeholder.
        text.replace(p, kPlaceholder.size(), wrapped);
    }
}

} // namespace v
