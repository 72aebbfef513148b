/*
 * Lower-cases one code point at a time from a compact table of ranges. The lookup finds by binary
 * search the single row that could hold the value, checks that the row really covers it and adds
 * the row's delta. This works only while the rows are sorted and disjoint, which is verified at
 * compile time together with the number of code points mapped.
 */
#include "vantor_core/text/CharCaseMapper.h"

#include <algorithm>
#include <iterator>

namespace Vantor
{
namespace
{

/** first..last with the given stride (1 every code point, 2 every other one), each mapped to
    itself + delta. Rows are sorted and their spans do not overlap. */
struct CaseRange
{
    int first;
    // Inclusive, and itself mapped: in the rows with stride 2 it lies an even distance from first.
    int last;
    // Stride 2 suits alphabets where capital and small letters alternate: 0x0100 maps to 0x0101,
    // and 0x0101 is skipped.
    int stride;
    // Negative where the small letter comes first, as with 0x1F08, which maps to 0x1F00.
    int delta;
};

// A row for one code point, written with its target instead of the distance: 0x0178 to 0x00FF
// becomes a delta of -0x79.
constexpr CaseRange single (int from, int to)
{
    return { from, from, 1, to - from };
}

// One row per line of the table, in code-point order.
// clang-format off
constexpr CaseRange caseRanges[] = {
    { 0x0041, 0x005A, 1, 0x20 },
    { 0x00C0, 0x00D6, 1, 0x20 },
    { 0x00D8, 0x00DE, 1, 0x20 },
    { 0x0100, 0x012E, 2, 1 },
    single (0x0130, 0x0069),
    { 0x0132, 0x0136, 2, 1 },
    { 0x0139, 0x0147, 2, 1 },
    { 0x014A, 0x0176, 2, 1 },
    single (0x0178, 0x00FF),
    { 0x0179, 0x017D, 2, 1 },
    single (0x0181, 0x0253),
    single (0x0182, 0x0183),
    single (0x0184, 0x0185),
    single (0x0186, 0x0254),
    single (0x0187, 0x0188),
    single (0x018A, 0x0257),
    single (0x018B, 0x018C),
    single (0x018E, 0x0258),
    single (0x018F, 0x0259),
    single (0x0190, 0x025B),
    single (0x0191, 0x0192),
    single (0x0193, 0x0260),
    single (0x0194, 0x0263),
    single (0x0196, 0x0269),
    single (0x0197, 0x0268),
    single (0x0198, 0x0199),
    single (0x019C, 0x026F),
    single (0x019D, 0x0272),
    single (0x019F, 0x0275),
    single (0x01A0, 0x01A1),
    single (0x01A2, 0x01A3),
    single (0x01A4, 0x01A5),
    single (0x01A7, 0x01A8),
    single (0x01A9, 0x0283),
    single (0x01AC, 0x01AD),
    single (0x01AE, 0x0288),
    single (0x01AF, 0x01B0),
    single (0x01B1, 0x028A),
    single (0x01B2, 0x028B),
    single (0x01B3, 0x01B4),
    single (0x01B5, 0x01B6),
    single (0x01B7, 0x0292),
    single (0x01B8, 0x01B9),
    single (0x01BC, 0x01BD),
    { 0x01C4, 0x01C4, 1, 2 },
    { 0x01C5, 0x01C5, 1, 1 },
    { 0x01C7, 0x01C7, 1, 2 },
    { 0x01C8, 0x01C8, 1, 1 },
    { 0x01CA, 0x01CA, 1, 2 },
    { 0x01CB, 0x01DB, 2, 1 },
    { 0x01DE, 0x01EE, 2, 1 },
    { 0x01F1, 0x01F1, 1, 2 },
    { 0x01F4, 0x01F4, 1, 1 },
    { 0x01FA, 0x0216, 2, 1 },
    single (0x0386, 0x03AC),
    { 0x0388, 0x038A, 1, 0x25 },
    single (0x038C, 0x03CC),
    { 0x038E, 0x038F, 1, 0x3F },
    { 0x0391, 0x03A1, 1, 0x20 },
    { 0x03A3, 0x03AB, 1, 0x20 },
    { 0x03E2, 0x03EE, 2, 1 },
    { 0x0401, 0x040C, 1, 0x50 },
    { 0x040E, 0x040F, 1, 0x50 },
    { 0x0410, 0x042F, 1, 0x20 },
    { 0x0460, 0x0480, 2, 1 },
    { 0x0490, 0x04BE, 2, 1 },
    { 0x04C1, 0x04C3, 2, 1 },
    { 0x04C7, 0x04C7, 1, 1 },
    { 0x04CB, 0x04CB, 1, 1 },
    { 0x04D0, 0x04EA, 2, 1 },
    { 0x04EE, 0x04F4, 2, 1 },
    { 0x04F8, 0x04F8, 1, 1 },
    { 0x0531, 0x0556, 1, 0x30 },
    { 0x10A0, 0x10C5, 1, 0x30 },
    { 0x1E00, 0x1E94, 2, 1 },
    { 0x1EA0, 0x1EF8, 2, 1 },
    { 0x1F08, 0x1F0F, 1, -8 },
    { 0x1F18, 0x1F1D, 1, -8 },
    { 0x1F28, 0x1F2F, 1, -8 },
    { 0x1F38, 0x1F3F, 1, -8 },
    { 0x1F48, 0x1F4D, 1, -8 },
    { 0x1F59, 0x1F5F, 2, -8 },
    { 0x1F68, 0x1F6F, 1, -8 },
    { 0x1F88, 0x1F8F, 1, -8 },
    { 0x1F98, 0x1F9F, 1, -8 },
    { 0x1FA8, 0x1FAF, 1, -8 },
    { 0x1FB8, 0x1FB9, 1, -8 },
    { 0x1FD8, 0x1FD9, 1, -8 },
    { 0x1FE8, 0x1FE9, 1, -8 },
    { 0x24B6, 0x24CF, 1, 0x1A },
    { 0xFF21, 0xFF3A, 1, 0x20 },
};
// clang-format on

constexpr bool rangesAreSorted()
{
    for (size_t i = 0; i < std::size (caseRanges); ++i)
    {
        if (caseRanges[i].first > caseRanges[i].last)
            return false;
        // Equality is refused as well, because last is inclusive and a shared code point would
        // belong to two rows.
        if (i > 0 && caseRanges[i - 1].last >= caseRanges[i].first)
            return false;
    }
    return true;
}

static_assert (rangesAreSorted(), "the lower-case ranges must be sorted and disjoint");

constexpr int countMapped()
{
    int count = 0;
    // The + 1 counts first itself: 0x0100 to 0x012E with stride 2 is 46 / 2 + 1 = 24 code points.
    for (const auto& range : caseRanges)
        count += (range.last - range.first) / range.stride + 1;
    return count;
}

// Catches a row lost or mistyped while editing; a deliberate change to the table has to change
// this number too.
static_assert (countMapped() == 669, "the lower-case table maps 669 code points");

} // namespace

wchar_t CharCaseMapper::toLowerCase (wchar_t codePoint) noexcept
{
    const int c = static_cast<int> (codePoint);

    // The last range whose first code point is at or below c.
    const auto* after = std::upper_bound (std::begin (caseRanges), std::end (caseRanges), c,
                                          [] (int value, const CaseRange& range) { return value < range.first; });
    // No row starts at or below c, so there is no row before this one to look at. This holds for
    // values under 0x0041.
    if (after == std::begin (caseRanges))
        return codePoint;

    const CaseRange& range = *(after - 1);
    // The search looks only at where rows start, so c may lie in a gap behind the row or between
    // its strides. 0x00D7 finds the row ending at 0x00D6 and stays as it is; 0x0101 fails the
    // stride test.
    if (c > range.last || (c - range.first) % range.stride != 0)
        return codePoint;

    return static_cast<wchar_t> (c + range.delta);
}

} // namespace Vantor
