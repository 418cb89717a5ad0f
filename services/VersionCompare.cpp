/*
 * Compares dotted version texts as numbers. compareVersions splits both texts on dots and walks
 * the longer list of parts. leadingInteger turns each pair of parts into signed integers, and the
 * first pair that differs decides the order.
 */
#include "services/VersionCompare.h"

#include <limits>

namespace olvo::online
{
namespace
{
juce::int64 leadingInteger (const juce::String& part)
{
    auto p = part.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (juce::int64) (*p - '0');
        // Saturates instead of overflowing, because value*10+digit stays within limit exactly when
        // value <= (limit-digit)/10. For example, "99999999999999999999" ends at limit, and it
        // then stays there for any later digits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }

    return negative ? -value : value;
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = juce::StringArray::fromTokens (a.trim(), ".", {});
    const auto partsB = juce::StringArray::fromTokens (b.trim(), ".", {});
    const auto count = juce::jmax (partsA.size(), partsB.size());

    for (int i = 0; i < count; ++i)
    {
        const auto x = leadingInteger (partsA[i]); // a missing part reads as "" and counts as 0
        const auto y = leadingInteger (partsB[i]);

        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}
} // namespace olvo::online
