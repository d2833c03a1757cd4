// Tests: tests/integrals/two_electron/three_index_test.cpp, three_index_mpi_test.cpp.
#include "integrals/two_electron/fit_process_map.hpp"

#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// On the master, each atom in turn to the process with the fewest function
// pairs so far (ties to the lowest rank), -1 for an atom without any; then
// the table and the process totals to everyone.
void assign_atoms(int32_t* owner, int64_t* shell_pairs, int64_t* function_pairs, const int64_t* atom_shell_pairs,
                  const int64_t* atom_function_pairs, int natom) {
  // Greedy in atom order. With two processes and atoms of 5, 3 and 4 function pairs, atom 0 goes
  // to rank 0 (total 5), atom 1 to rank 1 (3) and atom 2 to rank 1 again (7).
  if (master) {
    for (int p = 0; p < Nproc; ++p) shell_pairs[p] = function_pairs[p] = 0;
    for (int j = 0; j < natom; ++j) {
      int best = 0;
      for (int p = 1; p < Nproc; ++p)
        if (function_pairs[p] < function_pairs[best]) best = p;
      function_pairs[best] += atom_function_pairs[j];
      shell_pairs[best] += atom_shell_pairs[j];
      // An atom without pairs has added zero to both totals above, so it does not shift the
      // balance for the next one.
      owner[j] = atom_function_pairs[j] > 0 ? best : -1;
    }
  }
  mpi_message(owner, natom, kMsgInt32, 0, 'b');
  mpi_message(shell_pairs, Nproc, kMsgInt64, 0, 'b');
  mpi_message(function_pairs, Nproc, kMsgInt64, 0, 'b');
}

}  // namespace

void vrrmap1nn(const double* Q, const int32_t* fshell, const int32_t* satom, int32_t* partners, int32_t* owner,
               int64_t* shell_pairs, double tau, int64_t* function_pairs, int nsh, int natom) {
  two_electron::check_shell_count("vrrmap1nn", nsh);
  const int64_t n2 = int64_t{nsh} * nsh, na2 = int64_t{natom} * natom;
  // A full square rather than the packed triangle, so the loops below can look up s and t in
  // either order.
  double* q = arena_alloc<double>(n2 > 0 ? n2 : 1);
  int64_t* totals = arena_alloc<int64_t>(2 * int64_t{natom} + 1);
  int64_t *atom_shell_pairs = totals, *atom_function_pairs = totals + natom;
  if (master)
    for (int s = 0; s < nsh; ++s)
      for (int t = 0; t <= s; ++t) q[int64_t{s} * nsh + t] = q[int64_t{t} * nsh + s] = Q[packed_size(s) + t];
  mpi_message(q, n2, kMsgDouble, 0, 'b');
  for (int64_t k = 0; k < na2; ++k) partners[k] = 0;
  for (int64_t k = 0; k < 2 * int64_t{natom}; ++k) totals[k] = 0;
  // Atoms are dealt round-robin and a process writes only its own rows and totals; the rest stay
  // zero from the clearing above, which is what lets the sums below merge them.
  for (int i = Iproc; i < natom; i += Nproc) {
    int32_t* row = partners + int64_t{i} * natom;
    int used = 0;
    for (int j = 0; j < natom && satom[i + 1] > satom[i]; ++j) {
      int64_t np = 0, nf = 0;
      // Both orders of a pair are visited over the whole run, so a shell pair across two atoms
      // enters the totals of both.
      for (int s = satom[i]; s < satom[i + 1]; ++s)
        for (int t = satom[j]; t < satom[j + 1]; ++t)
          if (!(q[int64_t{s} * nsh + t] < tau)) {
            ++np;
            nf += int64_t{fshell[s + 1] - fshell[s]} * (fshell[t + 1] - fshell[t]);
          }
      atom_shell_pairs[i] += np;
      atom_function_pairs[i] += nf;
      if (nf != 0) row[used++] = j;
    }
    // With natom 4 and partners 0 and 2 the row reads 0, 2, -1, 0; a full row has no terminator.
    if (used < natom) row[used] = -1;
  }
  // The totals stay on the master, where assign_atoms reads them; the partner table is needed
  // everywhere and is broadcast after its sum.
  mpi_message(totals, 2 * int64_t{natom}, kMsgInt64, 0, '+');
  mpi_message(partners, na2, kMsgInt32, 0, '+');
  mpi_message(partners, na2, kMsgInt32, 0, 'b');
  assign_atoms(owner, shell_pairs, function_pairs, atom_shell_pairs, atom_function_pairs, natom);
  // totals was taken after q, so this release covers both.
  arena_free(q);
}

void NVbb(const double* Q, const int32_t* fshell, const int32_t* satom, int32_t* owner, int64_t* shell_pairs,
          int64_t* function_pairs, double tau, int nsh, int natom) {
  int64_t* totals = arena_alloc<int64_t>(2 * int64_t{natom} + 1);
  int64_t *atom_shell_pairs = totals, *atom_function_pairs = totals + natom;
  for (int64_t k = 0; k < 2 * int64_t{natom}; ++k) totals[k] = 0;
  // No partner table here, so t runs over the shells of all atoms at once.
  for (int i = Iproc; i < natom; i += Nproc)
    for (int s = satom[i]; s < satom[i + 1]; ++s)
      for (int t = 0; t < nsh; ++t)
        if (!(Q[packed_index(s, t)] < tau)) {
          ++atom_shell_pairs[i];
          atom_function_pairs[i] += int64_t{fshell[s + 1] - fshell[s]} * (fshell[t + 1] - fshell[t]);
        }
  mpi_message(totals, 2 * int64_t{natom}, kMsgInt64, 0, '+');
  assign_atoms(owner, shell_pairs, function_pairs, atom_shell_pairs, atom_function_pairs, natom);
  arena_free(totals);
}

}  // namespace qv
