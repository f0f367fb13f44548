/*
 * Turns bytes into Base64 text and finds a small fraction close to a real number. Base64Encode
 * walks its input in steps of three bytes and hands each step to Base64EncodeGroup, which also
 * pads the last, shorter one. ApproximateRational stands apart and shares nothing with them.
 */
#include "core/Base64.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

bool Base64EncodeGroup(char out[4], const std::uint8_t* b, int n)
{
    if (out == nullptr || b == nullptr || n < 1 || n > 3)
        return false;
    // Missing bytes count as zero bits: the single byte 0x4D gives 0x4D0000, whose six-bit parts
    // 19 and 16 read "TQ", followed by "==".
    const std::uint32_t v = (std::uint32_t(b[0]) << 16) | (n > 1 ? std::uint32_t(b[1]) << 8 : 0) | (n > 2 ? b[2] : 0);
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = n > 2 ? kAlphabet[v & 63] : '=';
    return true;
}

std::string Base64Encode(const void* bytes, std::size_t count)
{
    std::string out;
    if (bytes == nullptr || count == 0)
        return out;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    out.reserve((count + 2) / 3 * 4);
    for (std::size_t i = 0; i < count; i += 3) {
        char group[4];
        Base64EncodeGroup(group, b + i, int(std::min<std::size_t>(3, count - i)));
        out.append(group, 4);
    }
    return out;
}

bool ApproximateRational(double x, int limit, int* numerator, int* denominator)
{
    if (numerator == nullptr || denominator == nullptr || limit < 1 || !std::isfinite(x))
        return false;
    constexpr double kMax = 2147483647.0;
    if (std::fabs(x) > kMax)
        return false;
    std::int64_t p = 1, q = 0, pp = 0, qp = 1;
    std::int64_t a = std::int64_t(x);
    // p/q is the newest convergent and pp/qp the one before it. 1.7777 with a limit of 200 goes
    // through 1/1, 2/1, 7/4 and 16/9; the next part is 158, and 9 * 158 + 4 = 1426 stops the loop.
    while (q * a + qp <= limit) {
        const std::int64_t np = p * a + pp, nq = q * a + qp;
        // A numerator beyond 32 bits ends the search with the last that fit.
        if (np > std::numeric_limits<int>::max() || np < std::numeric_limits<int>::min())
            break;
        pp = p;
        p = np;
        qp = q;
        q = nq;
        // An exact value ends here, as the next step would divide by zero.
        if (x == double(a))
            break;
        x = 1.0 / (x - double(a));
        if (x > kMax)
            break;
        a = std::int64_t(x);
    }
    if (q == 0)
        return false;
    *numerator = int(p);
    *denominator = int(q);
    return true;
}
