// The rotation-invariant distance between two atoms' fitted densities: the
// smallest f(R) = 1/2 (R x - y)^T M (R x - y) over the rotations R, with R
// acting on each l's 2l+1 components of every radial function through the
// real solid-harmonic rotation matrices. A function vector runs by l, radial
// function, component; counts[l] radial functions of l, l = 0 .. L; M packed
// over the nf = sum (2l+1) counts[l] entries.
//
// Rotations are a tangent step d = (d1, d2, d3) from the unit quaternion of
// the basis U (rot33p); derivative layout: value, d1, d2, d3, then the
// second derivatives (1,1), (2,1), (2,2), (3,1), (3,2), (3,3).
#pragma once
#include <cstdint>

namespace qv {

// One atom of a training molecule and its share of the molecule's fit.
struct AtomFitRecord {
  double* coefficients = nullptr;  // nf fit coefficients
  double* metric = nullptr;        // nf (nf+1)/2 diagonal metric block, packed
  const int32_t* counts = nullptr;  // the element's radial counts per l
  double population = 0.0;          // coefficients . charge vector
  int32_t L = -1;                   // highest l
  int32_t nf = 0;
  int32_t element = 0;
  int32_t molecule = 0;
  int32_t atom = 0;
};

// out[k nf ..] = (matrix k of l)^T x per l and radial function, k < 1, 4,
// 10 for order < 1, 1, > 1; R the 1, 4 or 10 3 x 3 matrices.
void atdf_xrot(double* out, const double* x, const double* R, const int32_t* counts, int L, int order);
// The rotated vector of q(d) from the basis U and its derivatives; invert
// composes the rotation with the inversion.
void atdf_rot(double* out, const double* x, const double* U, const double* d, const int32_t* counts, int invert,
              int L, int order);
// Zeroes the first component of every function of every l.
void atdf_m0(double* x, const int32_t* counts, int L);
// f (and with order >= 1 its 3 gradient, with order 2 its 6 Hessian values)
// at the rotation q(d); y null: the distance of R x from the vectors without
// first components. keep_s = 0 drops the l = 0 entries. Returns f.
double atdf_frot(double* fgh, const double* y, const double* x, const double* M, const double* U, const double* d,
                 const int32_t* counts, int keep_s, int invert, int L, int order);
// The restricted-Newton search on the rotations from one start: 0 when
// converged (f, u written), -1 otherwise.
int atdf_fopt(double* f, const double* y, const double* x, double* u, const double* M, const int32_t* counts,
              double step_floor, double eigen_floor, double trust, int keep_s, int invert, int L, int iterations);
// Smallest distance over starts on a sphere grid times turns about z; -1
// when no start converges or L >= 10.
void atdf_foptn(double* best, const double* y, const double* x, const double* M, const int32_t* counts, int keep_s,
                int invert, int L);
// Fit of one molecule (packed metric a, projection b, charge vector s over
// its p functions) with s.c = N exactly, cut into its atoms' records;
// populations[i] of atom i.
void atdf_c_1p(AtomFitRecord* records, double* populations, const double* a, const double* b, const double* s,
               int Nq, double N);
// Order: element, population (within 2^-16 equal), molecule, atom.
int atdf_cmp(const void* x, const void* y);
// Element groups of sorted records: starts[0..g], returns g (1 below two
// records).
int atdf_na(const AtomFitRecord* sorted, int32_t* starts, int count);
// Packed m x m pair distances of one element's m records onto the master;
// pairs dealt by their running index over the processes. Collective.
void atdf_daa(double* D, const AtomFitRecord* records, int m);

}  // namespace qv
