// The fixed literals of the library, by bit pattern. Each is part of the
// numerical contract: a neighbouring double would change last bits everywhere.
#ifndef SPHTRANS_CONSTANTS_HPP
#define SPHTRANS_CONSTANTS_HPP

namespace sphtrans_detail {

// 3.14159265358979, the pi of every sample angle (7 ulp below the double nearest pi).
inline constexpr double kPi15 = 0x1.921fb54442d11p+1;
// 3.141592653589793, the double nearest pi, used by the quadrature weights only.
inline constexpr double kPi = 0x1.921fb54442d18p+1;
// 0.707106781186547, P(0, 0) and the extra factor on every zeroth cosine output.
inline constexpr double kP00 = 0x1.6a09e667f3bc8p-1;
// 2.5066282746310002 = sqrt(2 * kPi) rounded, 1 ulp below the double nearest sqrt(2 pi).
inline constexpr double kSqrt2Pi = 0x1.40d931ff62705p+1;
// 0.3989422804014327, the double nearest 1/sqrt(2 pi): the inverse transforms' scale.
inline constexpr double kInvSqrt2Pi = 0.3989422804014327;
// 12.566370614359172, the double nearest 4 pi.
inline constexpr double k4Pi = 12.566370614359172;

static_assert(kPi15 == 3.14159265358979);
static_assert(kPi == 3.141592653589793);
static_assert(kP00 == 0.707106781186547);
static_assert(kSqrt2Pi == 2.5066282746310002);
static_assert(k4Pi == 4.0 * kPi);

}  // namespace sphtrans_detail

#endif  // SPHTRANS_CONSTANTS_HPP
