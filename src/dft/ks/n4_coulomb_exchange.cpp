// Four-index Coulomb and exact exchange of the DFT_N4 model.
//
// Thin drivers over the direct engines: the master reads the densities, the
// engines (which broadcast, share the work and sum onto the master) compute,
// the master writes. The exchange engines work on shell-blocked squares
// (block_index.hpp); densities travel packed and are unpacked on every
// process, results are packed before the sum, so one sum moves N(N+1)/2
// doubles per matrix. The screening data of exchange (shell-pair estimates
// and the block-pair process table) are made once per geometry, on the
// first exchange build, and read back by every later exchange call, the
// gradient's included, so the work division never changes inside one SCF.
// Tests: tests/dft/ks/n4_terms_test.cpp.
#include "dft/ks/n4_coulomb_exchange.hpp"

#include <cstdint>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/direct_exchange.hpp"

namespace qv {

namespace {

// Carries packed densities from records through the direct engines and writes Coulomb or exchange
// matrices, gradients and second derivatives back. The Coulomb routines keep their matrices on the
// master and leave communication to the engine; the exchange routines spread the densities
// themselves, using the index arrays of ExchangePlan. dfn4_FJ replaces its result and dfn4_FK does
// so unless accumulate is set, while the derivative routines start from what their record holds,
// so a caller must clear or fill that record first. A dfn4_FK call with estimate set must come
// before any call that reads the table.
void get(const char* name, int64_t first, void* p, int64_t bytes) {
  if (bytes > 0) disk_read(name, first, p, bytes);
}
// An empty block is skipped, so a count of zero never reaches the record store.
void put(const char* name, int64_t first, const void* p, int64_t bytes) {
  if (bytes > 0) disk_write(name, first, p, bytes);
}

// The engines' operator: null stays null.
CoulombAttenuation* operator_of(const ExchangeAttenuation* a, CoulombAttenuation* op) {
  // On null, op stays untouched. Otherwise the result points into the caller's op, which must
  // outlive the engine call.
  if (a == nullptr) return nullptr;
  *op = {a->inverse_range2, a->w_full, a->w_erf};
  return op;
}

// The shell index of the blocked squares and the block-pair table, read on
// the master and broadcast (every process owns copies, in the arena).
struct ExchangePlan {
  int32_t* offsets = nullptr;  // nsh nsh + 1 block offsets, then nsh sizes
  int32_t* table = nullptr;    // ngroups (ngroups + 1)/2 process numbers
  // The number of table entries, not bytes: four groups give 10 entries, or 40 bytes of int32.
  int64_t ntable = 0;
};

// Allocates both arrays but fills only the offsets; the table has no contents until Nbbbb or
// read_table supplies them. The caller frees both.
ExchangePlan plan_arrays(const BasisBlock* b) {
  ExchangePlan p;
  const int nsh = b->nshell;
  // With a null array bfNl is used for its count alone; dfn4_FK calls it again with an array to
  // get the groups.
  const int groups = bfNl(nullptr, b->atoms, b->natom);
  p.ntable = packed_size(groups);
  p.table = arena_alloc<int32_t>(p.ntable + 1);
  // One buffer for offsets and sizes: three shells take 9 + 1 offsets and then 3 sizes, 13 in all.
  // Freeing p.offsets therefore releases the sizes too.
  p.offsets = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1 + nsh);
  nnind(p.offsets, p.offsets + int64_t{nsh} * nsh + 1, b->fshell, nsh);
  return p;
}

void read_table(ExchangePlan& p, const char* table) {
  // The table must have been made for the same grouping of atoms, because its length is computed
  // from the basis and not read from the record.
  if (master) get(table, 0, p.table, 4 * p.ntable);
  mpi_message(p.table, p.ntable, kMsgInt32, 0, 'b');
}

// Packed density of record name at matrix k into slot t of nd interleaved
// blocked squares, on every process.
void unpack_density(double* squares, double* packed, const char* name, int64_t k, int t, int nd,
                    const BasisBlock* b, const ExchangePlan& p) {
  const int64_t np = packed_size(b->nbf);
  // Matrices lie one after another in the record: with 4 basis functions np is 10, so matrix k = 2
  // begins at byte 160.
  if (master) get(name, 8 * k * np, packed, 8 * np);
  mpi_message(packed, np, kMsgDouble, 0, 'b');
  // The last argument 1 goes from packed to blocked form; the result loops pass 0 there to go
  // back.
  nnmat(packed, squares, b->fshell, p.offsets, t, nd, 0, 1, b->nshell, 0, 1);
}

// The engines' primitive-pair threshold, that of the SCF builds.
double exchange_pair_cut(const BasisBlock* b, double cutoff) {
  const int64_t nq = packed_size(b->nshell);
  double* q = arena_alloc<double>(nq + 1);
  // The estimates are computed for the current basis and geometry instead of being read, so the
  // derivative routines need only the table record. The broadcast gives every process the same
  // threshold.
  QffNN(b, q, cutoff);
  mpi_message(q, nq, kMsgDouble, 0, 'b');
  const double cut = pair_threshold(q, nq, cutoff);
  arena_free(q);
  return cut;
}

}  // namespace

void dfn4_FJ(const char* result, const char* density, const char* molecule, const char* basis, int nmat,
             double cutoff, double screen_cut) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int64_t np = packed_size(b->nbf), count = int64_t{nmat} * np;
  // Results fill the first count doubles and densities the next. Workers hold no buffer and pass
  // null to the engine.
  double* work = master ? arena_alloc<double>(2 * count + 1) : nullptr;
  if (master) {
    clear(work, count, 0.0);
    get(density, 0, work + count, 8 * count);
  }
  // A negative screen_cut means none was given and cutoff takes its place; zero is used as it
  // stands. In dfn4_FK zero also falls back to cutoff.
  JbbsNN(work, master ? work + count : nullptr, b, nmat, cutoff, screen_cut >= 0.0 ? screen_cut : cutoff);
  if (master) {
    put(result, 0, work, 8 * count);
    arena_free(work);
  }
  arena_free(b);
  arena_free(mol);
}

void dfn4_ExJ(const char* gradient, const char* density, const char* molecule, const char* basis, double cutoff) {
  timer("Coulomb-type Gradient", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int64_t np = packed_size(b->nbf), ng = 3 * int64_t{mol->natom};
  // The gradient comes first and the density behind it, so the one pointer serves the reads, the
  // engine and the write.
  double* work = master ? arena_alloc<double>(ng + np + 1) : nullptr;
  if (master) {
    get(gradient, 0, work, 8 * ng);
    get(density, 0, work + ng, 8 * np);
  }
  JbbxDNN(work, master ? work + ng : nullptr, b, cutoff);
  if (master) {
    put(gradient, 0, work, 8 * ng);
    arena_free(work);
  }
  arena_free(b);
  arena_free(mol);
  timer("Coulomb-type Gradient", 'r');
}

void dfn4_ExyJ(const char* hessian, const char* density, const char* molecule, const char* basis, double cutoff) {
  timer("Coulomb-type 2nd Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  // The Hessian is a packed triangle over all coordinates: two atoms have 6 of them and 21
  // elements.
  const int64_t np = packed_size(b->nbf), nh = packed_size(3 * int64_t{mol->natom});
  double* work = master ? arena_alloc<double>(nh + np + 1) : nullptr;
  if (master) {
    get(hessian, 0, work, 8 * nh);
    get(density, 0, work + nh, 8 * np);
  }
  JbbxyDNN(work, master ? work + nh : nullptr, b, cutoff);
  if (master) {
    put(hessian, 0, work, 8 * nh);
    arena_free(work);
  }
  arena_free(b);
  arena_free(mol);
  timer("Coulomb-type 2nd Derivatives", 'r');
}

void dfn4_FxJ(const char* derivatives, const char* density, const char* molecule, const char* basis,
              double cutoff) {
  timer("Coulomb-type 1st Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  // One packed matrix per nuclear coordinate: two atoms and 4 basis functions make 6 * 10 = 60
  // doubles, all held on the master.
  const int64_t np = packed_size(b->nbf), nx = 3 * int64_t{mol->natom} * np;
  double* work = master ? arena_alloc<double>(nx + np + 1) : nullptr;
  if (master) {
    get(derivatives, 0, work, 8 * nx);
    get(density, 0, work + nx, 8 * np);
  }
  JbbxNN(work, master ? work + nx : nullptr, b, cutoff);
  if (master) {
    put(derivatives, 0, work, 8 * nx);
    arena_free(work);
  }
  arena_free(b);
  arena_free(mol);
  timer("Coulomb-type 1st Derivatives", 'r');
}

// Builds nmat exchange matrices per spin in one engine pass and, when coulomb is named, a Coulomb
// matrix along with them. Every process must call it with the same flags, because they decide
// which collective steps are run.
void dfn4_FK(const char* resultA, const char* resultB, const char* densityA, const char* densityB,
             const char* estimates, const char* table, double factor, double cutoff, const char* molecule,
             const char* basis, const ExchangeAttenuation* attenuation, int estimate, int nmat, int closed,
             int accumulate, int screen, const char* coulomb, double screen_cut) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int n = b->nbf, nsh = b->nshell;
  // Open-shell slots alternate between the spins: even k is alpha, odd k is beta, and k / 2 is the
  // matrix number. Slot 3 is thus beta matrix 1.
  const int nd = closed != 0 ? nmat : 2 * nmat;
  const int64_t np = packed_size(n), nn = int64_t{n} * n, nq = packed_size(nsh);
  int64_t* load = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  ExchangePlan p = plan_arrays(b);
  double* q = arena_alloc<double>(nq + 1);
  // This branch makes the estimates and the table and stores them; the other reads both back, so
  // the records must already exist when estimate is 0.
  if (estimate != 0) {
    timer("integral estimates", '0');
    timer("integral estimates", '-');
    QffNN(b, q, cutoff);
    // Has to come before Nbbbb, which runs on every process and must work from the same estimates
    // everywhere to give the same table.
    mpi_message(q, nq, kMsgDouble, 0, 'b');
    int32_t* groups = arena_alloc<int32_t>(p.ntable + 2);
    const int ngroups = bfNl(groups, b->atoms, b->natom);
    Nbbbb(q, b->fshell, groups, p.table, load, load + Nproc + 1, cutoff, nsh, ngroups, 1);
    arena_free(groups);
    timer("integral estimates", '+');
    timer("integral estimates", 'r');
    if (master) {
      put(estimates, 0, q, 8 * nq);
      put(table, 0, p.table, 4 * p.ntable);
    }
  } else {
    if (master) get(estimates, 0, q, 8 * nq);
    mpi_message(q, nq, kMsgDouble, 0, 'b');
    read_table(p, table);
  }
  const double pair_cut = pair_threshold(q, nq, cutoff);

  // One allocation holds the result squares, the density squares and a packed matrix, so freeing F
  // releases D and packed as well.
  double* F = arena_alloc<double>(2 * int64_t{nd} * nn + np + 1);
  double* D = F + int64_t{nd} * nn;
  double* packed = D + int64_t{nd} * nn;
  for (int k = 0; k < nd; ++k) {
    const bool beta = closed == 0 && k % 2 == 1;
    unpack_density(D, packed, beta ? densityB : densityA, closed != 0 ? k : k / 2, k, nd, b, p);
  }
  clear(F, int64_t{nd} * nn, 0.0);
  double* J = coulomb != nullptr ? arena_alloc<double>(nn) : nullptr;
  if (J != nullptr) clear(J, nn, 0.0);
  CoulombAttenuation op{};
  // The estimates q are lent to the engine, not copied here, so q is freed only after the build.
  // The structure is passed on only if screen is nonzero.
  const ExchangeScreen density_screen{q, screen_cut > 0.0 ? screen_cut : cutoff, nullptr, screen == 2};
  FKff_L1(F, D, operator_of(attenuation, &op), b, p.offsets, p.table, pair_cut, nd,
          screen != 0 ? &density_screen : nullptr, J);
  double* old = master ? arena_alloc<double>(np + 1) : nullptr;
  if (J != nullptr) {
    nnmat(packed, J, b->fshell, p.offsets, 0, 1, 0, 1, nsh, 0, 0);
    mpi_message(packed, np, kMsgDouble, 0, '+');
    if (master) {
      // J + J^T = J(D)/2 and the total density is 2 D.
      scale(packed, np, 4.0);
      // The accumulate flag governs the Coulomb record too. The old contents are added after
      // scaling, so they are not multiplied by 4.
      if (accumulate != 0) {
        get(coulomb, 0, old, 8 * np);
        add(packed, old, np, 1.0);
      }
      put(coulomb, 0, packed, 8 * np);
    }
  }
  for (int k = 0; k < nd; ++k) {
    nnmat(packed, F, b->fshell, p.offsets, k, nd, 0, 1, nsh, 0, 0);
    // The sum is collective and must be reached by every process for each k; the workers leave the
    // pass just after it.
    mpi_message(packed, np, kMsgDouble, 0, '+');
    if (!master) continue;
    const bool beta = closed == 0 && k % 2 == 1;
    const char* target = beta ? resultB : resultA;
    const int64_t at = 8 * (closed != 0 ? k : k / 2) * np;
    // Scaling before the old matrix is added leaves the old part as it was: factor 0.25, a new
    // element of 2.0 and an old one of 1.0 give 1.5.
    scale(packed, np, factor);
    if (accumulate != 0) {
      get(target, at, old, 8 * np);
      add(packed, old, np, 1.0);
    }
    put(target, at, packed, 8 * np);
  }
  if (old != nullptr) arena_free(old);
  if (J != nullptr) arena_free(J);
  arena_free(F);
  arena_free(q);
  arena_free(p.offsets);
  arena_free(p.table);
  arena_free(load);
  arena_free(b);
  arena_free(mol);
}

void dfn4_ExK(const char* gradient, const char* densityA, const char* densityB, const char* table,
              const char* molecule, const char* basis, double factor, double cutoff,
              const ExchangeAttenuation* attenuation, int closed) {
  timer("Two-Electron Gradient", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int n = b->nbf, nspin = closed != 0 ? 1 : 2;
  const int64_t np = packed_size(n), nn = int64_t{n} * n, ng = 3 * int64_t{mol->natom};
  ExchangePlan p = plan_arrays(b);
  // The work division comes from the table of an earlier dfn4_FK call; only the pair threshold is
  // computed here.
  read_table(p, table);
  double* D = arena_alloc<double>(nspin * nn + np + ng + 1);
  double* packed = D + nspin * nn;
  double* G = packed + np;
  // Loading the old gradient first makes the exchange term an addition to it. Only the master's G
  // is filled, and workers hand the engine null.
  if (master) get(gradient, 0, G, 8 * ng);
  unpack_density(D, packed, densityA, 0, 0, nspin, b, p);
  if (nspin == 2) unpack_density(D, packed, densityB, 0, 1, nspin, b, p);
  const double pair_cut = exchange_pair_cut(b, cutoff);
  CoulombAttenuation op{};
  ExKff_L1(master ? G : nullptr, D, operator_of(attenuation, &op), b, p.offsets, p.table, factor, pair_cut, closed);
  if (master) put(gradient, 0, G, 8 * ng);
  arena_free(D);
  arena_free(p.offsets);
  arena_free(p.table);
  arena_free(b);
  arena_free(mol);
  timer("Two-Electron Gradient", 'r');
}

}  // namespace qv

namespace qv {

void dfn4_ExyK(const char* hessian, const char* densityA, const char* densityB, const char* table,
               const char* molecule, const char* basis, double factor, double cutoff,
               const ExchangeAttenuation* attenuation, int closed) {
  timer("Two-Electron 2nd Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int n = b->nbf, nspin = closed != 0 ? 1 : 2;
  const int64_t np = packed_size(n), nn = int64_t{n} * n, nh = packed_size(3 * int64_t{mol->natom});
  ExchangePlan p = plan_arrays(b);
  read_table(p, table);
  // Holds the density squares, one packed matrix for unpacking and the Hessian triangle, in that
  // order. Packed is reused for the second spin once the first is unpacked.
  double* D = arena_alloc<double>(nspin * nn + np + nh + 1);
  double* packed = D + nspin * nn;
  double* H = packed + np;
  if (master) get(hessian, 0, H, 8 * nh);
  unpack_density(D, packed, densityA, 0, 0, nspin, b, p);
  if (nspin == 2) unpack_density(D, packed, densityB, 0, 1, nspin, b, p);
  const double pair_cut = exchange_pair_cut(b, cutoff);
  CoulombAttenuation op{};
  // The factor goes into the engine, so H is written back without further scaling; dfn4_FxK
  // differs in this.
  ExyKff_L1(master ? H : nullptr, D, operator_of(attenuation, &op), b, p.offsets, p.table, factor, pair_cut,
            closed);
  if (master) put(hessian, 0, H, 8 * nh);
  arena_free(D);
  arena_free(p.offsets);
  arena_free(p.table);
  arena_free(b);
  arena_free(mol);
  timer("Two-Electron 2nd Derivatives", 'r');
}

void dfn4_FxK(const char* derivativesA, const char* derivativesB, const char* densityA, const char* densityB,
              const char* table, const char* molecule, double factor, double cutoff, const char* basis,
              const ExchangeAttenuation* attenuation, int closed) {
  timer("Two-Electron 1st Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  // One full square per coordinate and spin is held on every process, so memory grows quickly: 10
  // atoms and 200 functions in the closed-shell case need 30 * 40000 doubles, about 9.6 MB.
  const int n = b->nbf, nspin = closed != 0 ? 1 : 2, n3 = 3 * mol->natom, nd = nspin * n3;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  ExchangePlan p = plan_arrays(b);
  read_table(p, table);
  // The engine's layout: block (x, y) holds the 3A coordinates' blocks one
  // after another, the spins interleaved element by element.
  double* F = arena_alloc<double>(int64_t{nd} * nn + nspin * nn + 2 * np + 1);
  double* D = F + int64_t{nd} * nn;
  double* packed = D + nspin * nn;
  double* old = packed + np;
  unpack_density(D, packed, densityA, 0, 0, nspin, b, p);
  if (nspin == 2) unpack_density(D, packed, densityB, 0, 1, nspin, b, p);
  const double pair_cut = exchange_pair_cut(b, cutoff);
  clear(F, int64_t{nd} * nn, 0.0);
  CoulombAttenuation op{};
  FxKff_L1(F, D, operator_of(attenuation, &op), b, p.offsets, p.table, pair_cut, closed);
  for (int s = 0; s < nspin; ++s)
    for (int c = 0; c < n3; ++c) {
      // Picks spin s out of nspin interleaved ones and coordinate c out of n3 consecutive ones,
      // and packs that matrix for the sum.
      nnmat(packed, F, b->fshell, p.offsets, s, nspin, c, n3, b->nshell, 0, 0);
      mpi_message(packed, np, kMsgDouble, 0, '+');
      if (!master) continue;
      const char* target = s == 0 ? derivativesA : derivativesB;
      get(target, 8 * int64_t{c} * np, old, 8 * np);
      // The engine was given no factor, so it enters here. The target is the old matrix, which
      // keeps its own scale.
      add(old, packed, np, factor);
      put(target, 8 * int64_t{c} * np, old, 8 * np);
    }
  arena_free(F);
  arena_free(p.offsets);
  arena_free(p.table);
  arena_free(b);
  arena_free(mol);
  timer("Two-Electron 1st Derivatives", 'r');
}

}  // namespace qv
