// rCItest: the restricted bench. It allocates the restricted record set,
// prepares the orbitals its local words ask for (localised occupied and
// virtual orbitals, projected atomic orbitals), fills the blocks with
// rCIInt, runs the method once through rCIEnergy, then the finite-difference
// checks its word asks for, and frees every record it made, newest first, so
// that the store leaves as it came.
// Tests: tests/decks/correlation/r_bench_*.in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "correlation/mo_methods/mmp2_blocks.hpp"
#include "correlation/mo_methods/rci_checks.hpp"
#include "correlation/mo_methods/rci_energy.hpp"
#include "correlation/mo_methods/rci_int.hpp"
#include "correlation/mo_methods/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/atomic_populations.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/local/local_domains.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

struct Block {
  const char* name;
  int64_t doubles;
};

}  // namespace

void rCItest(const char* C, const char* e, const char* S, const char* F, const char* V, const char* X,
             const char* T, const char* J, const char* W, const char* method, double* Eout, int Nat, int N, int Nc,
             int No, int Ns, int k) {
  if (Nproc != 1) stop_together(" theory R_%s: the restricted bench runs on one process, not %d\n", method, Nproc);
  int Nv = N - Nc - No;
  // 1: the virtual space is the N projected atomic orbitals; -1 localised
  // occupied and virtual orbitals.
  int local = 0;
  if (is(method, "LMP2")) {
    local = 1;
    Nv = N;
  } else if (is(method, "OLMP2") || is(method, "POOOO_L") || is(method, "MP2_DIAG_L")) {
    local = -1;
  }
  std::printf(" No=%2d, Nv=%2d\n", No, Nv);
  std::fflush(stdout);

  const int64_t o = No, v = Nv, oo = o * o, vo = v * o, vv = v * v;
  const Mmp2Blocks mb = rci_mmp2_blocks(method);
  const Block blocks[] = {
      {mo::kFoo, 4 * oo},         {mo::kFvo, 4 * vo},         {mo::kFvv, 4 * vv},        {mo::kRoooo, oo * oo},
      {mo::kRvooo, vo * oo},      {mo::kRvovo, vo * vo},      {mo::kRvvoo, vv * oo},     {mo::kRvvvo, vv * vo},
      {mo::kRvvvv, vv * vv},      {mo::kDoo, oo},             {mo::kDvo, vo},            {mo::kDvv, vv},
      {mo::kPoooo, oo * oo},      {mo::kPvooo, vo * oo},      {mo::kPvovo, vo * vo},     {mo::kPvvoo, vv * oo},
      {mo::kPvvvo, vv * vo},      {mo::kPvvvv, vv * vv},      {mo::kTvo, vo},            {mo::kTvvoo, vv * oo},
      {mo::kYvo, vo},             {mo::kYvvoo, vv * oo},      {mo::kSvv, vv},            {mo::kVoo, mb.oo * oo},
      {mo::kVvv, mb.vv * vv},     {mo::kXoo, oo},             {mo::kXvv, vv},
  };
  for (const Block& b : blocks) disk_alloc(b.name, 8 * b.doubles);

  // PT4SDQ_V: virtual orbitals that diagonalise J ("FJ") in their space,
  // their energies its zeroth order; the caller's orbitals and energies keep them.
  const bool semicanonical = is(method, "PT4SDQ_V");
  if (semicanonical) {
    diagFoo(J, C, nullptr, e, N, Nc + No, Nv);
    disk_alloc(mo::kPtEv, 8 * int64_t{N});
    double* ev = arena_alloc<double>(N);
    disk_read(e, 0, ev, 8 * int64_t{N});
    disk_write(mo::kPtEv, 0, ev + Nc + No, 8 * int64_t{Nv});
    arena_free(ev);
  }
  const char* coefficients = C;
  if (local != 0) {
    const int nvirt = N - Nc - No;
    const int64_t nn = int64_t{N} * N;
    disk_alloc(mo::kLocCno, 8 * nn);
    disk_alloc(mo::kLocCoo, 8 * oo);
    disk_alloc(mo::kLocCvv, 8 * int64_t{nvirt} * nvirt);
    disk_alloc(mo::kLocBmm, 8 * nn);
    disk_alloc(mo::kLocSmm, 8 * packed_size(N));
    disk_alloc(mo::kLocFmm, 8 * packed_size(N));
    localCno(mo::kLocCno, mo::kLocCoo, C, X, Nc, No, N);
    Spop(S, mo::kLocCno, basis_rec::kAtomFunctions, Nat, N, Nc, No, 0);
    localCno(mo::kLocCno, mo::kLocCvv, C, X, Nc + No, nvirt, N);
    projCno(S, F, C, mo::kLocSmm, mo::kLocFmm, mo::kLocBmm, N, Nc + No);
    coefficients = mo::kLocCno;
  }
  timer("MO blocks", '-');
  rCIInt(mo::kFoo, mo::kFvo, mo::kFvv, mo::kSvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo,
         mo::kRvvvv, mo::kVoo, mo::kVvv, coefficients, mo::kLocBmm, S, F, V, X, T, J, W, N, Nc, No,
         local == 1 ? 1 : 0);
  timer("MO blocks", '+');

  // The MMP2 family starts its zeroth order at the Fock blocks.
  if (is(method, "MMP2") || is(method, "MMP2(CCD)")) {
    double* f = arena_alloc<double>(oo + vv);
    disk_read(mo::kFoo, 0, f, 8 * oo);
    disk_read(mo::kFvv, 0, f + oo, 8 * vv);
    disk_write(mo::kVoo, 0, f, 8 * oo);
    disk_write(mo::kVvv, 0, f + oo, 8 * vv);
    arena_free(f);
  }
  // MMP2J: Vvv = Fvv - J with J its second block; MMP2C(CCD): the direction
  // blocks of r_FcMMP2 (mmp2_blocks.cpp says what each holds).
  rci_Vmmp2(method, mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvovo, mo::kVoo, mo::kVvv, No, Nv);
  const RciRecords r{mo::kFoo,   mo::kFvo,   mo::kFvv,   mo::kSvv,   mo::kPtEv,  mo::kRoooo, mo::kRvooo,
                     mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv, mo::kVoo,   mo::kVvv,   mo::kTvo,
                     mo::kTvvoo, mo::kDoo,   mo::kDvo,   mo::kDvv,   mo::kPoooo, mo::kPvooo, mo::kPvvoo,
                     mo::kPvovo, mo::kPvvvo, mo::kPvvvv, mo::kXoo,   mo::kXvv,   mo::kYvo,   mo::kYvvoo};
  double* E = arena_alloc<double>(int64_t{Ns} + 1);
  clear(E, int64_t{Ns} + 1, 0.0);
  timer("MO method", '-');
  rCIEnergy(r, method, E, Nat, No, Nv, k, Ns);
  timer("MO method", '+');
  Eout[0] = E[0];
  arena_free(E);
  rci_checks(r, method, Nat, No, Nv, k, Ns);

  if (local != 0) {
    disk_free(mo::kLocFmm);
    disk_free(mo::kLocSmm);
    disk_free(mo::kLocBmm);
    disk_free(mo::kLocCvv);
    disk_free(mo::kLocCoo);
    disk_free(mo::kLocCno);
  }
  if (semicanonical) disk_free(mo::kPtEv);
  for (int b = static_cast<int>(std::size(blocks)) - 1; b >= 0; --b) disk_free(blocks[b].name);
}

}  // namespace qv
