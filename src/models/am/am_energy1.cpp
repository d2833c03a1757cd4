// Theory AM1: the input of the user's start orbitals (groups "order" and
// "ce") with the refusals of a run the hub cannot make, and the energy
// driver that moves the records to and from the hub on one process.
//
// Group "order" (inp_am1; K = 16 atoms):
//   key  type       default     meaning
//   n    int[K]     1, 2, ... K  1-based position of each start orbital
// Group "ce":
//   n    int        K           order of the guess matrix
//   c    double[K*K] 0          its coefficients, column by column
//   e    double[K]  0           its orbital energies (stored, not read)
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "models/am/am.hpp"
#include "models/am/am_hub.hpp"
#include "models/am/am_variants.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kMaxit = 256;
constexpr int kGuessPerAtom = 16;

// The header and the element blocks of "am_data" decide whether any
// variant can run this molecule; refused here, before any energy.
void check_header(const MoleculeBlock* mol) {
  unsigned char* head = arena_alloc<unsigned char>(amd::kOneCentres);
  disk_read(am_rec::kAmData, 0, head, amd::kOneCentres);
  AmEl* atoms = arena_alloc<AmEl>(mol->natom);
  const AmCounts c = am_num(atoms, head, mol->z, mol->natom, nullptr, nullptr, nullptr, nullptr, nullptr);
  am_fitted_check(am_variant_check(am_header(head), c.Nv), atoms, mol->natom);
  arena_free(atoms);
  arena_free(head);
}

}  // namespace

void inp_am1() {
  if (!master) return;
  if (Nproc > 1) stopf(" AM1 runs on one process; this run has %d\n", Nproc);
  int32_t natom = 0;
  disk_read(rec::kNatom, 0, &natom, sizeof natom);
  const int K = kGuessPerAtom * natom;
  int32_t* list = arena_alloc<int32_t>(K);
  for (int i = 0; i < K; ++i) list[i] = i + 1;
  if (namelist(stdin, "order", {{"n", kGroupInt, K, list}}) != 0) stop();
  for (int i = 0; i < K; ++i) --list[i];
  disk_write(am_rec::kGuessOrder, 0, list, sizeof(int32_t) * K);
  arena_free(list);

  const int64_t kk = int64_t{K} * K;
  double* c = arena_alloc<double>(kk + K);
  clear(c, kk + K, 0.0);
  int32_t n = K;
  if (namelist(stdin, "ce", {{"n", kGroupInt, 1, &n}, {"c", kGroupReal, static_cast<int>(kk), c},
                             {"e", kGroupReal, K, c + kk}}) != 0)
    stop();
  if (n < 0 || n > K) stopf(" $ce: n=%d is outside 0 .. %d (16 per atom)\n", n, K);
  disk_write_int32(am_rec::kGuessCount, n);
  disk_write(am_rec::kGuessCoefficients, 0, c, sizeof(double) * n * n);
  disk_write(am_rec::kGuessEnergies, 0, c + kk, sizeof(double) * n);
  arena_free(c);

  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  check_header(mol);
  arena_free(mol);
}

void am_pinit(unsigned char*) {}

void am_energy1(int level) {
  if (Nproc > 1) {
    if (master) stopf(" AM1 runs on one process; this run has %d\n", Nproc);
    stop();
  }
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int natom = mol->natom;
  unsigned char* amd = arena_alloc<unsigned char>(amd::kBytes);
  disk_read(am_rec::kAmData, 0, amd, amd::kBytes);
  am_pinit(amd);
  double* gradient = arena_alloc<double>(3 * int64_t{natom});
  const int K = kGuessPerAtom * natom;
  int32_t* order = arena_alloc<int32_t>(K);
  disk_read(am_rec::kGuessOrder, 0, order, sizeof(int32_t) * K);
  int32_t nc = 0;
  disk_read(am_rec::kGuessCount, 0, &nc, sizeof nc);
  // The guess is read by the hub over the atoms' guess sets (at most K x
  // K); a shorter matrix leaves zeros after it.
  const int64_t size = std::max(int64_t{nc} * nc, int64_t{K} * K);
  double* guess = arena_alloc<double>(size);
  clear(guess, size, 0.0);
  disk_read(am_rec::kGuessCoefficients, 0, guess, sizeof(double) * nc * nc);
  double field[3] = {0.0, 0.0, 0.0};
  disk_read(rec::kField, 0, field, sizeof field);

  double energy = 0.0, moments[9] = {}, response[9] = {};
  am_energy_1p(mol, amd, field, &energy, gradient, moments, response, nullptr, nullptr, guess, order, nullptr, kMaxit,
               level != 0 ? 2 : 1, level != 0 ? 1 : 2);
  disk_write(rec::kEnergy, 0, &energy, sizeof energy);
  disk_write(rec::kDipole, 0, moments, sizeof moments);
  disk_write(rec::kGradient, 0, gradient, sizeof(double) * 3 * natom);

  arena_free(guess);
  arena_free(order);
  arena_free(gradient);
  arena_free(amd);
  arena_free(mol);
}

}  // namespace qv
