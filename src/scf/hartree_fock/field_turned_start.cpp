// A start in a field turned as the screened-nuclei guess turns its own
// levels (field_turned_start).
//
// Where the field only splits a degenerate level at second order (the Pi
// pair of a linear open shell whose axis the field crosses), which way the
// level's occupied member points is decided by a torque of order F^2 on a
// mode of curvature F^2: the solvers keep the start's occupation, and from
// a start pointed otherwise the SCF crept for hundreds of passes (HF+ 6-31G
// at 1e-3 au: the atomic-orbital guess, orbitals read from a field-free
// run, and the runs of the field differences, which start from the
// previous field's orbitals). The screened-nuclei guess turns each
// degenerate set of its model's levels to follow the field (screened_guess.cpp);
// here any other start is turned the same way. A start orbital belongs to
// a set of the model when more than half of it lies in the set (so to one
// set at most); when the k members of a k-fold set have k such orbitals in
// the start (a level of the start) and the occupation blocks (closed, open,
// empty) cut that level, the set's field-turned members, in their order,
// are projected into the level's span and orthonormalised (Gram-Schmidt),
// and take the level's places in ascending order: the field's lowest member
// goes to the most occupied place. Nothing else moves: a level that one
// block holds whole is left to the bit, as is every start without a field
// or whose level the model does not hold.
// Tests: the decks hf_field_cation_read_* (tests/decks/scf).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

constexpr int kGuessExponents = 102;  // a(Z), Z = 1 .. 102 (record "guess_a")
constexpr int32_t kTurningGuess = 2;  // the guess kind (record "guess.type") that turns its own levels
// A start orbital belongs to a set when more than this part of it lies there.
constexpr double kLevelHeld = 0.5;
// Smallest length of a projected member after Gram-Schmidt.
constexpr double kMemberApart = 0.1;

using hf::at;

// Master: turns the levels of the start C (n x n, columns) that the blocks
// cut at the places bounds[0 .. nbounds - 1] (an orbital's block: the
// number of bounds at or below its place). O (n x t): overlaps of the
// start's orbitals with the t field-turned members of the model, set after
// set (label: the set of each member). Returns the levels turned.
int turn_levels(double* C, const double* O, const int32_t* label, int t, int n, const int* bounds, int nbounds) {
  const auto block = [&](int q) {
    int b = 0;
    for (int k = 0; k < nbounds; ++k) b += q >= bounds[k] ? 1 : 0;
    return b;
  };
  int levels = 0;
  std::vector<int> held;
  std::vector<double> Ol, G, V, ev, R, old;
  for (int p0 = 0; p0 < t;) {
    int p1 = p0 + 1;
    while (p1 < t && label[p1] == label[p0]) ++p1;
    const int k = p1 - p0;
    held.clear();
    for (int i = 0; i < n; ++i) {
      double w = 0.0;
      for (int p = p0; p < p1; ++p) w += O[i + int64_t{p} * n] * O[i + int64_t{p} * n];
      if (w > kLevelHeld) held.push_back(i);
    }
    bool cut = false;
    for (int i : held) cut = cut || block(i) != block(held[0]);
    if (static_cast<int>(held.size()) != k || !cut) {
      p0 = p1;
      continue;
    }
    // R (k x k): the level's overlaps with the members, O_l (rows the level's
    // places), made orthogonal: R = O_l (O_l^T O_l)^(-1/2), the orthogonal
    // matrix nearest to O_l. Where O_l is a turn times unequal lengths (the
    // places' radial shapes differ, as a closed and an open Pi orbital's do),
    // R is that turn alone; Gram-Schmidt would tilt it by the lengths.
    Ol.resize(static_cast<size_t>(k) * k);
    for (int c = 0; c < k; ++c)
      for (int q = 0; q < k; ++q) Ol[q + int64_t{c} * k] = O[held[q] + int64_t{p0 + c} * n];
    G.assign(static_cast<size_t>(packed_size(k)), 0.0);
    for (int c = 0; c < k; ++c)
      for (int d = 0; d <= c; ++d)
        G[packed_size(c) + d] = dot(Ol.data() + int64_t{c} * k, Ol.data() + int64_t{d} * k, k);
    V.resize(static_cast<size_t>(k) * k);
    ev.resize(static_cast<size_t>(k));
    jacdiag(G.data(), V.data(), ev.data(), k, 0);
    const bool apart = ev[0] > kMemberApart * kMemberApart;
    R.assign(static_cast<size_t>(k) * k, 0.0);
    for (int m = 0; m < k && apart; ++m) {
      // R += (O_l v_m) v_m^T / sqrt(e_m), column c of R the member's image.
      std::vector<double> u(static_cast<size_t>(k), 0.0);
      for (int c = 0; c < k; ++c) add(u.data(), Ol.data() + int64_t{c} * k, k, V[int64_t{m} * k + c]);
      for (int c = 0; c < k; ++c) add(R.data() + int64_t{c} * k, u.data(), k, V[int64_t{m} * k + c] / std::sqrt(ev[m]));
    }
    if (apart) {
      old.resize(static_cast<size_t>(k) * n);
      for (int q = 0; q < k; ++q) copy(old.data() + int64_t{q} * n, C + int64_t{held[q]} * n, n);
      for (int c = 0; c < k; ++c) {
        double* w = C + int64_t{held[c]} * n;
        clear(w, n, 0.0);
        for (int q = 0; q < k; ++q) add(w, old.data() + int64_t{q} * n, n, R[int64_t{c} * k + q]);
      }
      ++levels;
    }
    p0 = p1;
  }
  return levels;
}

}  // namespace

void field_turned_start(const char* Ca, const char* Cb, const char* S, int n, int na, int nb, int restricted) {
  double field[3] = {0.0, 0.0, 0.0};
  double a[kGuessExponents] = {};
  int32_t run = 0;
  rec::ScfSettings scf{};
  if (master) {
    if (disk_inquire(rec::kField) != 0) disk_read(rec::kField, 0, field, sizeof field);
    const bool fielded = field[0] != 0.0 || field[1] != 0.0 || field[2] != 0.0;
    scf = rec::read_scf_settings();
    const bool own = disk_read_int32(rec::kNEval) == 0 && disk_read_int32(hf::kGuessType) == kTurningGuess;
    run = fielded && !own && scf.hamiltonian < 2 && n > 0 ? 1 : 0;
    if (run != 0) disk_read(hf::kGuessA, 0, a, sizeof a);
  }
  mpi_message(&run, 1, kMsgInt32, 0, 'b');
  if (run == 0) return;
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(field, 3, kMsgDouble, 0, 'b');
  mpi_message(a, kGuessExponents, kMsgDouble, 0, 'b');

  const ScreenedLevels L = screened_levels(rec::kMolecule, basis_rec::kBasis, scf.necp != 0 ? basis_rec::kECP : nullptr,
                                           a, scf.hamiltonian, scf.cutoffs[0], field);
  if (L.n != n) stop_together("\n field_turned_start: the model has %d functions, the SCF %d\n", L.n, n);
  int32_t t = 0;
  if (master)
    for (int k = 0; k < n; ++k) t += L.turned[k] != 0 ? 1 : 0;
  mpi_message(&t, 1, kMsgInt32, 0, 'b');
  if (t > 0) {
    const int64_t nn = int64_t{n} * n, nt = int64_t{n} * t;
    double* M = hf::master_block(packed_size(n) + 3 * nt + nn);
    double* Sp = M;
    double* Mt = at(Sp, packed_size(n));
    double* SM = at(Mt, nt);
    double* O = at(SM, nt);
    double* C = at(O, nt);
    int32_t* label = arena_alloc<int32_t>(t + 1);
    if (master) {
      hf::get(S, 0, Sp, packed_size(n));
      for (int k = 0, p = 0; k < n; ++k)
        if (L.turned[k] != 0) {
          copy(Mt + int64_t{p} * n, L.C + int64_t{k} * n, n);
          label[p++] = L.turned[k];
        }
    }
    multiply(Sp, Mt, SM, n, n, t, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    const int spins = restricted != 0 ? 1 : 2;
    int levels = 0;
    for (int spin = 0; spin < spins; ++spin) {
      const char* record = spin == 0 ? Ca : Cb;
      if (master) hf::get(record, 0, C, nn);
      multiply(C, SM, O, n, n, t, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      if (!master) continue;
      // Blocks: closed, open and empty (restricted), occupied and empty.
      const int rohf[2] = {std::min(na, nb), std::max(na, nb)};
      const int one[1] = {spin == 0 ? na : nb};
      const int turned =
          restricted != 0 ? turn_levels(C, O, label, t, n, rohf, 2) : turn_levels(C, O, label, t, n, one, 1);
      if (turned > 0) hf::put(record, 0, C, nn);
      levels += turned;
    }
    if (master && levels > 0) {
      std::printf("\n start turned to the field: %d degenerate level%s that the occupation cuts\n", levels,
                  levels == 1 ? "" : "s");
      std::fflush(stdout);
    }
    arena_free(label);
    hf::drop(M);
  }
  arena_free(L.m);
}

}  // namespace qv
