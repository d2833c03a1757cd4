// The dipole-coupling analysis of a closed-shell SCF (print key E2DIPOLE):
// transition dipoles between occupied and virtual orbitals, their
// polarisability-like sum, the second-order coupling of two copies of the
// molecule as a 9 x 9 matrix with its eigenvectors, the isotropic coupling
// energy, and the orbital energies and transition dipoles as tagged lines.
// Tests: tests/scf/hartree_fock/dipole_coupling_test.cpp and the deck
// hf_e2dipole.
#include "scf/hartree_fock/dipole_coupling.hpp"

#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

// E2dipole drives the rest: it turns the packed dipole matrices into occupied-virtual transition
// dipoles by two collective multiplies per component, then leaves the arithmetic and printing to
// the master. The three sums share one layout, with the component slowest and the virtual index
// fastest, and the orbital energies enter through their denominators alone. The kernels allow two
// different orbital sets, but the driver passes the same set twice. Occupied levels must lie below
// virtual ones: the denominators are then negative, and so are the diagonal sums and the energy.
constexpr double kTwoThirds = 0.6666666666666666;

inline const double* component(const double* mu, int c, int no, int nv) { return mu + int64_t{c} * no * nv; }

}  // namespace

// Only pairs with q <= p are summed, because swapping the two components changes nothing. The
// counter pq runs with the loops, so zy (p = 2, q = 1) lands in A[4].
void A2xx(double* A, const double* mu, const double* eo, const double* ev, int no, int nv) {
  clear(A, 6, 0.0);
  for (int p = 0, pq = 0; p < 3; ++p)
    for (int q = 0; q <= p; ++q, ++pq)
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          const int64_t ia = int64_t{i} * nv + a;
          A[pq] += component(mu, p, no, nv)[ia] * component(mu, q, no, nv)[ia] / (eo[i] - ev[a]);
        }
}

// Read as a 9 x 9 matrix, T has row 3 s + r for the second set and column 3 p + q for the first.
// For example s = 1, r = 0, p = 2, q = 1 gives 27 + 6 + 1 = 34, which is row 3, column 7.
void E2xxxx(double* T, const double* mu1, const double* mu2, const double* eo1, const double* ev1, const double* eo2,
            const double* ev2, int no1, int nv1, int no2, int nv2) {
  clear(T, 81, 0.0);
  for (int i = 0; i < no1; ++i)
    for (int a = 0; a < nv1; ++a) {
      const int64_t ia = int64_t{i} * nv1 + a;
      double x[3];
      for (int p = 0; p < 3; ++p) x[p] = component(mu1, p, no1, nv1)[ia];
      for (int j = 0; j < no2; ++j)
        for (int b = 0; b < nv2; ++b) {
          const int64_t jb = int64_t{j} * nv2 + b;
          const double d = 1.0 / (eo1[i] + eo2[j] - ev1[a] - ev2[b]);
          double y[3];
          for (int r = 0; r < 3; ++r) y[r] = component(mu2, r, no2, nv2)[jb];
          for (int s = 0; s < 3; ++s)
            for (int r = 0; r < 3; ++r)
              for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) T[27 * s + 9 * r + 3 * p + q] += x[p] * x[q] * y[r] * y[s] * d;
        }
    }
}

// Equals the part of T with p = q and r = s, summed without building T. With one pair per set,
// squared dipoles of 3, occupied energies of -0.5 and virtual ones of 0.1, the sum is 9 / -1.2 =
// -7.5 and the result -5.
double E2r6(const double* mu1, const double* mu2, const double* eo1, const double* ev1, const double* eo2,
            const double* ev2, int no1, int nv1, int no2, int nv2) {
  double e = 0.0;
  for (int i = 0; i < no1; ++i)
    for (int a = 0; a < nv1; ++a) {
      const int64_t ia = int64_t{i} * nv1 + a;
      double x = 0.0;
      for (int p = 0; p < 3; ++p) x += component(mu1, p, no1, nv1)[ia] * component(mu1, p, no1, nv1)[ia];
      for (int j = 0; j < no2; ++j)
        for (int b = 0; b < nv2; ++b) {
          const int64_t jb = int64_t{j} * nv2 + b;
          double y = 0.0;
          for (int r = 0; r < 3; ++r) y += component(mu2, r, no2, nv2)[jb] * component(mu2, r, no2, nv2)[jb];
          e += x * y / (eo1[i] + eo2[j] - ev1[a] - ev2[b]);
        }
    }
  return kTwoThirds * e;
}

// The counts come first, so a reader knows how many lines follow: no of eo, nv of ev and no nv of
// r, the virtual index running fastest. Without virtual orbitals the output ends after the eo
// lines.
void print_revo(const char* tag, const double* mu, const double* eo, const double* ev, int no, int nv) {
  std::printf("%sNo=%d Nv=%d\n", tag, no, nv);
  for (int i = 0; i < no; ++i) std::printf("%seo=%12.9lf\n", tag, eo[i]);
  if (nv > 0) {
    for (int a = 0; a < nv; ++a) std::printf("%sev=%12.9lf\n", tag, ev[a]);
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) {
        const int64_t ia = int64_t{i} * nv + a;
        std::printf("%sr=%11.8lf,%11.8lf,%11.8lf\n", tag, component(mu, 0, no, nv)[ia], component(mu, 1, no, nv)[ia],
                    component(mu, 2, no, nv)[ia]);
      }
  }
  std::fflush(stdout);
}

void E2dipole(const char* Sxyz, const char* C, const char* e, int n, int ncore, int no) {
  const int nv = n - ncore - no;
  // Zero occupied or zero virtual orbitals pass this test; the multiplies are then skipped and the
  // sums stay zero.
  if (no < 0 || nv < 0) stopf("\n E2dipole: %d core and %d occupied orbitals of %d\n", ncore, no, n);
  const int m = no + nv;
  const int64_t np = packed_size(n);
  double* S = hf::master_block(np + int64_t{n} * m + int64_t{n} * no + 3 * int64_t{no} * nv + m);
  double* Cm = S != nullptr ? S + np : nullptr;  // occupied orbitals, then virtual ones
  double* W = Cm != nullptr ? Cm + int64_t{n} * m : nullptr;
  double* mu = W != nullptr ? W + int64_t{n} * no : nullptr;
  double* en = mu != nullptr ? mu + 3 * int64_t{no} * nv : nullptr;
  if (master) {
    // Energies and orbitals both start behind the core, an orbital being n consecutive values.
    // With n = 7, ncore = 1 and no = 4, nv is 2 and 42 coefficients are read from offset 7.
    hf::get(e, ncore, en, m);
    hf::get(C, int64_t{ncore} * n, Cm, int64_t{n} * m);
  }
  for (int c = 0; c < 3; ++c) {
    if (master) hf::get(Sxyz, c * np, S, np);
    if (no > 0 && nv > 0) {
      // First W = S C over the occupied orbitals, then the virtual orbitals transposed times W.
      // The result has nv rows and no columns, which puts element (i, a) at i nv + a as the
      // kernels expect.
      multiply(S, Cm, W, n, n, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(Cm != nullptr ? Cm + int64_t{n} * no : nullptr, W, mu != nullptr ? mu + int64_t{c} * no * nv : nullptr,
               nv, n, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  if (!master) return;
  const double* eo = en;
  const double* ev = en + no;
  double A[6];
  A2xx(A, mu, eo, ev, no, nv);
  std::printf("A:\n");
  prmat(A, 3, 0, 0);
  double T[81], P[45], V[81], w[9];
  E2xxxx(T, mu, mu, eo, ev, eo, ev, no, nv, no, nv);
  // The lower triangle is enough: with the same orbitals in both sets, exchanging the two pairs
  // swaps row and column, so T is symmetric.
  for (int r = 0, rc = 0; r < 9; ++r)
    for (int c = 0; c <= r; ++c, ++rc) P[rc] = T[9 * r + c];
  std::printf("A:\n");
  prmat(P, 9, 0, 0);
  jacdiag(P, V, w, 9, 0);
  std::printf("a:\n");
  prmat(w, 1, 9, 0);
  std::printf("B:\n");
  prmat(V, 9, 9, 0);
  const double E = 4.0 * E2r6(mu, mu, eo, ev, eo, ev, no, nv, no, nv);
  std::printf("\ne2r6>$E2r6 E=%15.8e $end\n\n", E);
  print_revo("revo>", mu, eo, ev, no, nv);
  hf::drop(S);
}

}  // namespace qv
