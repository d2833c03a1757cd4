// Elementary operations on arrays of doubles and of complex numbers (pairs
// of doubles, real part first). No checks: counts <= 0 touch nothing and
// sums are 0. Outputs may alias inputs element for element.
#pragma once
#include <complex>
#include <cstdint>

namespace qv {

// Real vectors; 64-bit counts.
void clear(double* a, int64_t n, double x);                         // a = x
void copy(double* a, const double* b, int64_t n);                   // a = b, first to last
void add(double* a, const double* b, int64_t n, double x);          // a += x b
void adds(double* const* a, const double* b, const double* x, int m, int64_t n);  // a[q] += x[q] b, q < m
void scale(double* a, int64_t n, double x);                         // a *= x; x == 0 clears
double dot(const double* a, const double* b, int64_t n);            // sum a b
double dotseq(const double* a, const double* b, int64_t n);         // sum a b, first to last in one sum
void dotseqs(double* s, const double* a, const double* const* b, int m, int64_t n);  // s[k] = dotseq(a, b[k], n)
double sumn(const double* a, int64_t n);                            // sum a
double dist2(const double* a, const double* b, int64_t n);          // sum (a - b)^2
void muln(double* c, const double* a, const double* b, int64_t n);  // c = a b
void addmuln(double* c, const double* a, const double* b, int64_t n);          // c += a b
void divn(double* c, const double* a, const double* d, int64_t n, double x);   // c = a / (d + x); a null: 1 / (d + x)

// Real vectors; 32-bit counts.
void add1(double* a, const double* b, int n);                  // a += b
void add1v(double* a, int n, double x);                        // a += x
void addsub1(double* a, double* b, int n);                     // (a, b) = (a + b, a - b)
void addn(double* a, const double* b, int sa, int sb, int n, double x);  // a[k sa] += x b[k sb]
void copyn(double* a, const double* b, int sa, int sb, int n);           // a[k sa] = b[k sb]
double sumnn(const double* a, int s, int n);                   // sum a[k s]
double sum4n(const double* a, int n);                          // sum a^4
double dot3(const double* a, const double* b, const double* c, int n);  // sum a b c
void swap(double* a, double* b, int n);
void iswap(int32_t* a, int32_t* b, int n);

// Gathers and scatters through an index list p (0-based).
void aicopy(double* a, const double* b, const int32_t* p, int n);  // a[k] = b[p[k]]
void a1imov(double* a, const double* b, const int32_t* p, int n);  // a[k] = b[p[k]]
void ai1mov(double* a, const double* b, const int32_t* p, int n);  // a[p[k]] = b[k]
void addi(double* a, const double* b, const int32_t* p, int n, double x);  // a[p[k]] += x b[k]
void animov(double* a, const double* b, const int32_t* p, int m, int n);   // row gather, rows of m
void ainmov(double* a, const double* b, const int32_t* p, int m, int n);   // row scatter, rows of m

// Complex vectors of n elements (2n doubles); (xr, xi) a complex factor.
void cclear(double* a, int n, double xr, double xi);
void ccopy(double* a, const double* b, int n);
void cadd(double* a, const double* b, int n, double xr, double xi);  // a += x b
void cadd1(double* a, const double* b, int n, double x);             // a += x b, real x
void cscale(double* a, int n, double xr, double xi);  // a *= x; 0 clears, 1 touches nothing
void cconj(double* a, int n);                          // flips the sign bit of every imaginary part
std::complex<double> ccdot(const double* a, const double* b, int n);  // sum conj(a) b
double rcdot(const double* a, const double* b, int n);               // Re sum conj(a) b
void crcopy(double* a, const double* r, int n);   // real to complex, last to first (in place allowed)
void rccopy(double* r, const double* a, int n);   // complex to real parts, first to last
void crmuln(double* c, const double* a, const double* r, int n);  // c = a r, r real

}  // namespace qv
