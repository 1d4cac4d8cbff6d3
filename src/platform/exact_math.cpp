// Sine, cosine, tangent and powers of two from plain arithmetic: a reduction to a quarter turn
// (or to a power of two) and a Taylor polynomial short enough to be exact to a double's last bits.
#include "platform/exact_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::exact {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// A quarter turn in three parts of 33 bits each, so that k times the first part is exact for
// every k the reduction meets.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
// Beyond this a turn count no longer fits the exact first part; such angles are first brought
// back into one turn with fmod, which is exact.
constexpr double kLargeAngle = 0x1p40;

constexpr double Factorial(int n) { return n <= 1 ? 1.0 : n * Factorial(n - 1); }

// The series' coefficients, highest power first: (-1)^k / (2k+1)! for the sine from r^17 down
// to r^3, (-1)^k / (2k)! for the cosine from r^18 down to r^2, 1/k! for e^t from t^15 down.
constexpr double kSin[] = {
    1.0 / Factorial(17), -1.0 / Factorial(15), 1.0 / Factorial(13), -1.0 / Factorial(11),
    1.0 / Factorial(9),  -1.0 / Factorial(7),  1.0 / Factorial(5),  -1.0 / Factorial(3),
};
constexpr double kCos[] = {
    -1.0 / Factorial(18), 1.0 / Factorial(16),  -1.0 / Factorial(14),
    1.0 / Factorial(12),  -1.0 / Factorial(10), 1.0 / Factorial(8),
    -1.0 / Factorial(6),  1.0 / Factorial(4),   -1.0 / Factorial(2),
};
constexpr double kExp[] = {
    1.0 / Factorial(15),
    1.0 / Factorial(14),
    1.0 / Factorial(13),
    1.0 / Factorial(12),
    1.0 / Factorial(11),
    1.0 / Factorial(10),
    1.0 / Factorial(9),
    1.0 / Factorial(8),
    1.0 / Factorial(7),
    1.0 / Factorial(6),
    1.0 / Factorial(5),
    1.0 / Factorial(4),
    1.0 / Factorial(3),
    1.0 / Factorial(2),
    1.0,
    1.0,
};

template <size_t N>
double Horner(const double (&c)[N], double z) {
    double p = c[0];
    for (size_t i = 1; i < N; ++i) p = c[i] + z * p;
    return p;
}

// sin r for |r| <= pi/4; the next term, r^19/19!, is below 1e-19.
double SinKernel(double r) {
    const double z = r * r;
    return r + r * z * Horner(kSin, z);
}

// cos r for |r| <= pi/4, to r^18/18!.
double CosKernel(double r) { return 1.0 + r * r * Horner(kCos, r * r); }

struct Reduced {
    double r;      // within a quarter turn of zero
    int quadrant;  // 0 to 3: which quarter turn was taken off
};

Reduced Reduce(double x) {
    if (std::fabs(x) >= kLargeAngle) x = std::fmod(x, kTwoPi);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const auto turns = static_cast<int64_t>(k);
    return {r, static_cast<int>(turns & 3)};
}

}  // namespace

double Sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = Reduce(x);
    switch (a.quadrant) {
        case 0:
            return SinKernel(a.r);
        case 1:
            return CosKernel(a.r);
        case 2:
            return -SinKernel(a.r);
        default:
            return -CosKernel(a.r);
    }
}

double Cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = Reduce(x);
    switch (a.quadrant) {
        case 0:
            return CosKernel(a.r);
        case 1:
            return -SinKernel(a.r);
        case 2:
            return -CosKernel(a.r);
        default:
            return SinKernel(a.r);
    }
}

double Tan(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = Reduce(x);
    const double s = SinKernel(a.r);
    const double c = CosKernel(a.r);
    return a.quadrant % 2 == 0 ? s / c : -c / s;
}

double Exp2(double x) {
    if (std::isnan(x)) return x;
    if (x > 1024.0) return std::numeric_limits<double>::infinity();
    if (x < -1080.0) return 0.0;
    // 2^x = 2^n * e^(f ln 2) with |f| <= 1/2; the series of e^t to t^15 is exact to a double
    // for |t| <= 0.35, and multiplying by 2^n is exact.
    const double n = std::floor(x + 0.5);
    const double t = (x - n) * kLn2;
    return std::ldexp(Horner(kExp, t), static_cast<int>(n));
}

}  // namespace engine::exact
