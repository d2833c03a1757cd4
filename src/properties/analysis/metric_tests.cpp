// Tests of the fit metric V_kl = (k|l): decompositions and inverses
// (TEST_VINV<mode>) with the largest error of V A - 1 or of the factors, and
// the preconditioned conjugate-gradient solution of V x = V t (TEST_V), t
// the nuclear charges on the charge-carrying functions, whose exact answer
// is t itself. The preconditioner inverts the block of V on those functions,
// one per atom.
// Tests: tests/decks/properties/prop_metric_linear.in, prop_metric_vinv1.in, prop_metric_vinv3.in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "integrals/one_electron/basis_vectors.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "properties/analysis/analysis.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// The two tests share a pattern: read the molecule and fit basis, let every process take part in
// building V, and print the verdicts on the master. test_Vinv keeps V as built and lets the
// factorisations overwrite a copy in A, so products and comparisons can go back to the unchanged
// matrix. Its parallel steps stand outside the master tests, while the loops over results stand
// inside them. test_v_lineq needs the other processes only for V and then iterates on the master
// alone.
constexpr int kPrintBelow = 128;  // matrices print only for fewer functions
constexpr int kSolveBlock = 64;
constexpr double kChargeCarrying = 1e-3;
constexpr double kResidual = 1e-10;

// Runs one timed step and reports the timer.
template <class Fn>
void timed(const char* name, Fn fn) {
  // The body runs between the '-' and '+' calls of one name. Master tests sit inside the lambdas,
  // so every process makes the same timer calls even where only the master has work.
  timer(name, '0');
  timer(name, '-');
  fn();
  timer(name, '+');
  timer(name, 'r');
}

// Starting from 0 makes an empty range give 0.
double largest(const double* a, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(a[k]));
  return m;
}

void identity(double* B, int n) {
  for (int64_t k = 0; k < int64_t{n} * n; ++k) B[k] = 0.0;
  for (int i = 0; i < n; ++i) B[int64_t{i} * n + i] = 1.0;
}

// "max=" and, for a small basis, W scaled by 1 / max.
void report_error(double* W, int n) {
  // W is rescaled in place, so the caller's errors are gone afterwards. Entries 2e-9 and -4e-9
  // print as max=4e-09 and the matrix 0.5, -1; an exactly zero W is left undivided.
  const double m = largest(W, int64_t{n} * n);
  std::printf("max=%5.0e\n", m);
  if (n < kPrintBelow) {
    if (m != 0.0)
      for (int64_t k = 0; k < int64_t{n} * n; ++k) W[k] /= m;
    prmat(W, n, n, 0);
  }
}

}  // namespace

// Modes 1 and 2 invert through the tridiagonal form, 3 through the triangular factor; -1 checks
// the reduction itself, -3 compares three factorisations and -8 diagonalises. With other modes
// only the heading and a small V are printed.
void test_Vinv(const char* molecule, const char* fit_basis, int mode) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* fit = rdbas(1, fit_basis, mol);
  const int n = fit->nbf;
  const int64_t p = packed_size(n), nn = int64_t{n} * n;
  // One block is cut into three packed triangles, two full squares and three vectors. For n = 3, p
  // = 6 and nn = 9: 46 doubles, with A at 6, R at 12, B at 18, W at 27, d at 36, e at 39 and rows
  // at 42. The extra 1 keeps the request positive for n = 0.
  double* V = arena_alloc<double>(3 * p + 2 * nn + 3 * int64_t{n} + 1);
  double* A = V + p;
  double* R = A + p;
  double* B = R + p;
  double* W = B + nn;
  double* d = W + nn;
  double* e = d + n;
  double* rows = e + n;
  const bool small = n < kPrintBelow;
  VbbNN(V, fit, 0, 0.0);  // its timer is collective; V on the master
  if (master) {
    std::printf("\n\n Vinv(%d): N = %d\n", mode, n);
    if (small) {
      std::printf("V:\n");
      prmat(V, n, 0, 0);
    }
    std::copy(V, V + p, A);
  }
  if (mode == 1 || mode == 2) {
    const double v = mode == 1 ? 2.3283064365386963e-10 : 1.52587890625e-05;
    if (master) {
      std::printf("v=%8.1e\n", v);
      identity(B, n);
    }
    timed("red", [&] { reduce3p(A, d, e, n); });
    // With V = Q T Q^T, direction -1 turns the identity into Q^T, the right-hand sides in the
    // tridiagonal basis. After the solve, direction +1 multiplies by Q and brings the inverse back
    // to the original basis.
    timed("ref", [&] { reflect3p(A, B, n, -1); });
    // The solver overwrites B, so the right-hand sides are kept for the residual of mode 1.
    if (master) std::copy(B, B + nn, W);
    timed("solv", [&] {
      if (!master) return;
      if (mode == 1) {
        solv3(d, e, B, n, n, v);
      } else {
        // Columns go in blocks of at most 64: n = 150 gives 64, 64 and 22.
        for (int j = 0; j < n; j += kSolveBlock) solv3a2(d, e, B + int64_t{j} * n, n, std::min(kSolveBlock, n - j), v);
      }
    });
    if (master) {
      if (mode == 1) {
        for (int j = 0; j < n; ++j) {
          double* w = W + int64_t{j} * n;
          const double* x = B + int64_t{j} * n;
          // w becomes v x - b; with T x added by mul3v it is (T + v) x - b, zero for an exact
          // solution.
          for (int i = 0; i < n; ++i) w[i] = v * x[i] - w[i];
          mul3v(d, e, x, w, n);
        }
        std::printf("solv3: max=%5.0e\n", largest(W, nn));
      }
    }
    timed("ref", [&] { reflect3p(A, B, n, 1); });
    if (master) {
      // The lower triangle of the symmetric inverse is packed with row i starting at i(i + 1)/2,
      // so element (2, 1) lands in slot 4. This overwrites the reflectors in A and must follow the
      // last reflect3p.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) A[packed_size(i) + j] = B[i + int64_t{n} * j];
    }
    multiply(V, A, W, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    if (master) {
      // Mode 1 inverts V + v, so v times the inverse belongs to the product before the unit matrix
      // is taken off.
      if (mode == 1)
        for (int64_t k = 0; k < nn; ++k) W[k] += v * B[k];
      for (int i = 0; i < n; ++i) W[int64_t{i} * n + i] -= 1.0;
      if (small) {
        std::printf("inv:\n");
        prmat(A, n, 0, 0);
        report_error(W, n);
      } else {
        std::printf("max=%5.0e\n", largest(W, nn));
      }
    }
  } else if (mode == 3) {
    timed("tridec", [&] { tridecomp(A, n); });
    if (master) identity(B, n);
    timed("triinv", [&] { triinv(A, B, n, n); });
    // The product uses V itself, since A now holds the factor.
    timed("mul", [&] { multiply(V, B, W, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull); });
    if (master) {
      for (int i = 0; i < n; ++i) W[int64_t{i} * n + i] -= 1.0;
      if (small) {
        std::printf("dec:\n");
        prmat(A, n, 0, 0);
        std::printf("inv:\n");
        prmat(B, n, n, 0);
        report_error(W, n);
      } else {
        std::printf("max=%5.0e\n", largest(W, nn));
      }
    }
  } else if (mode == -1) {
    reduce3p(A, d, e, n);
    if (master) identity(B, n);
    // B becomes Q, so B^T B printed as CC should be the unit matrix.
    reflect3p(A, B, n, 1);
    multiply(B, B, R, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master && small) {
      std::printf("CC:\n");
      prmat(R, n, 0, 0);
    }
    multiply(V, B, W, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    // Q^T V Q should reproduce the tridiagonal matrix in d and e.
    multiply(B, W, R, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master) {
      if (small) {
        std::printf("V3:\n");
        prmat(R, n, 0, 0);
      }
      for (int i = 0; i < n; ++i) {
        // Row i = 3 occupies slots 6 to 9: slot 9 is compared with d[3], slot 8 with e[3], and
        // slots 6 and 7 should vanish. e[i] couples i - 1 and i, so e[0] is not compared.
        const double* row = R + packed_size(i);
        double err = std::fabs(row[i] - d[i]);
        std::printf("%4d |%5.0e", i + 1, err);
        if (i >= 1) {
          const double sub = std::fabs(row[i - 1] - e[i]);
          err = std::max(err, sub);
          std::printf(" %5.0e|", sub);
        }
        if (i >= 2) {
          const double left = largest(row, i - 1);
          err = std::max(err, left);
          std::printf(" %5.0e\n", left);
        } else {
          std::printf(i == 0 ? "|\n" : "\n");
        }
        rows[i] = err;
      }
      std::printf("max=%5.0e\n", largest(rows, n));
    }
    // Direction -1 undoes +1, so B should return to the identity.
    reflect3p(A, B, n, -1);
    if (master) {
      for (int i = 0; i < n; ++i) B[int64_t{i} * n + i] -= 1.0;
      if (small) {
        std::printf("1:\n");
        prmat(B, n, n, 0);
      }
      std::printf("1: max=%5.0e\n", largest(B, nn));
    }
  } else if (mode == -3) {
    using Factor = void (*)(double*, int);
    const Factor factors[] = {tridec_1a, tridec};
    for (int k = 0; k < 2; ++k) {
      if (master) {
        // The previous factor moves to R before A is refilled from V, so that the next pass can be
        // compared with it element by element.
        if (k > 0) std::copy(A, A + p, R);
        std::copy(V, V + p, A);
      }
      timed("tridec", [&] {
        if (master) factors[k](A, n);
      });
      if (!master) continue;
      if (small) {
        std::printf("U:\n");
        prmat(A, n, 0, 0);
      }
      if (k > 0) {
        for (int64_t q = 0; q < p; ++q) R[q] -= A[q];
        std::printf("d=%5.0e\n", largest(R, p));
      }
    }
    if (master) {
      // The factor of tridec becomes the reference for tridecomp, which every process enters.
      std::copy(A, A + p, R);
      std::copy(V, V + p, A);
    }
    timed("tridec", [&] { tridecomp(A, n); });
    if (master) {
      if (small) {
        std::printf("U:\n");
        prmat(A, n, 0, 0);
      }
      for (int64_t q = 0; q < p; ++q) R[q] -= A[q];
      std::printf("d=%5.0e\n", largest(R, p));
    }
  } else if (mode == -8) {
    diagonalize(A, B, d, n);
    if (master) {
      // Taking the ends of d as extremes rests on ascending eigenvalues.
      std::printf("vmin=%7.1e\nvmax=%7.1e\n", n > 0 ? d[0] : 0.0, n > 0 ? d[n - 1] : 0.0);
      if (small) {
        std::printf("v:\n");
        prmat(d, 1, n, 0);
        std::printf("C:\n");
        prmat(B, n, n, 0);
      }
    }
  }
  if (master) std::fflush(stdout);
  arena_free(mol);
}

void test_v_lineq(const char* molecule, const char* fit_basis) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* fit = rdbas(1, fit_basis, mol);
  const int n = fit->nbf, atoms = mol->natom;
  if (master) {
    std::printf("\n Nr=%d N=%d\n", atoms, n);
    std::fflush(stdout);
  }
  const int64_t p = packed_size(n);
  std::vector<double> V(p), s(4 * int64_t{n});
  VbbNN(V.data(), fit, 0, 0.0);  // its timer is collective; V on the master
  if (!master) {
    arena_free(mol);
    return;
  }
  // s has room for 4n values, of which the first n enter the selection.
  SbrN(fit, s.data());
  std::vector<int> sel;
  for (int k = 0; k < n; ++k)
    if (std::fabs(s[k]) >= kChargeCarrying) sel.push_back(k);
  // Charge i goes to function sel[i] below, so the counts must agree and the selected functions
  // must follow the order of the atoms.
  if (static_cast<int>(sel.size()) != atoms)
    stopf(" task TEST_V: %d charge-carrying fit functions for %d atoms (one per atom needed)\n",
          static_cast<int>(sel.size()), atoms);
  const int m = atoms;
  std::vector<double> S(packed_size(m)), U(int64_t{m} * m), ev(m), Sinv(int64_t{m} * m, 0.0);
  auto Vat = [&](int i, int j) { return V[packed_index(i, j)]; };
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) S[packed_size(i) + j] = Vat(sel[i], sel[j]);
  jacdiag(S.data(), U.data(), ev.data(), m, 0);
  // The sum of products below is the inverse of S only with eigenvector k scaled by ev[k]^(-1/2),
  // which needs positive eigenvalues.
  normv(U.data(), ev.data(), m, m, 1);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) Sinv[int64_t{i} * m + j] += U[int64_t{k} * m + i] * U[int64_t{k} * m + j];
  std::vector<double> t(n, 0.0), r(n, 0.0), z(n), pv(n), q(n), pp(n), qp(n);
  for (int i = 0; i < m; ++i) t[sel[i]] = mol->charge[i];
  // The iteration starts from x = 0, so V t is the first residual. x is never accumulated;
  // progress is judged from r alone.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r[i] += Vat(i, j) * t[j];
  // Take V = [2 1; 1 2] with function 0 selected and charge 1: r = (2, 1), z = (1, 1), q = (3, 3),
  // alpha = 3/6, leaving r = (0.5, -0.5). The second pass has pv = (0.375, -0.375) and alpha =
  // 4/3, and r vanishes. In exact arithmetic n passes are enough.
  for (int it = 0; it < n; ++it) {
    // Functions outside the selection pass through the preconditioner unchanged.
    z = r;
    for (int i = 0; i < m; ++i) {
      double v = 0.0;
      for (int j = 0; j < m; ++j) v += Sinv[int64_t{i} * m + j] * r[sel[j]];
      z[sel[i]] = v;
    }
    pv = z;
    if (it > 0) {
      // Subtracting zq / pq times the old direction makes pv conjugate to it, pv . V pp = 0; qp is
      // the saved V pp, so no further product with V is needed.
      double zq = 0.0, pq = 0.0;
      for (int i = 0; i < n; ++i) {
        zq += z[i] * qp[i];
        pq += pp[i] * qp[i];
      }
      for (int i = 0; i < n; ++i) pv[i] = z[i] - zq / pq * pp[i];
    }
    double pr = 0.0, pq = 0.0;
    for (int i = 0; i < n; ++i) {
      q[i] = 0.0;
      for (int j = 0; j < n; ++j) q[i] += Vat(i, j) * pv[j];
    }
    for (int i = 0; i < n; ++i) {
      pr += pv[i] * r[i];
      pq += pv[i] * q[i];
    }
    const double alpha = pr / pq;
    for (int i = 0; i < n; ++i) r[i] -= alpha * q[i];
    const double g = largest(r.data(), n);
    std::printf(" it=%3d: g=%16.12lf\n", it, g);
    std::fflush(stdout);
    if (g <= kResidual) break;
    pp = pv;
    qp = q;
  }
  arena_free(mol);
}

}  // namespace qv
