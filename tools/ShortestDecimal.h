#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>

// The text Qt gives a double with QString::number(v, 'g', QLocale::FloatingPointShortest), written without
// it for the values a decimal column holds: v = c / 10^s with an integer c below 10^15 and s at most 8. Such
// a c has at most 15 significant digits, which a double keeps apart from every other such number, so its
// digits are the shortest that read back as v. Returns false, writing nothing, for any other value.
// Room needed at o: 24 bytes.
inline bool putShortestDecimal(char *&o, double v)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (v == 0) {
        *o++ = '0'; // negative zero too
        return true;
    }
    const double a = std::fabs(v);
    if (!(a < 1e15)) // NaN as well
        return false;
    std::uint64_t c = 0;
    int scale = 0;
    for (;; ++scale) {
        if (scale == int(std::size(kPow10)))
            return false;
        const double scaled = std::nearbyint(a * kPow10[scale]);
        if (scaled >= 1e15)
            return false;
        // c / 10^s, both exact, divided once: the correctly rounded reading of the text "c e-s".
        if (scaled / kPow10[scale] == a) {
            c = std::uint64_t(scaled);
            break;
        }
    }
    char digits[16];
    int n = 0;
    for (std::uint64_t x = c; x; x /= 10)
        digits[n++] = char('0' + x % 10); // least significant first
    int zeros = 0;
    while (digits[zeros] == '0')
        ++zeros;
    const int point = n - scale; // digits before the decimal point (0 or less: leading zeros after it)
    const int significant = n - zeros;
    const char *high = digits + n - 1; // most significant first, reading down
    // Qt takes the shorter of the plain and the exponent forms, the plain one when they are as long.
    const int exponent = point - 1; // -8 to 14: two digits
    const int scientific = significant + (significant > 1 ? 1 : 0) + 4;
    const int plain = point >= significant ? point : point > 0 ? significant + 1 : 2 - point + significant;
    if (v < 0)
        *o++ = '-';
    if (plain <= scientific) {
        if (point <= 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = point; i < 0; ++i)
                *o++ = '0';
        }
        for (int i = 0; i < significant; ++i) {
            if (i == point && point > 0)
                *o++ = '.';
            *o++ = *(high - i);
        }
        for (int i = significant; i < point; ++i)
            *o++ = '0';
        return true;
    }
    *o++ = *high;
    if (significant > 1) {
        *o++ = '.';
        for (int i = 1; i < significant; ++i)
            *o++ = *(high - i);
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int e = std::abs(exponent);
    *o++ = char('0' + e / 10);
    *o++ = char('0' + e % 10);
    return true;
}
