// The simulation's transcendental functions, written here once so that every build (g++, clang,
// WebAssembly) computes the same bits: only +, -, *, / and floor, which IEEE arithmetic rounds
// the same everywhere. A system maths library may differ in the last bit from another's, and a
// run replayed on another build would then drift. sqrt is exact everywhere and stays std::sqrt.
#pragma once

namespace engine::exact {

// Radians; NaN for an infinite or NaN argument. Accurate to about an ulp of a double over the
// angles the game uses (well beyond a million radians it keeps only being the same everywhere).
double Sin(double x);
double Cos(double x);
double Tan(double x);
// 2 to the power x, for any finite x (0 below about -1075, infinity above 1024).
double Exp2(double x);

inline float Sin(float x) { return static_cast<float>(Sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(Cos(static_cast<double>(x))); }
inline float Exp2(float x) { return static_cast<float>(Exp2(static_cast<double>(x))); }

}  // namespace engine::exact
