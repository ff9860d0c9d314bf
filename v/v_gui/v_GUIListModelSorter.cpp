/*
 * Orders list rows by the text of one column so that numbers inside the texts sort by value,
 * "item2" before "item10". The CompareNatural overloads reduce their arguments to begin and end
 * pointers for Compare, which walks both texts in step and hands over to CompareDigitRuns where
 * both have a digit. The sorter permutes row numbers and leaves the rows themselves in place.
 */
#include "v_gui/v_GUIListModelSorter.h"

#include <algorithm>
#include <cstring>

namespace v {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int Sign(int x) {
    return (x > 0) - (x < 0);
}

// Compares two digit runs by value without converting them: after the leading zeros, the longer
// run is the larger number, and runs of equal length compare digit by digit. Each cursor is left
// after its run.
int CompareDigitRuns(const char*& a, const char* aEnd, const char*& b, const char* bEnd) {
    while (a != aEnd && *a == '0')
        ++a;
    while (b != bEnd && *b == '0')
        ++b;
    const char* aStart = a;
    const char* bStart = b;
    while (a != aEnd && IsDigit(*a))
        ++a;
    while (b != bEnd && IsDigit(*b))
        ++b;
    const std::ptrdiff_t aLength = a - aStart;
    const std::ptrdiff_t bLength = b - bStart;
    // "007" against "12" leaves "7" and "12", so the lengths 1 and 2 decide. "000" against "0"
    // leaves two empty runs, which are equal.
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    for (std::ptrdiff_t i = 0; i < aLength; ++i) {
        if (aStart[i] != bStart[i])
            return aStart[i] < bStart[i] ? -1 : 1;
    }
    return 0;
}

int Compare(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    while (a != aEnd) {
        if (b == bEnd)
            return 1;
        bool numbers = false;
        while (a != aEnd && b != bEnd) {
            const bool aDigit = IsDigit(*a);
            const bool bDigit = IsDigit(*b);
            if (aDigit && bDigit) {
                numbers = true;
                break;
            }
            if (aDigit)
                return -1;
            if (bDigit)
                return 1;
            // The signedness of plain char differs between platforms; the cast fixes the order.
            // Byte 0xC3 becomes -61 and sorts before 'A' (65).
            const int difference = static_cast<int>(static_cast<signed char>(*a)) -
                                   static_cast<int>(static_cast<signed char>(*b));
            if (difference != 0)
                return Sign(difference);
            ++a;
            ++b;
        }
        if (numbers) {
            // Both cursors stand on a digit here, so the call moves both forward and the outer
            // loop ends.
            const int order = CompareDigitRuns(a, aEnd, b, bEnd);
            if (order != 0)
                return order;
        }
    }
    return b != bEnd ? -1 : 0;
}

} // namespace

int CompareNatural(const char* a, const char* b) {
    return Compare(a, a + std::strlen(a), b, b + std::strlen(b));
}

int CompareNatural(const std::string& a, const std::string& b) {
    return Compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

int CompareNatural(const std::string& a, const char* b) {
    return Compare(a.data(), a.data() + a.size(), b, b + std::strlen(b));
}

int CompareNatural(const char* a, const std::string& b) {
    return Compare(a, a + std::strlen(a), b.data(), b.data() + b.size());
}

// --- Rows and sorters

const std::string& GUIListRow::GetText(std::size_t column) const {
    // Static because the caller gets a reference, which must outlive this call.
    static const std::string empty;
    return column < texts.size() ? texts[column] : empty;
}

void GUIListModelSorterText::Sort(std::vector<std::size_t>& order, const std::vector<GUIListRow>& rows,
                                  std::size_t column, bool ascending) {
    std::stable_sort(order.begin(), order.end(), [&rows, column](std::size_t a, std::size_t b) {
        return CompareNatural(rows[a].GetText(column), rows[b].GetText(column)) < 0;
    });
    // Ties are reversed too: texts b, a, a give 1, 2, 0 ascending and 0, 2, 1 descending.
    if (!ascending)
        std::reverse(order.begin(), order.end());
}

} // namespace v
