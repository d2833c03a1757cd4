// The initial-guess driver (Guess): the guess kind was settled by the
// reader of the group "guess" (guess_input.cpp); here every process runs the
// atomic calculations, the core functions are stored for the core-first
// orbital order, the orbital records are sized and the builder of the kind
// writes them. The starting orbital gradient seeds "scf_Gmax".
// Tests: tests/scf/hartree_fock/guess_test.cpp and the decks.
#include <cstdio>
#include <cstring>

#include "molecule/atomic/atomic_guess.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr int kExponents = 102;
constexpr const char* kTimer = "Initial Guess";

// Guess kinds (record "guess.type").
constexpr int32_t kScreenedNuclei = 2;
constexpr int32_t kAtomicOrbitals = 1;
constexpr int32_t kSkip = 0;
constexpr int32_t kSavedOrbitals = -1;
constexpr int32_t kGivenValence = -2;
constexpr int32_t kFockInput = -3;

}  // namespace

void Guess() {
  timer(kTimer, '0');
  timer(kTimer, '-');
  rec::ScfSettings scf{};
  int32_t kind = 0, gradient = 0;
  double a[kExponents] = {};
  double field[3] = {0.0, 0.0, 0.0};
  char keys[rec::kWordBytes] = {};
  char path[rec::kNameBytes] = {};
  if (master) {
    scf = rec::read_scf_settings();
    kind = disk_read_int32(hf::kGuessType);
    gradient = disk_read_int32(hf::kGuessG);
    disk_read(hf::kGuessA, 0, a, sizeof a);
    if (disk_inquire(rec::kField) != 0) disk_read(rec::kField, 0, field, sizeof field);
    disk_read(rec::kScfSave, 0, path, sizeof path);
    disk_read(rec::kPrint, 0, keys, sizeof keys);
    path[sizeof path - 1] = '\0';
    // These guesses have no four-component form: the input settles that
    // before any work is done.
    const int four = scf.hamiltonian;
    if (four >= 2 && (kind == kScreenedNuclei || kind == kGivenValence || kind == kFockInput))
      stopf("\n guess %s: not available with the four-component Hamiltonian (four=%d); use type=old or read>0\n",
            kind == kScreenedNuclei ? "type=NEW" : kind == kGivenValence ? "read<0 (group ce)" : "type=F", four);
    std::printf("\n Initial Guess (%d)\n", kind);
    std::fflush(stdout);
  }
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(&kind, 1, kMsgInt32, 0, 'b');
  mpi_message(a, kExponents, kMsgDouble, 0, 'b');
  mpi_message(field, 3, kMsgDouble, 0, 'b');
  mpi_message(keys, sizeof keys, kMsgChar, 0, 'b');
  keys[sizeof keys - 1] = '\0';

  const int n = scf.nbf;
  const int H = scf.hamiltonian;
  const int necp = scf.necp;
  const double cut = scf.cutoffs[0];

  atwfn(strkey(keys, "ATOMIC") > 0 ? 1 : 0);
  const int print = strkey(keys, "GUESS") > 0 ? 1 : 0;
  if (H >= 2)
    basC4nc(hf::kCcore);
  else
    basCnc(rec::kMolecule, basis_rec::kBasis, hf::kCcore);
  if (master) {
    // SKIP keeps the orbitals of an earlier step; without them the SCF would
    // start from empty records.
    if (kind == kSkip && disk_inquire(hf::kCa) == 0)
      stopf("\n guess type SKIP: there are no orbitals of an earlier step to keep\n");
    if (H >= 2) {
      // 2N x 2N complex spinors and 2N energies; no beta scf.
      disk_alloc(hf::kCa, 64 * int64_t{n} * n);
      disk_alloc(hf::kEa, 16 * int64_t{n});
    } else {
      const int64_t nn = int64_t{n} * n;
      disk_alloc(hf::kCa, 8 * nn);
      disk_alloc(hf::kCb, 8 * nn);
      disk_alloc(hf::kEa, 8 * int64_t{n});
      disk_alloc(hf::kEb, 8 * int64_t{n});
    }
  }
  double g = gradient != 0 ? 1.0 : 0.0;

  switch (kind) {
    case kScreenedNuclei:
      guessVnn(hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kGuessNa, hf::kGuessNb, rec::kMolecule, basis_rec::kBasis,
               necp != 0 ? basis_rec::kECP : nullptr, a, H, print, cut, field);
      break;
    case kAtomicOrbitals:
      if (H >= 2)
        guessC4nn(print);
      else
        guessCnn(print);
      break;
    case kSkip:
      break;
    case kSavedOrbitals:
      if (master) {
        std::printf("\n vectors from '%s'\n", path);
        std::fflush(stdout);
        char why[kVecWhyBytes] = {};
        const int bad = H >= 2 ? inpvec4(path, hf::kCa, hf::kEa, hf::kGuessNa, 2 * n, why)
                               : inpvec(path, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kGuessNa, hf::kGuessNb, n, why);
        if (bad != 0)
          stopf(" error... orbitals from '%s': %s\n", path, why);
        g = gradient > 0 ? 1.0 : 0.0;
      }
      break;
    case kGivenValence:
      guess_given_valence(n);
      break;
    case kFockInput:
      guess_F_inp(hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kS, hf::kGuessNa, hf::kGuessNb, n, print);
      break;
    default:
      break;
  }
  if (master) disk_write(hf::kScfGmax, 0, &g, sizeof g);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
