// The second-order correction of the cluster orbitals on all processes.
// Every orbital gets the home atom of the member it is identified with in
// its cluster; the occupied and the virtual orbitals, each in order of home
// atom, give the coefficient rows Co and Cv (orbitals by rows, grouped by
// home atom, the atom's owner keeping them). With A = Co F and B = Cv F
// (rows as well) the blocks are Fvo = A Cv', Foo = A Co', Fvv = B Cv'.
// The derivatives come from the Hylleraas form
//   L(X) = 2 X . Fvo + X . (X Fvv - Foo X),
// stationary at the amplitudes and equal to E2 there, so only its explicit
// dependence counts: W = dL/dF symmetrised,
//   W = Cv' X' Co + Co' X Cv + Cv' X'X Cv - Co' XX' Co  (rows layout),
// and half the gradients by the coefficient rows,
//   GCo = X B - XX' A,  GCv = X' A + X'X B,
// carried onto the transforms and the cluster orbitals by the chain rule of
// the B C product.
//
// Tests: tests/models/qm/energy/n2b_cluster_second_order_mpi_test.cpp (E2 against the
// dense amplitude equations over all cluster orbitals, tr(F W) = E2, W, gY
// and gC against central differences of E2, on 1, 2 and 3 processes; no
// occupied-virtual coupling gives E2 = 0; the printed check's deviations).
#include "models/qm/energy/n2b/n2b_cluster_second_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/hybrid/hybrid_coefficients.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;
constexpr double kAmplitudeCap = 1048576.0;  // 2^20 on the largest amplitude row norm

// A cleared matrix with the pattern of P.
M* cleared_like(const M* P, const int32_t* co, const int32_t* ro, int n) {
  M* A = sparse_from_snapshot(sparse_snapshot(P, n), co, ro, n);
  std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count));
  return A;
}

// The listed orbitals of the atoms this process owns, with their offsets,
// for the chain rule over the rows it keeps.
void owned_rows(std::vector<int32_t>& mine, std::vector<int32_t>& fill, const int32_t* list,
                const int32_t* listOffsets, const int32_t* atomOwner, int n) {
  mine.clear();
  fill.assign(n + 1, 0);
  for (int i = 0; i < n; ++i) {
    if (atomOwner[i] == Iproc) mine.insert(mine.end(), list + listOffsets[i], list + listOffsets[i + 1]);
    fill[i + 1] = static_cast<int32_t>(mine.size());
  }
  mine.push_back(0);
}

// Square blocks over offsets as one flat copy with its pointer table.
struct Squares {
  std::vector<double> data;
  std::vector<double*> p;
  Squares(const double* const* B, const int32_t* off, int n) : p(std::max(n, 1), nullptr) {
    int64_t len = 0;
    for (int i = 0; i < n; ++i) len += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
    data.assign(len + 1, 0.0);
    for (int64_t i = 0, at = 0; i < n; ++i) {
      const int64_t m = int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
      p[i] = data.data() + at;
      if (B) std::copy_n(B[i], m, p[i]);
      at += m;
    }
  }
  int64_t size() const { return static_cast<int64_t>(data.size()) - 1; }
};

}  // namespace

int qm_n1_E2nC(double* E2, SparseBlockMatrix* W, SparseBlockMatrix* F, double* const* gY, double* const* gC,
               const double* const* Y, double dmin, double conv, double drop, double screen, const double* const* C,
               const int32_t* offsets, const int32_t* members, const int32_t* clusterOffsets,
               const int32_t* clusterAtoms, const int32_t* clusterAtomOffsets, const int32_t* clusterOwner,
               const int32_t* atomOwner, const int32_t* domain, const int32_t* domainOwner, const int32_t* flags,
               int No, int Nc, int natoms, int nd, int limit, int print) {
  const int n = natoms, N = offsets[n], Nv = N - No;
  const int32_t* off = offsets;

  // 1.-2. Home atoms; the occupied and virtual lists by home atom.
  std::vector<int32_t> assign(N + 1, 0), atomOf(N + 1, 0), occ(N + 1, 0), virt(N + 1, 0);
  qm_iCnm(C, assign.data(), clusterOffsets, clusterOwner, Nc);
  if (N > 0) mpi_message(assign.data(), N, kMsgInt32, 0, '+');
  int32_t found = No;
  if (master) {
    qm_krcm(atomOf.data(), assign.data(), members, offsets, n);
    found = qm_orcm(occ.data(), virt.data(), atomOf.data(), flags, N);
  }
  mpi_message(&found, 1, kMsgInt32, 0, 'b');
  if (found != No)
    stop_together(" QM_N2B: the occupation flags mark %d cluster orbitals occupied, not %d\n", found, No);
  bcast_ints(atomOf.data(), N);
  bcast_ints(occ.data(), No);
  bcast_ints(virt.data(), Nv);

  // 3. The coefficient rows.
  std::vector<int32_t> oo(n + 1), vo(n + 1);
  M *Co = nullptr, *Cv = nullptr;
  qm_n1_BCn(&Co, Y, C, off, oo.data(), members, clusterOffsets, clusterAtoms, clusterAtomOffsets, atomOf.data(),
            occ.data(), atomOwner, No, n, Nc);
  qm_n1_BCn(&Cv, Y, C, off, vo.data(), members, clusterOffsets, clusterAtoms, clusterAtomOffsets, atomOf.data(),
            virt.data(), atomOwner, Nv, n, Nc);

  // Products over the domains: built ones filtered by drop, all screened.
  auto built = [&](const M* A_, const M* B_, const int32_t* co, const int32_t* inner, const int32_t* ro, double alpha,
                   int wordA, int wordB, int wordC) {
    return mi_mulmma(A_->table, B_->table, nullptr, A_->col_list, B_->col_list, alpha, 0.0, drop, screen, nullptr,
                     A_->row_start, B_->row_start, nullptr, co, inner, ro, domain, domainOwner, n, nd, wordA, wordB,
                     wordC, kFrobenius);
  };
  auto into = [&](M* C_, const M* A_, const M* B_, const int32_t* co, const int32_t* inner, const int32_t* ro,
                  double alpha, int wordA, int wordB, int wordC) {
    mi_mulmmo(A_->table, B_->table, C_->table, A_->col_list, B_->col_list, C_->col_list, alpha, screen, A_->row_start,
              B_->row_start, C_->row_start, co, inner, ro, domain, domainOwner, n, nd, wordA, wordB, wordC);
  };

  // 4. A = Co F, B = Cv F; Fvo (occupied rows), Foo and Fvv by half.
  stage_begin("Fvo");
  M* A = built(F, Co, off, off, oo.data(), 1.0, 0, 1, 1);
  M* B = built(F, Cv, off, off, vo.data(), 1.0, 0, 1, 1);
  M* Fvo = built(Cv, A, vo.data(), off, oo.data(), 1.0, -1, 1, 1);
  M* Foo = built(Co, A, oo.data(), off, oo.data(), 1.0, -1, 1, 0);
  M* Fvv = built(Cv, B, vo.data(), off, vo.data(), 1.0, -1, 1, 0);
  stage_end("Fvo");

  // 5. The amplitudes.
  stage_begin("Xvo");
  M* X = cleared_like(Fvo, vo.data(), oo.data(), n);
  const int status = qm_n1_Xvo(X->table, Fvo->table, Foo->table, Fvv->table, vo.data(), oo.data(), dmin,
                               kAmplitudeCap, screen, conv, X->col_list, Foo->col_list, Fvv->col_list, X->row_start,
                               Foo->row_start, Fvv->row_start, domain, domainOwner, n, nd, limit, print);
  stage_end("Xvo");

  // 6. E2 = X . Fvo, X lying in Fvo's pattern.
  double e2 = 0.0;
  for (int32_t k = 0; k < X->count; ++k) e2 += X->table[0][k] * Fvo->table[0][k];
  hybrid::sum0(&e2, 1);
  *E2 = e2;

  if (gY) {
    // 7.1-7.2 The second-order density.
    stage_begin("W2");
    std::memset(W->table[0], 0, sizeof(double) * static_cast<size_t>(W->count));
    M* T1 = built(Cv, X, off, vo.data(), oo.data(), 1.0, 1, 1, 1);  // X Cv
    into(W, Co, T1, off, oo.data(), off, 1.0, 1, -1, 0);
    into(W, T1, Co, off, oo.data(), off, 1.0, 1, -1, 0);
    into(W, T1, T1, off, oo.data(), off, 1.0, 1, -1, 0);
    arena_free(T1);
    M* T2 = built(Co, X, off, oo.data(), vo.data(), 1.0, 1, -1, 1);  // X' Co
    into(W, T2, T2, off, vo.data(), off, -1.0, 1, -1, 0);
    arena_free(T2);
    stage_end("W2");

    // 7.3 Half the gradients by the coefficient rows.
    stage_begin("GC");
    M* GCo = cleared_like(Co, off, oo.data(), n);
    M* GCv = cleared_like(Cv, off, vo.data(), n);
    into(GCo, B, X, off, vo.data(), oo.data(), 1.0, 1, 1, 1);
    into(GCv, A, X, off, oo.data(), vo.data(), 1.0, 1, -1, 1);
    M* XX = built(X, X, oo.data(), vo.data(), oo.data(), -1.0, -1, 1, 1);  // -X X'
    into(GCo, A, XX, off, oo.data(), oo.data(), 1.0, 1, 1, 1);
    arena_free(XX);
    M* XtX = built(X, X, vo.data(), oo.data(), vo.data(), 1.0, 1, -1, 1);  // X' X
    into(GCv, B, XtX, off, vo.data(), vo.data(), 1.0, 1, 1, 1);
    arena_free(XtX);

    // 7.4 Onto the transforms and the cluster orbitals.
    for (int i = 0; i < n; ++i) std::fill_n(gY[i], int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]), 0.0);
    for (int c = 0; c < Nc; ++c) {
      const int64_t m = clusterOffsets[c + 1] - clusterOffsets[c];
      std::fill_n(gC[c], m * m, 0.0);
    }
    std::vector<int32_t> mine, fill;
    owned_rows(mine, fill, occ.data(), oo.data(), atomOwner, n);
    qm_bGnm(gY, gC, Y, C, GCo->table, off, GCo->col_list, GCo->row_start, members, clusterOffsets, mine.data(),
            fill.data(), n, Nc);
    owned_rows(mine, fill, virt.data(), vo.data(), atomOwner, n);
    qm_bGnm(gY, gC, Y, C, GCv->table, off, GCv->col_list, GCv->row_start, members, clusterOffsets, mine.data(),
            fill.data(), n, Nc);
    hybrid::sum_square(gY, off, n);
    hybrid::sum_square(gC, clusterOffsets, Nc);
    stage_end("GC");
  }

  // 8. Everything from the coefficient rows on.
  arena_free(Co);
  return status;
}

void qm_n1_E2nC_test(double E, SparseBlockMatrix* W, SparseBlockMatrix* F, const double* const* Y, double dmin,
                     double conv, double drop, double screen, const double* const* C, const int32_t* offsets,
                     const int32_t* members, const int32_t* clusterOffsets, const int32_t* clusterAtoms,
                     const int32_t* clusterAtomOffsets, const int32_t* clusterOwner, const int32_t* atomOwner,
                     const int32_t* domain, const int32_t* domainOwner, const int32_t* flags, int No, int Nc,
                     int natoms, int nd) {
  constexpr int kLimit = 64;
  constexpr double kStep = 0x1p-16, kInverse = 32768.0;  // 1 / (2 step)
  const int n = natoms;
  const int32_t* off = offsets;
  Squares gY(nullptr, off, n), gC(nullptr, clusterOffsets, Nc), Yx(Y, off, n), Cx(C, clusterOffsets, Nc);
  M* Fx = cleared_like(F, off, off, n);
  auto e2 = [&](M* Fe, const double* const* Ye, const double* const* Ce) {
    double e = 0.0;
    qm_n1_E2nC(&e, W, Fe, nullptr, nullptr, Ye, dmin, conv, drop, screen, Ce, off, members, clusterOffsets,
               clusterAtoms, clusterAtomOffsets, clusterOwner, atomOwner, domain, domainOwner, flags, No, Nc, n, nd,
               kLimit, 0);
    return e;
  };
  // 1.-2. The analytic values and the two forms of E2.
  double E2 = 0.0, trace = 0.0;
  qm_n1_E2nC(&E2, W, F, gY.p.data(), gC.p.data(), Y, dmin, conv, drop, screen, C, off, members, clusterOffsets,
             clusterAtoms, clusterAtomOffsets, clusterOwner, atomOwner, domain, domainOwner, flags, No, Nc, n, nd,
             kLimit, 0);
  mi_trmm1(&trace, F->table, W->table, off, off, F->col_list, F->row_start, n);
  if (master) std::printf("E2=%14.8lf\nE =%14.8lf\nE2=%14.8lf\n", 2.0 * E2, E + 2.0 * E2, 2.0 * trace);
  for (double& x : gY.data) x *= 2.0;
  for (double& x : gC.data) x *= 2.0;
  // 3.-5. The cluster orbitals, then the transforms, element by element.
  auto check = [&](Squares& P, const Squares& G, const char* name, bool orbitals) {
    double worst = 0.0;
    for (int64_t k = 0; k < P.size(); ++k) {
      const double keep = P.data[k];
      P.data[k] = keep + kStep;
      const double ep = orbitals ? e2(F, Yx.p.data(), P.p.data()) : e2(F, P.p.data(), Cx.p.data());
      P.data[k] = keep - kStep;
      const double em = orbitals ? e2(F, Yx.p.data(), P.p.data()) : e2(F, P.p.data(), Cx.p.data());
      P.data[k] = keep;
      const double d = G.data[k] - (ep - em) * kInverse;
      worst = std::max(worst, std::fabs(d));
      if (master) std::printf("%s(%5lld) = %15.12lf (%15.12lf)\n", name, static_cast<long long>(k + 1), G.data[k], d);
    }
    if (master) std::printf("max=%5.0e\n", worst), std::fflush(stdout);
  };
  check(Cx, gC, "Y", true);
  check(Yx, gY, "U", false);
  // 6.-7. W as the derivative by each stored element of a symmetric F.
  for (int32_t k = 0; k < W->count; ++k) W->table[0][k] *= 2.0;
  mi_scalm0(W->table, off, off, W->col_list, W->row_start, n, 0.5);
  double worst = 0.0;
  for (int p = 0; p < Nproc; ++p) {
    int32_t count = Iproc == p ? F->count : 0;
    mpi_message(&count, 1, kMsgInt32, p, 'b');
    for (int32_t j = 0; j < count; ++j) {
      double e[2];
      for (int side = 0; side < 2; ++side) {
        std::copy_n(F->table[0], F->count, Fx->table[0]);
        if (Iproc == p) {
          Fx->table[0][j] += side == 0 ? kStep : -kStep;
          mi_sym1(Fx->table, off, Fx->col_list, Fx->row_start, n);
        }
        e[side] = e2(Fx, Y, C);
      }
      double a = Iproc == p ? W->table[0][j] : 0.0;
      mpi_message(&a, 1, kMsgDouble, p, 'b');
      const double d = a - (e[0] - e[1]) * kInverse;
      worst = std::max(worst, std::fabs(d));
      if (master) std::printf("D(%5d;%2d) = %15.12lf (%15.12lf)\n", j + 1, p, a, d);
    }
  }
  if (master) std::printf("max=%5.0e\n", worst), std::fflush(stdout);
  arena_free(Fx);
}

}  // namespace qv
