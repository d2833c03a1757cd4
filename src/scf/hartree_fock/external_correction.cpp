// Second-order external-orbital correction (external_correction.hpp).
// Products through the collective multiply; the master holds every operand
// and all scalars, and broadcasts the stop flag of the amplitude solver.
// Tests: tests/scf/hartree_fock/valence_space_test.cpp.
#include "scf/hartree_fock/external_correction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_products.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"
#include "scf/kernels/three_group_kernels.hpp"

namespace qv {

namespace {

using hf::at;
using hf::mm;
using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

// Lets the occupied valence orbitals relax into the external ones to second order, and yields the
// energy with its derivatives. scfE2vo transforms the Fock matrices to orbital blocks, has itTvo
// solve the amplitude equations for the doubly and the singly occupied orbitals, and builds
// densities and Lagrangian from the amplitudes. The energy is stationary in the amplitudes, so
// these derivatives need no amplitude response. The test routines displace one record element at a
// time, rerun scfE2vo and compare the differences with its output. Since every run overwrites D1a,
// D1b and Y, they run it once more at the restored record before reading the analytic values.
constexpr int F = kStoreFull, Tr = kStoreTransposed, P = kStorePacked;

// Names that agree in their first 16 characters count as the same record.
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, 16) == 0; }

}  // namespace

// Solves Fxx T - T Foo = -R by preconditioned conjugate gradients, with T and R stored as ne rows
// by nocc columns. The operator is positive definite when the external levels lie above the
// occupied ones, which the step lengths rely on. Returns the number of passes, 0 for an empty
// block; at least one pass runs otherwise, whatever the limit. At the limit T keeps its last
// iterate.
int itTvo(double* T, const double* R, const double* Foo, const double* Fxx, int nocc, int ne, double threshold,
          int limit) {
  const int64_t m = int64_t{nocc} * ne;
  if (m < 1) return 0;
  double* w = master_block(5 * m);
  double* r = w;
  double* z = at(w, m);
  double* p = at(w, 2 * m);
  double* Ap = at(w, 3 * m);
  double* Aprev = at(w, 4 * m);  // A p of the previous pass
  if (master) {
    // T starts at zero, so the residual r = R + Fxx T - T Foo starts as R.
    clear(T, m, 0.0);
    copy(r, R, m);
  }
  double pAp = 0.0;
  int k = 0;
  for (;; ++k) {
    if (master) {
      for (int i = 0; i < nocc; ++i) {
        // The last element of packed row i is its diagonal: for i = 2 it is 6 - 1 = 5. Only
        // diagonals enter the preconditioner, and its negative denominator already gives z the
        // sign of a descent step.
        const double eo = Foo[packed_size(i + 1) - 1];
        for (int a = 0; a < ne; ++a) {
          const int64_t x = int64_t{i} * ne + a;
          z[x] = r[x] / (eo - Fxx[packed_size(a + 1) - 1]);
        }
      }
      if (k == 0) {
        copy(p, z, m);
      } else {
        // Makes the new direction conjugate to the last one: p . Aprev = z . Aprev + beta pAp = 0.
        // It needs pAp and Aprev of the previous pass, so both are replaced only after this point.
        const double beta = -dot(z, Aprev, m) / pAp;
        for (int64_t x = 0; x < m; ++x) p[x] = z[x] + beta * p[x];
      }
    }
    // Both products are collective and stay outside the master blocks. The second adds to the
    // first, giving Ap = Fxx p - p Foo.
    mm(Fxx, P, p, F, Ap, ne, ne, nocc, 1.0, 0.0);
    mm(p, F, Foo, P, Ap, ne, nocc, nocc, -1.0, 1.0);
    int32_t done = 0;
    if (master) {
      pAp = dot(p, Ap, m);
      // Exact minimum along p. For a 1 x 1 case with Foo = -0.5, Fxx = 1.5 and R = 0.2, p = -0.1,
      // Ap = -0.2 and pAp = 0.02, so alpha = 1, T = -0.1 and the residual vanishes in one pass.
      const double alpha = -dot(p, r, m) / pAp;
      add(T, p, m, alpha);
      add(r, Ap, m, alpha);
      copy(Aprev, Ap, m);
      const double g = absmax(r, static_cast<int>(m));
      done = g <= threshold ? 1 : 0;
      std::printf(" it=%2d: g=%14.12lf\n", k, g);
      if (done == 0 && k + 1 >= limit) std::printf(" second-order amplitudes not converged\n");
      std::fflush(stdout);
    }
    // The other processes hold no residual; without the flag they would go on into the next
    // multiply while the master leaves.
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done != 0 || k + 1 >= limit) break;
  }
  drop(w);
  return k + 1;
}

// The orbital columns are Nc core, nd doubly occupied, ns singly occupied, the remaining valence
// virtuals, then ne external from column Nc + Nv. Doubly occupied orbitals couple through the
// spin-averaged Fock matrix, singly occupied ones through the alpha matrix. Energies are set on
// the master only. Columns of Y below Nc are not written.
void scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b, const char* Y,
             double* E2o, double* E2s, int n, int Nc, int Nv, int nd, int ns) {
  const int ne = n - Nc - Nv;
  const int64_t np = packed_size(n);
  const int64_t nD = int64_t{n} * nd, nS = int64_t{n} * ns, nX = int64_t{n} * ne;
  const int64_t dd = int64_t{nd} * nd, ss = int64_t{ns} * ns, xx = int64_t{ne} * ne;
  const int64_t xd = int64_t{ne} * nd, xs = int64_t{ne} * ns;
  const int64_t cols = int64_t{n} * (n - Nc);
  // One block holds all work arrays; the chain of offsets below must add up to no more than this
  // size, so a new array needs a term here too.
  double* fb = master_block(2 * np + 3 * (nD + nS) + 4 * nX + packed_size(nd) + packed_size(ns) + packed_size(ne) + 3 * xd + 3 * xs +
                            dd + ss + xx + cols + 2 * np);
  double* fa = at(fb, np);
  double* Cd = at(fa, np);
  double* Cs = at(Cd, nD);
  double* Cx = at(Cs, nS);
  double* FCd = at(Cx, nX);   // Fbar Cd
  double* FaCs = at(FCd, nD);
  double* FCx = at(FaCs, nS);  // Fbar Cx
  double* FaCx = at(FCx, nX);
  double* U = at(FaCx, nX);  // n x max(nd, ns) work, then Cs work
  double* V = at(U, nD + nS);
  double* Fdd = at(V, nX);
  double* Fss = at(Fdd, packed_size(nd));
  double* Fxx = at(Fss, packed_size(ns));
  double* Fxd = at(Fxx, packed_size(ne));
  double* Td = at(Fxd, xd);
  double* Fxs = at(Td, xd);
  double* Ts = at(Fxs, xs);
  double* Ddd = at(Ts, xs);
  double* Dss = at(Ddd, dd);
  double* Dxx = at(Dss, ss);
  double* Yc = at(Dxx, xx);  // columns Nc .. n - 1
  double* Pd = at(Yc, cols);
  double* Qd = at(Pd, np);
  if (master) {
    get(Fa, 0, fa, np);
    get(Fb, 0, fb, np);
    // The average replaces the beta matrix in place; fa stays as it is for the singly occupied
    // orbitals.
    for (int64_t i = 0; i < np; ++i) fb[i] = 0.5 * (fa[i] + fb[i]);  // Fbar
    get(orbitals, int64_t{n} * Nc, Cd, nD);
    get(orbitals, int64_t{n} * (Nc + nd), Cs, nS);
    get(orbitals, int64_t{n} * (Nc + Nv), Cx, nX);
  }
  mm(fb, P, Cd, F, FCd, n, n, nd, 1.0, 0.0);
  mm(fa, P, Cs, F, FaCs, n, n, ns, 1.0, 0.0);
  mm(fb, P, Cx, F, FCx, n, n, ne, 1.0, 0.0);
  mm(fa, P, Cx, F, FaCx, n, n, ne, 1.0, 0.0);
  // The diagonal blocks are stored packed because itTvo finds their diagonals by packed index.
  mm(Cd, Tr, FCd, F, Fdd, nd, n, nd, 1.0, 0.0, P);
  mm(Cs, Tr, FaCs, F, Fss, ns, n, ns, 1.0, 0.0, P);
  mm(Cx, Tr, FCx, F, Fxx, ne, n, ne, 1.0, 0.0, P);
  // The external-occupied blocks are the right-hand sides of the amplitude equations and enter the
  // energies again below.
  mm(Cx, Tr, FCd, F, Fxd, ne, n, nd, 1.0, 0.0);
  mm(Cx, Tr, FaCs, F, Fxs, ne, n, ns, 1.0, 0.0);

  // With no orbitals in a class the solver returns at once, so closed shells need no separate
  // path.
  itTvo(Td, Fxd, Fdd, Fxx, nd, ne, 1e-10, 64);
  itTvo(Ts, Fxs, Fss, Fxx, ns, ne, 1e-10, 64);
  if (master) {
    *E2o = 2.0 * dot(Td, Fxd, xd);
    *E2s = dot(Ts, Fxs, xs);
  }

  // One-particle blocks.
  mm(Td, Tr, Td, F, Ddd, nd, ne, nd, -2.0, 0.0);
  mm(Ts, Tr, Ts, F, Dss, ns, ne, ns, -1.0, 0.0);
  mm(Td, F, Td, Tr, Dxx, ne, nd, ne, 2.0, 0.0);
  mm(Ts, F, Ts, Tr, Dxx, ne, ns, ne, 1.0, 1.0);

  // Lagrangian columns: Yd, Ys, the valence virtual ones zero, Yx.
  double* Yd = Yc;
  double* Ys = at(Yc, nD);
  // Offsets count from column Nc. With n = 7, Nc = 1, Nv = 4, nd = 2 and ns = 1, Yd fills columns
  // 1 and 2, Ys column 3, column 4 stays zero and Yx fills 5 and 6.
  double* Yx = at(Yc, int64_t{n} * Nv);
  if (master) clear(Yc, cols, 0.0);
  // Each column block is the derivative of the energy by its orbitals at fixed Fock matrices. A
  // diagonal block contributes 2 F C D; the mixed blocks have derivatives 4 Td and 2 Ts, hence the
  // factors 4 and 2.
  mm(FCd, F, Ddd, F, Yd, n, nd, nd, 2.0, 0.0);
  mm(FCx, F, Td, F, Yd, n, ne, nd, 4.0, 1.0);
  mm(FaCs, F, Dss, F, Ys, n, ns, ns, 2.0, 0.0);
  mm(FaCx, F, Ts, F, Ys, n, ne, ns, 2.0, 1.0);
  mm(FCx, F, Dxx, F, Yx, n, ne, ne, 2.0, 0.0);
  mm(FCd, F, Td, Tr, Yx, n, nd, ne, 4.0, 1.0);
  mm(FaCs, F, Ts, Tr, Yx, n, ns, ne, 2.0, 1.0);

  // Densities: P (both spins, halved) and Q (alpha only).
  if (master) clear(Pd, 2 * np, 0.0);
  // The mixed part 4 Td is split evenly over a product and its transpose, so that the packed sum
  // is symmetric. U is reused for the next product only after both halves have been added.
  mm(Cx, F, Td, F, U, n, ne, nd, 1.0, 0.0);
  mm(U, F, Cd, Tr, Pd, n, nd, n, 2.0, 1.0, P);
  mm(Cd, F, U, Tr, Pd, n, nd, n, 2.0, 1.0, P);
  mm(Cd, F, Ddd, F, U, n, nd, nd, 1.0, 0.0);
  mm(U, F, Cd, Tr, Pd, n, nd, n, 1.0, 1.0, P);
  mm(Cx, F, Dxx, F, V, n, ne, ne, 1.0, 0.0);
  mm(V, F, Cx, Tr, Pd, n, ne, n, 1.0, 1.0, P);
  // The singly occupied terms go to Q because their Fock blocks come from the alpha matrix alone.
  // The Ts part of Dxx is already in P, since Fxx is built from the average.
  mm(Cx, F, Ts, F, U, n, ne, ns, 1.0, 0.0);
  mm(U, F, Cs, Tr, Qd, n, ns, n, 1.0, 1.0, P);
  mm(Cs, F, U, Tr, Qd, n, ns, n, 1.0, 1.0, P);
  mm(Cs, F, Dss, F, U, n, ns, ns, 1.0, 0.0);
  mm(U, F, Cs, Tr, Qd, n, ns, n, 1.0, 1.0, P);
  if (master) {
    // P is the derivative by the average (Fa + Fb) / 2, so each spin receives half of it. The beta
    // density is P / 2 alone, the alpha density Q + P / 2.
    scale(Pd, np, 0.5);
    put(D1b, 0, Pd, np);
    add(Qd, Pd, np, 1.0);
    put(D1a, 0, Qd, np);
    put(Y, int64_t{n} * Nc, Yc, cols);
  }
  drop(fb);
}

namespace {

// E2o + E2s at the records as they stand (master value).
double e2_sum(const char* Fa, const char* Fb, const char* C, const char* D1a, const char* D1b, const char* Y, int n,
              int Nc, int Nv, int nd, int ns) {
  double eo = 0.0, es = 0.0;
  scfE2vo(Fa, Fb, C, D1a, D1b, Y, &eo, &es, n, Nc, Nv, nd, ns);
  return eo + es;
}

// Central difference of E2 in element k of a record of count doubles;
// the element is restored. Collective: the master changes the record.
double difference(const char* record, int64_t k, double* held, const char* Fa, const char* Fb, const char* C,
                  const char* D1a, const char* D1b, const char* Y, int n, int Nc, int Nv, int nd, int ns) {
  // The caller gets the plain difference of the two energies and divides by 2 h itself, a factor
  // of 5e3.
  constexpr double h = 1e-4;
  double e[2];
  for (int side = 0; side < 2; ++side) {
    if (master) {
      const double x = held[k] + (side == 0 ? h : -h);
      put(record, k, &x, 1);
    }
    // Outside the master branch because the energy is collective: every process must make both
    // calls for each element.
    e[side] = e2_sum(Fa, Fb, C, D1a, D1b, Y, n, Nc, Nv, nd, ns);
  }
  if (master) put(record, k, held + k, 1);
  return e[0] - e[1];
}

// Overwrites num with the differences, so the numerical values are gone afterwards. With cols = 0
// the matrices are packed triangles of the given order.
void report(const char* tag, double* num, const double* ana, int64_t count, int rows, int cols) {
  if (!master) return;
  std::printf("%s(num):\n", tag);
  prmat(num, rows, cols, 6);
  double worst = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    num[i] -= ana[i];
    worst = std::max(worst, std::fabs(num[i]));
  }
  std::printf("%s(diff): max=%7.1e\n", tag, worst);
  prmat(num, rows, cols, 6);
  std::fflush(stdout);
}

}  // namespace

// Differentiates the energy by each packed element of one Fock matrix at fixed orbitals and
// compares with the density of that spin.
void test_D_scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b,
                    const char* Y, int n, int Nc, int Nv, int nd, int ns, int spin) {
  const int64_t np = packed_size(n);
  const char* fock = spin == 0 ? Fa : Fb;
  double* held = master_block(3 * np);
  double* num = at(held, np);
  double* ana = at(num, np);
  if (master) get(fock, 0, held, np);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t k = packed_size(i) + j;
      const double d = difference(fock, k, held, Fa, Fb, orbitals, D1a, D1b, Y, n, Nc, Nv, nd, ns);
      // An off-diagonal packed element stands for two matrix elements and changes the energy
      // twice, so its factor is half of 1 / (2 h) = 5e3.
      if (master) num[k] = d * (i == j ? 5e3 : 2.5e3);
    }
  double eo = 0.0, es = 0.0;
  scfE2vo(Fa, Fb, orbitals, D1a, D1b, Y, &eo, &es, n, Nc, Nv, nd, ns);
  if (master) {
    // With one record for both spins a displacement moves both Fock matrices; the difference is
    // the sum of two spin densities, and half of it belongs to one.
    if (same_name(Fa, Fb)) scale(num, np, 0.5);
    get(spin == 0 ? D1a : D1b, 0, ana, np);
  }
  report("D", num, ana, np, n, 0);
  drop(held);
}

// Varies every orbital coefficient with the Fock matrices held fixed. The core columns give zero
// differences, as the energy does not read them, and are compared with whatever Y held there
// before the call.
void test_Y_scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b,
                    const char* Y, int n, int Nc, int Nv, int nd, int ns) {
  const int64_t nn = int64_t{n} * n;
  double* held = master_block(3 * nn);
  double* num = at(held, nn);
  double* ana = at(num, nn);
  if (master) get(orbitals, 0, held, nn);
  for (int64_t k = 0; k < nn; ++k) {
    const double d = difference(orbitals, k, held, Fa, Fb, orbitals, D1a, D1b, Y, n, Nc, Nv, nd, ns);
    if (master) num[k] = d * 5e3;
  }
  double eo = 0.0, es = 0.0;
  scfE2vo(Fa, Fb, orbitals, D1a, D1b, Y, &eo, &es, n, Nc, Nv, nd, ns);
  if (master) get(Y, 0, ana, nn);
  report("Y", num, ana, nn, n, n);
  drop(held);
}

namespace {

// Energy of the orbitals (open-shell form) plus E2; Fa, Fb rebuilt.
double total(const char* H, const char* V, const char* Fa, const char* Fb, const char* C, const char* D1a,
             const char* D1b, const char* Y, int n, int Nc, int Nv, int nd, int ns) {
  const int64_t np = packed_size(n);
  // The alpha occupation includes the singly occupied orbitals, the beta one does not. Fa and Fb
  // must follow the displaced orbitals, so both are rebuilt on every call.
  scfDnn(hf::kT1Da, nullptr, C, n, Nc + nd + ns);
  scfDnn(hf::kT1Db, nullptr, C, n, Nc + nd);
  FJKuI(nullptr, Fa, Fb, hf::kT1Da, hf::kT1Db, V, n);
  double e = 0.0;
  if (master) {
    double* m = arena_alloc<double>(5 * np);
    double *h = m, *da = m + np, *db = m + 2 * np, *fa = m + 3 * np, *fb = m + 4 * np;
    get(H, 0, h, np);
    get(hf::kT1Da, 0, da, np);
    get(hf::kT1Db, 0, db, np);
    get(Fa, 0, fa, np);
    get(Fb, 0, fb, np);
    // Fa and Fb hold only two-electron parts here, hence the factor 0.5. H is added afterwards;
    // adding it earlier would count half of the one-electron energy again. scfE2vo then needs the
    // complete matrices.
    e = trace(h, da, n, 0, 0) + trace(h, db, n, 0, 0) + 0.5 * trace(fa, da, n, 0, 0) + 0.5 * trace(fb, db, n, 0, 0);
    add(fa, h, np, 1.0);
    add(fb, h, np, 1.0);
    put(Fa, 0, fa, np);
    put(Fb, 0, fb, np);
    arena_free(m);
  }
  double eo = 0.0, es = 0.0;
  scfE2vo(Fa, Fb, C, D1a, D1b, Y, &eo, &es, n, Nc, Nv, nd, ns);
  return e + eo + es;
}

}  // namespace

// Full derivative test, including the change of the Fock matrices with the orbitals. It costs two
// Fock builds and two corrections per coefficient, 98 of each for n = 7, plus one at the end.
void test_Y1_scfE2vo(const char* H, const char* V, const char* Fa, const char* Fb, const char* orbitals,
                     const char* D1a, const char* D1b, const char* Y, int n, int Nc, int Nv, int nd, int ns) {
  constexpr double h = 1e-4;
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  if (master) {
    for (const char* r : {hf::kT1Da, hf::kT1Db, hf::kT1Fa, hf::kT1Fb}) disk_alloc(r, 8 * np);
  }
  double* held = master_block(3 * nn);
  double* num = at(held, nn);
  double* ana = at(num, nn);
  if (master) get(orbitals, 0, held, nn);
  for (int64_t k = 0; k < nn; ++k) {
    double e[2];
    for (int side = 0; side < 2; ++side) {
      if (master) {
        const double x = held[k] + (side == 0 ? h : -h);
        put(orbitals, k, &x, 1);
      }
      e[side] = total(H, V, Fa, Fb, orbitals, D1a, D1b, Y, n, Nc, Nv, nd, ns);
    }
    if (master) {
      put(orbitals, k, held + k, 1);
      num[k] = (e[0] - e[1]) * 5e3;
    }
  }
  // Also needed for its side effects: it leaves Fa, Fb, D1a, D1b and Y belonging to the restored
  // orbitals.
  const double e0 = total(H, V, Fa, Fb, orbitals, D1a, D1b, Y, n, Nc, Nv, nd, ns);
  // The Lagrangian as the valence-space solver completes it: the core
  // columns cleared, then 2 F1 C over the occupied orbitals of each spin.
  if (master) {
    // The extra element keeps the allocation nonempty when there is no core. The clearing must
    // precede the additions below, which accumulate into Y, because scfE2vo leaves these columns
    // alone.
    double* zero = arena_alloc<double>(int64_t{n} * Nc + 1);
    clear(zero, int64_t{n} * Nc, 0.0);
    put(Y, 0, zero, int64_t{n} * Nc);
    arena_free(zero);
  }
  // The two-electron matrices of the correction densities carry the response of the Fock matrices
  // to the orbitals. Adding Fa and Fb brings in the derivative of the one-determinant energy as
  // well.
  FJKuI(nullptr, hf::kT1Fa, hf::kT1Fb, D1a, D1b, V, n);
  if (master) {
    add_Xn(hf::kT1Fa, hf::kT1Fa, Fa, 0, 0, 0, 1.0, 1.0, np);
    add_Xn(hf::kT1Fb, hf::kT1Fb, Fb, 0, 0, 0, 1.0, 1.0, np);
  }
  // The column counts match the occupations used in total, alpha with the singly occupied orbitals
  // and beta without them.
  scfFnnCno(hf::kT1Fa, orbitals, Y, n, Nc + nd + ns, 2.0, 1.0);
  scfFnnCno(hf::kT1Fb, orbitals, Y, n, Nc + nd, 2.0, 1.0);
  if (master) {
    std::printf(" E0=%15.10lf\n", e0);
    get(Y, 0, ana, nn);
  }
  report("Y", num, ana, nn, n, n);
  drop(held);
}

}  // namespace qv
