// Reference energy, Fock matrices and density completion of the determinant CI.
//   E0 = sum_{i<Na} (h_ii + Fa_ii)/2 + sum_{i<Nb} (h_ii + Fb_ii)/2,
//   Fa_ij = h_ij + sum_{m<Na} [(ij|mm) - (im|jm)] + sum_{m<Nb} (ij|mm), Fb alike.
// Densities are summed over the index orderings of a packed slot while they
// are formed, relative to the reference; the completion adds the cross terms
// (one-particle parts times the reference occupations), the reference's own
// terms, and divides each slot by its number of orderings. Tested against
// the closed forms of one and two orbitals and against state energies.
#include "correlation/determinant_ci/reference_terms.hpp"

#include "correlation/determinant_ci/packed_index.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using ci::pair;
using ci::vi;

CiPassBlock ci_pass_block(const char* one, const char* two, int64_t MT, int chunks, double* E0, int Na, int Nb, int n) {
  const int64_t np = ci::packed_size(n), nV = ci::pair_packed_size(n);
  CiPassBlock b;
  if (master) {
    b.block = arena_alloc<double>(chunks * MT + 3 * np + nV);
    for (int c = 0; c < chunks; ++c) b.chunk[c] = b.block + c * MT;
    b.h = b.block + chunks * MT;
    b.Fa = b.h + np;
    b.Fb = b.Fa + np;
    b.V = b.Fb + np;
    disk_read(one, 0, b.h, 8 * np);
    disk_read(two, 0, b.V, 8 * nV);
  }
  ciF0(b.Fa, b.Fb, E0, b.h, b.V, Na, Nb, n);
  return b;
}

void ciF0(double* Fa, double* Fb, double* E0, const double* h, const double* V, int Na, int Nb, int n) {
  if (!master) return;
  double e = 0;
  for (int i = 0; i < Na; ++i) e += 0.5 * h[pair(i, i)];
  for (int i = 0; i < Nb; ++i) e += 0.5 * h[pair(i, i)];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double fa = h[pair(i, j)], fb = fa;
      for (int m = 0; m < Na; ++m) {
        const double c = V[vi(i, j, m, m)];
        fa += c - V[vi(i, m, j, m)];
        fb += c;
      }
      for (int m = 0; m < Nb; ++m) {
        const double c = V[vi(i, j, m, m)];
        fa += c;
        fb += c - V[vi(i, m, j, m)];
      }
      Fa[pair(i, j)] = fa;
      Fb[pair(i, j)] = fb;
    }
  for (int i = 0; i < Na; ++i) e += 0.5 * Fa[pair(i, i)];
  for (int i = 0; i < Nb; ++i) e += 0.5 * Fb[pair(i, i)];
  *E0 = e;
}

namespace {

// ciD0's steps 1 and 2 times sign; the reference's own terms weighted by w.
void reference_terms(double* Da, double* Db, double* D2, int Na, int Nb, int n, double sign, double w) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double a = sign * Da[pair(i, j)], b = sign * Db[pair(i, j)];
      for (int m = 0; m < Na; ++m) {
        D2[vi(i, j, m, m)] += a + b;
        D2[vi(i, m, j, m)] -= a;
      }
      for (int m = 0; m < Nb; ++m) {
        D2[vi(i, j, m, m)] += a + b;
        D2[vi(i, m, j, m)] -= b;
      }
    }
  if (w == 0) return;
  const double s = sign * w;
  // The reference's one-particle terms are added after the cross terms, which
  // must not see them; removal runs the other way round.
  for (int m = 0; m < Na; ++m) Da[pair(m, m)] += s;
  for (int m = 0; m < Nb; ++m) Db[pair(m, m)] += s;
  for (int i = 0; i < Na; ++i)
    for (int j = 0; j <= i; ++j) {
      D2[vi(i, i, j, j)] += s;
      D2[vi(i, j, i, j)] -= s;
    }
  for (int i = 0; i < Nb; ++i)
    for (int j = 0; j <= i; ++j) {
      D2[vi(i, i, j, j)] += s;
      D2[vi(i, j, i, j)] -= s;
    }
  if (Na > 0 && Nb > 0)
    for (int m = 0; m < Nb; ++m)
      for (int k = 0; k < Na; ++k) D2[vi(m, m, k, k)] += s;
}

void averages(double* Da, double* Db, double* D2, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      Da[pair(i, j)] *= 0.5;
      Db[pair(i, j)] *= 0.5;
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          const int64_t P = pair(i, j), R = pair(k, l);
          if (R > P) continue;
          double f = 1;
          if (i != j) f *= 0.5;
          if (k != l) f *= 0.5;
          if (P != R) f *= 0.5;
          D2[ci::pairs(P, R)] *= f;
        }
}

}  // namespace

void ciD0w(double* Da, double* Db, double* D2, int Na, int Nb, int n, double w) {
  if (!master) return;
  reference_terms(Da, Db, D2, Na, Nb, n, 1.0, w);
  averages(Da, Db, D2, n);
}

void ciD0(double* Da, double* Db, double* D2, int Na, int Nb, int n, int full) {
  ciD0w(Da, Db, D2, Na, Nb, n, full ? 1.0 : 0.0);
}

namespace ci {

void remove_reference_terms(double* Da, double* Db, double* D2, int Na, int Nb, int n, double w) {
  // Inverse of ciD0's steps 1 then 2: undo the reference's own terms first, then the cross terms.
  if (w != 0) {
    for (int m = 0; m < Na; ++m) Da[pair(m, m)] -= w;
    for (int m = 0; m < Nb; ++m) Db[pair(m, m)] -= w;
    for (int i = 0; i < Na; ++i)
      for (int j = 0; j <= i; ++j) {
        D2[vi(i, i, j, j)] -= w;
        D2[vi(i, j, i, j)] += w;
      }
    for (int i = 0; i < Nb; ++i)
      for (int j = 0; j <= i; ++j) {
        D2[vi(i, i, j, j)] -= w;
        D2[vi(i, j, i, j)] += w;
      }
    if (Na > 0 && Nb > 0)
      for (int m = 0; m < Nb; ++m)
        for (int k = 0; k < Na; ++k) D2[vi(m, m, k, k)] -= w;
  }
  reference_terms(Da, Db, D2, Na, Nb, n, -1.0, 0.0);
}

}  // namespace ci

}  // namespace qv
