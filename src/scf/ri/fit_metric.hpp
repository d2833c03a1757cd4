// The two-centre metric of the fit basis and its inverse. Packed triangles
// of order n, slot k of a record at byte 8 k n(n+1)/2.
#pragma once

namespace qv {

// Triangle `slot` of record = (f|g) over the functions of the basis record
// (x < 0: the overlap; kind > 1 scales by 1 / (x^3 kind!)); the moments
// (integral, x, y, z: 4 m on the master) and the first function of every
// shell (every process) when named. Collective.
void riVmm(const char* record, const char* moments, const char* offsets, const char* molecule, const char* basis,
           int slot, double x, int kind);
// What method 0 leaves: the inverse, or the L D L^T factor of -V
// (metric_factor.hpp), which the fitted Hartree-Fock, MP2 and Kohn-Sham
// roads read in place of the inverse.
enum class MetricForm { inverse, factor };
// Triangle `slot` of out = the inverse of that of in: method 0 exact (stops
// with one line naming "invert" on a pivot not above 1e-14 of the largest),
// method < 0 eigenvalues below v dropped, 1: 1/(l + v), 2 or more:
// (l + 2v)/(l + v)^2. gradient: method < 0 stops with one line naming "invert" when an eigenvalue
// is dropped (the gradients hold the derivative of the full inverse only). form: what method 0
// stores; the other methods store their inverse either way. Collective; returns the timer's reading.
double riVinv(const char* out, const char* in, int slot, int n, int method, double v, bool gradient = false,
              MetricForm form = MetricForm::inverse);
// Delta(a, b; c) = (1/phi(a) - 1/phi(b)) / (a - b), phi(l) = (1 - exp(-c l)) / l.
double rif1ij(double a, double b, double c);
// P(i, j) *= Delta(l_i, l_j; c) for the packed P of order n.
void riXnn(double* P, const double* l, int n, double c);

}  // namespace qv
