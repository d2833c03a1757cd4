// Natural cubic splines, random vectors and maxima, clamps and block norms.
#pragma once
#include <cstdint>

namespace qv {

// Natural cubic spline through (x[i], y[i]), i = 0 .. n (n intervals, n >= 1,
// x increasing); m receives one sixth of the second derivatives, m[0] = m[n] = 0.
void cspline(const double* x, const double* y, double* m, int n);
double fspline(const double* x, const double* y, const double* m, int n, double t);  // value; linear outside
double gspline(const double* x, const double* y, const double* m, int n, double t);  // slope, t clamped

// Random vectors from frand48.
void vrand(double* v, int n);   // uniform in [-1, 1)
void rnrand(double* v, int n);  // uniform in the unit ball (not normalised)

// Maxima, clamps and block norms; n <= 0 does nothing or gives 0.
double absmax(const double* v, int n);                       // max |v|
double absmax1n(const double* A, int n);                     // max |A(i, j)|, i != j, full n x n
double cabsmax(const double* z, int n);                      // max modulus of n complex numbers
void vmaxabs(double* v, int n, double x);                    // |v| < x becomes +x
void vminabs(double* v, int n, double x);                    // |v| > x becomes x with the sign of v
void vmax(double* v, int n, double x);                       // v < x becomes x
void zerabs(double* v, int n, double x);                     // |v| < x becomes 0
void vminabsrand(double* v, int n, double a, double b);      // |v| > b becomes a + (b - a) r, sign of v
double rnmax(const double* v, int64_t n, int64_t m);         // largest norm of the complete segments of m
double amaxm(const double* v, const int32_t* off, int nb);   // max over blocks of the rms value
double amaxmm(const double* A, const int32_t* off, int nb);  // packed symmetric: max block-pair norm

}  // namespace qv
