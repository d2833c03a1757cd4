// The Hartree-Fock nuclear gradient. The stored road contracts derivative
// integrals with a two-particle density that replaced the integrals in the
// integral record; the record's header is checked against the basis by
// the readers, so a record of another basis stops instead of being read
// as if it fitted. Whether a word has a gradient is decided before the
// SCF, so that nobody waits for an SCF whose gradient cannot be formed.
// Tests: tests/scf/hartree_fock/hf_gradient_test.cpp and the decks
// tests/decks/hf_gradient_*.in.
#include "scf/hartree_fock/hf_gradient.hpp"

#include <cstdint>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "correlation/kernels/two_electron_gradient.hpp"
#include "integrals/one_electron/mixed_overlap_derivatives.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// Adds the terms of the nuclear gradient to a record that the master reads and writes, after a
// check of what the word allows. On the stored road intVxDI, ExSr and ExSab each load that record,
// add their term and write it back, so they need a gradient begun before them. GHF, the direct
// road, starts the record afresh with the one-electron terms and leaves the two-electron term to
// ExJKnn.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// The word's row says whether its method leaves D, W and a two-particle record.
bool hf_stored_gradient(const char* w) {
  const TheoryWord* t = theory_word(w);
  return t != nullptr && t->stored_gradient;
}

// CIS counts whatever its row says. A bench word can pass hf_stored_gradient and still be false
// here.
bool hf_word_gradient(const char* w) {
  const TheoryWord* t = theory_word(w);
  if (is(w, "CIS")) return true;
  return t != nullptr && t->stored_gradient && !t->bench && !t->energies_only;
}

void hf_gradient_check(const char* w, int level, int four, int direct, int v_typ) {
  if (level == 2) stop_together(" theory %s has no analytic Hessian (level 2)\n", w);
  if (level != 1) return;
  const bool cis = is(w, "CIS");
  if (!cis && !hf_stored_gradient(w)) stop_together(" theory %s has no analytic gradient\n", w);
  // CIS is refused for any nonzero four, HF only when direct is nonzero as well.
  if (four != 0 && (cis || (is(w, "HF") && direct != 0)))
    stop_together(" theory %s has no analytic gradient with %s and a four-component Hamiltonian\n", w,
                  cis ? "excited states" : "direct integrals");
  if (v_typ == 2 && direct == 0) stop_together(" theory %s has no analytic gradient with integral storage 2\n", w);
}

void intVxDI(double cut, const char* molecule, const char* basis, const char* record, const char* gradient, int four,
             int v_alg) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int64_t n3 = 3 * int64_t{m->natom};
  double* g = hf::master_block(n3);
  // The kernel adds to what g holds, so the record is loaded first; otherwise the write below
  // would lose the earlier terms.
  if (master) hf::get(gradient, 0, g, n3);
  timer("Two-Electron Gradient", '0');
  // v_alg is tested before the basis type, so v_alg = 1 takes the L1 kernel even for type 0. With
  // four nonzero the type plays no part.
  if (four == 0 && v_alg == 1)
    VffffxDI_L1(record, g, b, cut);
  else if (four == 0 && b->type == 0)
    VbbbbxDI(record, g, b, cut);
  else if (four == 0)
    VffffxDI(record, g, b, cut);
  else if (v_alg == 1)
    V4ffffxDI_L1(record, g, b, cut);
  else
    V4ffffxDI(record, g, b, cut);
  timer("Two-Electron Gradient", 'r');
  if (master) hf::put(gradient, 0, g, n3);
  hf::drop(g);
  arena_free(m);
}

void ExSr(double cut, const char* molecule, const char* basis, const char* weight, const char* gradient) {
  // This leaves before any collective call, so weight must be null on all processes or on none.
  if (weight == nullptr) return;
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int64_t n3 = 3 * int64_t{m->natom}, np = packed_size(b->nbf);
  double* w = arena_alloc<double>(3 * np + 2 * n3);
  double* g = w + 3 * np;
  double* add_on = g + n3;
  clear(add_on, n3, 0.0);
  if (master) {
    hf::get(weight, 0, w, 3 * np);
    hf::get(gradient, 0, g, n3);
  }
  // The term goes to a zeroed block of its own, which keeps the contributions already in g out of
  // the kernel's hands.
  SbbxrDNN3(add_on, w, b, cut);
  if (master) {
    add(g, add_on, n3, 1.0);
    hf::put(gradient, 0, g, n3);
  }
  arena_free(m);
}

void ExSab(double cut, const char* molecule, const char* basis, const char* basis1, const char* Wfp, const char* Wpp,
           const char* gradient) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  BasisBlock* b1 = rdbas(1, basis1, m);
  // Wfp joins two different bases and is a full rectangle, 40 weights for 10 by 4 functions; Wpp
  // lies within basis1 and is packed.
  const int64_t n3 = 3 * int64_t{m->natom}, nn = int64_t{b->nbf} * b1->nbf, np = packed_size(b1->nbf);
  double* w = arena_alloc<double>(nn + np + 2 * n3);
  double* wpp = w + nn;
  double* g = wpp + np;
  double* add_on = g + n3;
  clear(add_on, n3, 0.0);
  if (master) {
    hf::get(Wfp, 0, w, nn);
    hf::get(Wpp, 0, wpp, np);
    hf::get(gradient, 0, g, n3);
  }
  // Both overlap terms collect in add_on, so it is cleared once, before the first, and not between
  // them.
  SabxDNN(add_on, w, b, b1, cut);
  SbbxDNN(add_on, wpp, b1, cut);
  if (master) {
    add(g, add_on, n3, 1.0);
    hf::put(gradient, 0, g, n3);
  }
  arena_free(m);
}

void GHF(const char* molecule, const char* basis, const char* ecp, const char* Da, const char* Db, const char* W,
         double cut, const char* DaN, const char* DbN, const char* WaCIS, const char* WbCIS, const char* DaT,
         const char* DbT, const char* gradient, const double* field, int state, int closed) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int64_t n3 = 3 * int64_t{m->natom}, np = packed_size(b->nbf);
  double* g = arena_alloc<double>(n3 + 3 * np + 1);
  double* D = g + n3;
  double* Wt = D + np;
  double* part = Wt + np;
  if (master) {
    // Alpha blocks count twice for a closed shell.
    const double alpha = closed != 0 ? 2.0 : 1.0;
    // Adds a spin pair of packed blocks to a total. A closed shell never reads bname: an alpha
    // element 0.4 gives 0.8, while open-shell elements 0.4 and 0.3 give 0.7. The offset first
    // counts doubles, not blocks.
    auto gather = [&](double* to, const char* a, const char* bname, int64_t first, bool replace) {
      hf::get(a, first, part, np);
      if (replace) clear(to, np, 0.0);
      add(to, part, np, alpha);
      if (closed == 0) {
        hf::get(bname, first, part, np);
        add(to, part, np, 1.0);
      }
    };
    gather(D, Da, Db, 0, true);
    hf::get(W, 0, Wt, np);
    // States count from 1 and blocks from 0, so state 2 starts at np. Passing replace as false
    // keeps the ground-state part in D and Wt.
    if (state >= 1) {
      gather(D, DaN, DbN, (state - 1) * np, false);
      gather(Wt, WaCIS, WbCIS, (state - 1) * np, false);
    }
  }
  ExSTVm(m, b, ecp, D, Wt, g, cut, field, 1, 1);
  timer("Two-Electron Gradient", '0');
  // This overwrites the record, so it must come before ExJKnn, which is given the record's name
  // and adds its term there.
  if (master) hf::put(gradient, 0, g, n3);
  int64_t* counts = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  // state - 1 is the block index again; it is -1 for the ground state, where the last argument is
  // 0.
  ExJKnn(molecule, basis, gradient, Da, Db, DaN, cut, DbN, DaT, DbT, hf::kEstimates, counts, counts + Nproc + 1,
         state - 1, closed, state >= 1 ? 1 : 0);
  timer("Two-Electron Gradient", 'r');
  arena_free(m);
}

}  // namespace qv
