// Start orbitals from hybrid clusters. The clusters are formed on process 0
// and broadcast; each cluster is diagonalised and localised by its owner
// (the cost-balanced static owners) and the per-cluster results summed.
// The run is refused, with one line naming the cause, when the cluster
// search fails, when the largest cluster exceeds the "scf" key "nmax", when
// an occupied orbital lies above a virtual one within a cluster, and when
// the occupied list does not hold No orbitals.
//
// Tests: tests/models/qm/energy/n2b_start_orbitals_mpi_test.cpp (the rows
// orthonormal, No occupied, the occupied energy sum of the clusters, on 1,
// 2 and 3 processes).
#include "models/qm/energy/n2b/n2b_start_orbitals.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_transforms.hpp"
#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kFrobenius = 2;
constexpr int kTransformIterations = 128;
constexpr double kLocalisation = 1.0 / 1048576.0;  // 2^-20

void sum_all(double* v, int64_t n) {
  if (n <= 0) return;
  mpi_message(v, n, kMsgDouble, 0, '+');
  mpi_message(v, n, kMsgDouble, 0, 'b');
}

// Blocks over offsets, square (full) or packed, with their pointer table.
struct Store {
  std::vector<double> data;
  std::vector<double*> p;
  Store(const int32_t* off, int n, int kind) : p(std::max(n, 1)) {  // kind 0 packed, 1 square, 2 vector
    int64_t len = 0;
    for (int i = 0; i < n; ++i) len += size(off, i, kind);
    data.assign(len + 1, 0.0);
    for (int64_t i = 0, at = 0; i < n; ++i) p[i] = data.data() + at, at += size(off, i, kind);
  }
  static int64_t size(const int32_t* off, int i, int kind) {
    const int64_t m = off[i + 1] - off[i];
    return kind == 0 ? packed_size(m) : kind == 1 ? m * m : m;
  }
};

}  // namespace

void qm_n1_C0(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, int32_t* occOffsets, int32_t* virtOffsets, double** Heff,
              const int32_t* offsets, double b0, double b1, double tol, const int32_t* hcols, const int32_t* hrows,
              const int32_t* atomOwner, const int32_t* domain, const int32_t* domainOwner, int modeH, int No,
              int natoms, int nd, int nb, int nmax, int mode) {
  const int n = natoms, N = offsets[n], Nv = N - No;
  // 1.-2. Hybrid transforms Y; Hb, the kept blocks of Heff in whole rows.
  Store Y(offsets, n, 1);
  SparseBlockMatrix* Hk = nullptr;
  mi_movmmz(&Hk, Heff, offsets, offsets, hcols, hrows, b1, 0, n, kFrobenius);
  SparseBlockMatrix* Hb =
      mi_movmma(Hk->table, Hk->col_list, Hk->row_start, offsets, offsets, domain, domainOwner, n, nd, 1, 0);
  // 3.-4. The transforms, and Hb in the hybrid bases.
  qm_cHaa(Y.p.data(), Hb->table, offsets, Hb->col_list, Hb->row_start, atomOwner, tol, n, kTransformIterations);
  qm_n1_Haa(Hb->table, Hb->table, Y.p.data(), offsets, Hb->col_list, Hb->row_start, n, 1);
  // 5. The coupling table.
  std::vector<int32_t> table(static_cast<size_t>(N) * nb + 1), order(N + 1);
  qm_n1_iHaa(Hb->table, table.data(), order.data(), offsets, Hb->col_list, Hb->row_start, b0, b1, atomOwner, modeH, nb,
             n);
  arena_free(Hk);
  // 6.-7. The clusters on process 0.
  std::vector<int32_t> members(N + 1), coff(N + 2), atoms, aoff, cowner;
  int Nc = 0;
  if (master) {
    Nc = qm_nHaa(members.data(), coff.data(), table.data(), order.data(), nb, N);
    if (Nc < 0) stopf(" QM_N2C0: the clusters of the hybrid couplings could not be formed (%d)\n", Nc);
    mi_n_print(coff.data(), Nc, 4, 7);
    int largest = 0;
    for (int c = 0; c < Nc; ++c) largest = std::max(largest, coff[c + 1] - coff[c]);
    std::printf(" nmax = %d\n", largest);
    std::fflush(stdout);
    if (largest > nmax) stopf(" scf nmax = %d: a cluster of %d functions is larger\n", nmax, largest);
  }
  mpi_message(&Nc, 1, kMsgInt32, 0, 'b');
  bcast_ints(coff.data(), Nc + 1);
  bcast_ints(members.data(), N);
  // The atoms of every cluster and the owners.
  atoms.assign(std::max(N, 1), 0), aoff.assign(Nc + 1, 0), cowner.assign(std::max(Nc, 1), 0);
  mi_nrcm(atoms.data(), aoff.data(), members.data(), coff.data(), offsets, n, Nc);
  if (master) qm_p0Hm(cowner.data(), coff.data(), Nproc, Nc);
  bcast_ints(cowner.data(), Nc);
  // 8.-10. The cluster Hamiltonians, diagonalised by their owners.
  Store Hcl(coff.data(), Nc, 0), Q(coff.data(), Nc, 1), e(coff.data(), Nc, 2);
  std::vector<int32_t> pairs(2 * static_cast<size_t>(N) + 2);
  i2list(pairs.data(), members.data(), coff.data(), Nc);
  qm_n1_HBm(Hcl.p.data(), Heff, Y.p.data(), offsets, pairs.data(), hcols, hrows, nullptr, n);
  sum_all(Hcl.data.data(), static_cast<int64_t>(Hcl.data.size()) - 1);
  qm_eCm(Q.p.data(), e.p.data(), Hcl.p.data(), coff.data(), cowner.data(), Nc);
  sum_all(Q.data.data(), static_cast<int64_t>(Q.data.size()) - 1);
  sum_all(e.data.data(), static_cast<int64_t>(e.data.size()) - 1);
  // 11. Aufbau over all cluster orbitals.
  std::vector<int32_t> flags(N + 1), counts(Nc + 1);
  if (master) {
    OrbitalEnergySummary sum;
    qm_oem(flags.data(), &sum, e.data.data(), No, N);
    std::printf(" Eo = %17.10lf\n Ev = %17.10lf\n eo = %13.10lf\n ev = %13.10lf\n", sum.Eo, sum.Ev, sum.eo, sum.ev);
    std::fflush(stdout);
    if (qm_nom(counts.data(), flags.data(), coff.data(), Nc) < 0) {
      for (int c = 0; c < Nc; ++c) {
        bool virt = false;
        for (int p = coff[c]; p < coff[c + 1]; ++p) {
          if (flags[p] == 1 && virt)
            stopf(" QM_N2C0: cluster %d holds an occupied orbital above a virtual one\n", c + 1);
          virt |= flags[p] == 0;
        }
      }
    }
  }
  bcast_ints(counts.data(), Nc);
  bcast_ints(flags.data(), N);
  // 12.-13. Localised within each cluster; one atom per orbital.
  qm_locCm(Q.p.data(), coff.data(), counts.data(), cowner.data(), Nc, kLocalisation);
  sum_all(Q.data.data(), static_cast<int64_t>(Q.data.size()) - 1);
  std::vector<int32_t> assign(N + 1, 0), atomOf(N + 1), occ(std::max(No, 1)), virt(std::max(Nv, 1));
  qm_iCnm(Q.p.data(), assign.data(), coff.data(), cowner.data(), Nc);
  mpi_message(assign.data(), N, kMsgInt32, 0, '+');
  if (master) {
    qm_krcm(atomOf.data(), assign.data(), members.data(), offsets, n);
    const int found = qm_orcm(occ.data(), virt.data(), atomOf.data(), flags.data(), N);
    if (found != No) stopf(" QM_N2C0: %d occupied orbitals found for %d electron pairs\n", found, No);
  }
  bcast_ints(atomOf.data(), N);
  bcast_ints(occ.data(), No);
  bcast_ints(virt.data(), Nv);
  // 14.-15. The coefficient matrices, the only blocks left.
  SparseBlockMatrix *O = nullptr, *V = nullptr;
  if (mode == 1) {
    qm_n1_BCn(&O, Y.p.data(), Q.p.data(), offsets, occOffsets, members.data(), coff.data(), atoms.data(), aoff.data(),
              atomOf.data(), occ.data(), atomOwner, No, n, Nc);
    qm_n1_BCn(&V, Y.p.data(), Q.p.data(), offsets, virtOffsets, members.data(), coff.data(), atoms.data(), aoff.data(),
              atomOf.data(), virt.data(), atomOwner, Nv, n, Nc);
  } else {
    qm_n1_BC1(&O, Y.p.data(), Q.p.data(), offsets, members.data(), coff.data(), atoms.data(), aoff.data(),
              atomOf.data(), occ.data(), atomOwner, No, Nc);
    qm_n1_BC1(&V, Y.p.data(), Q.p.data(), offsets, members.data(), coff.data(), atoms.data(), aoff.data(),
              atomOf.data(), virt.data(), atomOwner, Nv, Nc);
  }
  *Co = O;
  *Cv = V;
}

}  // namespace qv
