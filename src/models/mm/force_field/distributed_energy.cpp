// The distributed MM energy. Each kernel works on this process's share of
// the atoms and adds derivatives of the energy by the per-atom quantities
// (gn by the overlap sums, v by the charges, VM by the multipoles, f by the
// induced dipoles, W by the dispersion factors) into accumulators; every
// quantity is summed over the processes and broadcast before it is read,
// and the energy is assembled from dot products of quantities and
// accumulators. The bare interactions of all pairs come from the Cartesian
// multipole sum; the kernels of the bonded and near pairs add only what
// differs from it. The induced dipoles take one step in the field of the
// permanent charges and multipoles (their mutual field is left out, as on
// the serial path).
// Tests: tests/models/mm/force_field/distributed_energy_test.cpp (against
// the serial energy and differences of the energy), decks
// tests/decks/model_energies/mm_distributed_*.
#include "models/mm/force_field/distributed_energy.hpp"

#include <algorithm>
#include <cstring>

#include "models/mm/force_field/cartesian_multipoles.hpp"
#include "models/mm/force_field/charge_electrostatics.hpp"
#include "models/mm/force_field/dispersion.hpp"
#include "models/mm/force_field/distributed_charges.hpp"
#include "models/mm/force_field/induced_dipoles.hpp"
#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/multipole_electrostatics.hpp"
#include "models/mm/force_field/multipole_terms.hpp"
#include "models/mm/force_field/overlap_terms.hpp"
#include "models/mm/force_field/pair_energy_terms.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Sum over the processes on the master, then broadcast.
void allsum(double* x, int64_t n) {
  if (Nproc <= 1 || n <= 0) return;
  mpi_message(x, n, kMsgDouble, 0, '+');
  mpi_message(x, n, kMsgDouble, 0, 'b');
}

void mastersum(double* x, int64_t n) {
  if (Nproc > 1 && n > 0) mpi_message(x, n, kMsgDouble, 0, '+');
}

// The all-pairs sum, in batches of eight pairs where every degree allows.
void all_pairs(double* V, const double* Q, const double* x, const int32_t* Lv, const int32_t* Lq,
               const int32_t* owner, int N) {
  const bool batched = std::all_of(Lv, Lv + N, [](int32_t l) { return l <= 3; });
  if (batched)
    mm_Vnn2_8(V, Q, x, Lv, Lq, owner, N);
  else
    mm_Vnn2(V, Q, x, Lv, Lq, owner, N);
}

}  // namespace

void mm_energy(double* Eout, double* dipole, double* gradient, const MoleculeBlock* mol, const MmData* b) {
  timer("MM", '-');
  MmMolecule m{};
  mm_setup(&m, mol, b, 1);
  const MmSystem& s = m.system;
  const int N = s.N;
  const int64_t K = 3 * int64_t{N};
  const int32_t *L = m.L, *pol = m.L1;
  const int nL = m.nL, nL1 = m.nL1;

  // Degree lists of the Cartesian blocks and the owners of the all-pairs rows.
  int32_t* ints = arena_alloc<int32_t>(3 * int64_t{N} + 1);
  int32_t *Lp1 = ints, *Lmp1 = ints + N, *owner = ints + 2 * N;
  mm_Ln(Lp1, L, L, 1, N);
  mm_Ln(Lmp1, L, pol, 1, N);
  const int cL = mm_nl(nullptr, L, N), cpol = mm_nl(nullptr, pol, N), cLp1 = mm_nl(nullptr, Lp1, N),
            cLmp1 = mm_nl(nullptr, Lmp1, N);
  mm_kn(owner, s.atom_type, b->A, N, Nproc);

  const int64_t total = 6 * int64_t{N} + 2 * int64_t{nL} + 6 * int64_t{nL1} + cL + cpol + std::max(cLmp1, cLp1) + 1;
  double* work = arena_alloc<double>(total);
  std::fill(work, work + total, 0.0);
  double *n = work, *gn = n + N, *q = gn + N, *v = q + N, *w = v + N, *W = w + N;
  double *M = W + N, *VM = M + nL, *A = VM + nL, *A1 = A + 2 * nL1, *p = A1 + 2 * nL1, *f = p + nL1;
  double *C = f + nL1, *Cp = C + cL, *U = Cp + cpol;
  double* g = gradient;
  std::fill(g, g + K, 0.0);

  // Overlap sums, charges, permanent multipoles.
  mm_O(n, nullptr, nullptr, s);
  allsum(n, N);
  mm_Q0(q, nullptr, nullptr, m.formal_charge, s);
  allsum(q, N);
  mm_Qm(M, nullptr, nullptr, nullptr, n, L, s);
  allsum(M, nL);

  // Energy terms: what is linear in q and M counts once through the halves
  // taken before and after the interactions are added to v and VM.
  double E = 0;
  mm_E0(&E, g, gn, v, n, q, s);
  mm_Um(VM, g, M, L, s);
  E += dotseq(n, gn, N) + dotseq(q, v, N) / 2 + dotseq(M, VM, nL) / 2;

  // Near pairs: the damped charge and multipole interactions, and their
  // part of the field at the polarisable atoms.
  mm_V001(v, g, q, s);
  mm_Vm01(VM, v, g, M, q, L, 0, s);
  mm_Vmm1(VM, VM, g, M, M, L, L, 0, s);
  mm_Vm01(f, nullptr, nullptr, nullptr, q, pol, 1, s);
  mm_Vmm1(f, nullptr, nullptr, nullptr, M, pol, L, 1, s);

  // All pairs, bare: potentials of the permanent charges and multipoles.
  mm_qnl(C, q, L, nullptr, N, 1, 1.0);
  mm_qnl(C, M, L, L, N, 1, 1.0);
  all_pairs(U, C, s.coordinates, Lmp1, L, owner, N);
  mm_qnl(U, v, Lmp1, nullptr, N, -1, 1.0);
  mm_qnl(U, VM, Lmp1, L, N, -1, 1.0);
  mm_qnl(U, f, Lmp1, pol, N, -1, 1.0);
  mm_uqxn(g, U, C, Lmp1, L, N, 1.0);
  E += dotseq(q, v, N) / 2 + dotseq(M, VM, nL) / 2;

  // Induced dipoles, one step on the master: p = -A(q) f.
  mastersum(f, nL1);
  if (master) {
    mm_h1(A, A1, nullptr, q, s.atom_type, pol, b, N);
    mm_h1mul(A, f, nullptr, p, pol, N, -1.0, 1, 1);
    E += dotseq(p, f, nL1) / 2;
    mm_h1mul(A1, f, f, v, pol, N, -0.5, 1, 0);
  }
  if (Nproc > 1 && nL1 > 0) mpi_message(p, nL1, kMsgDouble, 0, 'b');

  // The induced dipoles against the charges and multipoles: near pairs,
  // then all pairs in both directions.
  mm_Vm01(nullptr, v, g, p, q, pol, 1, s);
  mm_Vmm1(nullptr, VM, g, p, M, pol, L, 1, s);
  mm_qnl(Cp, p, pol, pol, N, 1, 1.0);
  mm_uqxn(g, U, Cp, Lmp1, pol, N, 1.0);
  std::fill(U, U + cLp1, 0.0);
  all_pairs(U, Cp, s.coordinates, Lp1, pol, owner, N);
  mm_qnl(U, v, Lp1, nullptr, N, -1, 1.0);
  mm_qnl(U, VM, Lp1, L, N, -1, 1.0);
  mm_uqxn(g, U, C, Lp1, L, N, 1.0);

  // Dispersion over w = c6 (q - cq).
  mm_q6(w, q, s.atom_type, b, N, 1);
  mm_V61(W, g, w, s);
  mm_V62(W, g, w, s.coordinates, N);
  E += dotseq(w, W, N) / 2;
  mm_q6(W, v, s.atom_type, b, N, -1);

  // Backward passes: charges, multipoles, overlap sums.
  allsum(v, N);
  allsum(VM, nL);
  mm_Q0(nullptr, v, g, m.formal_charge, s);
  mm_Qm(nullptr, VM, g, gn, n, L, s);
  allsum(gn, N);
  mm_O(nullptr, gn, g, s);
  mastersum(&E, 1);
  mastersum(g, K);

  if (master) {
    std::fill(dipole, dipole + 3, 0.0);
    mm_q1r(dipole, q, s.coordinates, N);
    mm_qm1r(dipole, M, L, N);
    mm_qm1r(dipole, p, pol, N);
  }
  *Eout = E;
  arena_free(m.arena);
  timer("MM", '+');
}

}  // namespace qv
