// Orbital-energy denominators. eo: no occupied energies, ev: nv virtual
// energies (hartree, ascending). Occupied-virtual matrices are full nv x no,
// (a, i) at a + nv i; occupied-occupied ones packed, (i, j), j <= i, at
// i(i+1)/2 + j.
#pragma once

namespace qv {

// w null: D(a, i) = ev(a) - eo(i); else D(a, i) += (ev(a) - eo(i)) w(a, i).
void addvo(double* D, const double* w, const double* eo, const double* ev, int no, int nv);
// D(a, i) += (ev(a) - eo(i) + x) w(a, i).
void addwvo(double* D, const double* w, const double* eo, const double* ev, int no, int nv, double x);
// D(a, i) = T(a, i) / (ev(a) - eo(i) + x), x a level shift; D may be T.
void divvo(double* D, const double* T, const double* eo, const double* ev, int no, int nv, double x);
// Packed order n: w null: D(i, j) = e(i) - e(j); else D(i, j) += (e(i) - e(j)) w(i, j).
void addoo(double* D, const double* w, const double* e, int n);
// K(i, j) = (F(i, j) - F(j, i)) / (2 (e(j) - e(i))) for j < i from the full F,
// 0 where abs(e(j) - e(i)) <= x (degenerate) and on the diagonal.
void divoo(double* K, const double* F, const double* e, int n, double x);
// min(x, ev(0) - eo(no - 1)); x when no < 1 or nv <= 0.
double devomin(const double* eo, const double* ev, int no, int nv, double x);

}  // namespace qv
