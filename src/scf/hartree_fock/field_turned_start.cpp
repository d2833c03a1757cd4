// A start in a field turned as the screened-nuclei guess turns its own
// levels (field_turned_start).
//
// Where the field only splits a degenerate level at second order (the Pi
// pair of a linear open shell whose axis the field crosses), which way the
// level's occupied member points is decided by a torque of order F^2 on a
// mode of curvature F^2: the solvers keep the start's occupation, and from
// a start pointed otherwise the SCF crept for hundreds of passes (HF+ 6-31G
// at 1e-3 au: the atomic-orbital guess, orbitals read from a field-free
// run, and the runs of the field differences, which start from the last
// field's orbitals). The screened-nuclei guess turns each degenerate set of
// its model's levels to follow the field (screened_guess.cpp); here any
// other start is turned to the same sets. A start orbital belongs to a set
// of the model when more than half of it lies in the set (so to one set at
// most); when the k members of a k-fold set have k such orbitals in the
// start (a level of the start) and the occupation blocks (closed, open,
// empty) cut that level, the start is turned so that the set's field-turned
// members, in their order, take the level's places in ascending order: the
// field's lowest member goes to the most occupied place.
//  - A linear molecule's start (every two-fold set turns with the level by
//    one angle) is turned whole about its axis, every orbital of both spins
//    (turn_about_axis): the turn of its symmetry, so the start keeps its
//    shapes and its mirror plane, and orbitals read from a field-free run
//    converge in as many passes as from the guess.
//  - Otherwise (another start, a level of three or more) the members are
//    projected into the level and made orthonormal by the orthogonal matrix
//    nearest to the projections (turn_levels): the level follows the field
//    but its shapes tilt a little, which the first passes mend.
// Nothing else moves: a start without a field, without a cut level or whose
// level the model does not hold is left to the bit. The conventional and
// fitted Hartree-Fock SCFs turn every start. The Kohn-Sham SCF turns a start
// carried from the last field (kCarriedAcross) only where it sits across
// the field's place (more than pi/4 off: the saddle of the hole's turn,
// whose gradient vanishes, so the SCF stays there; HF+ in DIPOLE1's +-y
// fields after -x, 3.4e-7 Eh high) and the field lies mostly across the
// axis; it turns it by the whole angle, and a turn whose state ends above
// the unturned start is taken back (field_turn_taken_back): elsewhere the
// grid orients the hole as much as the field does.
// Tests: the decks hf_field_cation_old_rohf (the level's turn),
// hf_field_cation_read_rohf and hf_field_cation_differences_uhf (the turn
// about the axis; tests/decks/scf), rihf_field_cation_differences_uhf (the
// fitted SCF's carried starts), ks_field_cation_old_uks and
// ks_field_cation_differences_uks (the Kohn-Sham carried starts;
// tests/decks/dft).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/points.hpp"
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
// Smallest length of a projected member (smallest singular value of the
// level's overlaps with its set).
constexpr double kMemberApart = 0.1;
// A two-fold set in which a start orbital has less weight than this does not
// tell its turn; one whose part lies further than kAxisOff (relative) from
// both +-phi is not turned with the others.
constexpr double kAxisPart = 1e-12;
constexpr double kAxisOff = 1e-3;
// The parts cos^2 phi and sin^2 phi of a set tell its members apart when
// they differ by this much.
constexpr double kAxisApart = 0.1;

using hf::at;

// Blocks of a start: its places cut at bounds[0 .. count - 1] (a place's
// block: the number of bounds at or below it).
struct Blocks {
  int bounds[2];
  int count;
  int of(int q) const {
    int b = 0;
    for (int k = 0; k < count; ++k) b += q >= bounds[k] ? 1 : 0;
    return b;
  }
};

// The level of the start (n orbitals, O its n x t overlaps with the model's
// turned members) that the set of members p0 .. p1 - 1 holds: the places
// more than kLevelHeld inside the set, ascending. Whether they are a level
// (as many as the set's members) that the blocks cut.
bool cut_level(const double* O, int p0, int p1, int n, const Blocks& blocks, std::vector<int>& held) {
  held.clear();
  for (int i = 0; i < n; ++i) {
    double w = 0.0;
    for (int p = p0; p < p1; ++p) w += O[i + int64_t{p} * n] * O[i + int64_t{p} * n];
    if (w > kLevelHeld) held.push_back(i);
  }
  bool cut = false;
  for (int i : held) cut = cut || blocks.of(i) != blocks.of(held[0]);
  return static_cast<int>(held.size()) == p1 - p0 && cut;
}

// The end of the set of members that starts at p0 (label: the set of each).
int set_end(const int32_t* label, int p0, int t) {
  int p1 = p0 + 1;
  while (p1 < t && label[p1] == label[p0]) ++p1;
  return p1;
}

// Master: the start of a linear molecule turned whole about its axis. The
// first cut two-fold level of a spin (places A < B; O[s] the overlaps of
// spin s's start C[s]) points A at the angle phi from the set's first
// member; phi reduced to (-pi/2, pi/2], and past pi/4 A and B trade places
// so that it is below (the closed or occupied place takes B's shape, the
// level stays on its mirror plane). Where A's part in every two-fold set of
// the model lies at +-phi from that set's member of the first member's
// symmetry (as on the axis of a linear molecule, whose sets turn together),
// each set is turned by its -+phi in every orbital of every spin: an
// orthogonal turn of the whole start that keeps its shapes, where a turn
// within the level alone would tilt them (a closed and an open Pi orbital
// differ in shape) and leave the turn's soft mode a gradient of its own.
// Otherwise (no such level, or a start that is not turned as a whole: a
// molecule that is not linear, phi near pi/4) nothing moves; with across,
// nor does a start whose A lies within pi/4 of the first member (no trade).
// Mt: the turned members (n x t). Returns whether it turned.
bool turn_about_axis(double* const* C, double* const* O, const Blocks* blocks, int spins, const double* Mt,
                     const int32_t* label, int t, int n, bool across) {
  std::vector<int> held;
  int spin = -1, p0 = 0;
  for (int s = 0; s < spins && spin < 0; ++s)
    for (int p = 0; p < t && spin < 0; p = set_end(label, p, t))
      if (set_end(label, p, t) - p == 2 && cut_level(O[s], p, p + 2, n, blocks[s], held)) {
        spin = s;
        p0 = p;
      }
  if (spin < 0) return false;
  const double* Os = O[spin];
  int A = held[0], B = held[1];
  const auto angle = [&](int i) {
    double phi = std::atan2(Os[i + int64_t{p0 + 1} * n], Os[i + int64_t{p0} * n]);
    if (phi > std::numbers::pi / 2) phi -= std::numbers::pi;
    if (phi <= -std::numbers::pi / 2) phi += std::numbers::pi;
    return phi;
  };
  double phi = angle(A);
  const bool trade = std::fabs(phi) > std::numbers::pi / 4;
  if (across && !trade) return false;
  // Across, the start (a converged state) is turned by the whole angle: the
  // trade would give the occupied place the empty one's shape (1.7e-3 Eh up
  // for HF+'s Pi hole, and on a coarse grid another state 4e-4 higher).
  const bool swapped = trade && !across;
  if (swapped) {
    std::swap(A, B);
    phi = angle(A);
  }
  // theta[q]: the turn of the two-fold set starting at member q.
  std::vector<double> theta(static_cast<size_t>(t), 0.0);
  // A's part in each set lies at +-phi from the member of the first set's
  // symmetry (in or off the field's mirror plane): the one holding cos^2 phi
  // of it. Near pi/4 the two hold alike and that symmetry is not told.
  const double cos2 = std::cos(phi) * std::cos(phi), sin2 = 1.0 - cos2;
  for (int p = 0; p < t; p = set_end(label, p, t)) {
    if (set_end(label, p, t) - p != 2) continue;
    const double d1 = Os[A + int64_t{p} * n], d2 = Os[A + int64_t{p + 1} * n];
    const double w = d1 * d1 + d2 * d2;
    if (w <= kAxisPart) continue;
    if (p != p0 && std::fabs(cos2 - sin2) < kAxisApart) return false;
    const bool first = p == p0 || std::fabs(d1 * d1 / w - cos2) <= std::fabs(d1 * d1 / w - sin2);
    double off = 2.0;
    for (const double th : {-phi, phi}) {
      const double o1 = std::cos(th) * d1 - std::sin(th) * d2, o2 = std::sin(th) * d1 + std::cos(th) * d2;
      const double r = std::fabs(first ? o2 : o1) / std::sqrt(w);
      if (r < off) {
        off = r;
        theta[p] = th;
      }
    }
    if (off > kAxisOff) return false;
  }
  if (swapped) {
    double* Cs = C[spin];
    double* Ow = O[spin];
    for (int64_t k = 0; k < n; ++k) std::swap(Cs[int64_t{A} * n + k], Cs[int64_t{B} * n + k]);
    for (int p = 0; p < t; ++p) std::swap(Ow[A + int64_t{p} * n], Ow[B + int64_t{p} * n]);
  }
  for (int r = 0; r < spins; ++r)
    for (int i = 0; i < n; ++i) {
      double* ci = C[r] + int64_t{i} * n;
      for (int p = 0; p < t; ++p) {
        if (theta[p] == 0.0) continue;
        const double o1 = O[r][i + int64_t{p} * n], o2 = O[r][i + int64_t{p + 1} * n];
        const double ct = std::cos(theta[p]) - 1.0, st = std::sin(theta[p]);
        add(ci, Mt + int64_t{p} * n, n, ct * o1 - st * o2);
        add(ci, Mt + int64_t{p + 1} * n, n, st * o1 + ct * o2);
      }
    }
  return true;
}

// Master: turns the levels of the start C that the blocks cut within
// themselves (O its overlaps with the t field-turned members, set after
// set). Returns the levels turned.
int turn_levels(double* C, const double* O, const int32_t* label, int t, int n, const Blocks& blocks) {
  int levels = 0;
  std::vector<int> held;
  std::vector<double> Ol, G, V, ev, R, old;
  for (int p0 = 0, p1 = 0; p0 < t; p0 = p1) {
    p1 = set_end(label, p0, t);
    const int k = p1 - p0;
    if (!cut_level(O, p0, p1, n, blocks, held)) continue;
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
  }
  return levels;
}

// Whether the field lies at least pi/4 off the line through atom 1 and the
// atom farthest from it (the axis, where the molecule is linear): the
// hole's two places then differ by the F^2 term of a field mostly across
// the axis, which outweighs the grid's own orientation of the hole.
bool across_axis(const MoleculeBlock* m, const double* field) {
  const double* x = m->xyz;
  const double* end = x + 3 * int64_t{r3dmax(nullptr, x, x, m->natom)};
  const double a[3] = {end[0] - x[0], end[1] - x[1], end[2] - x[2]};
  const double far = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const double f2 = field[0] * field[0] + field[1] * field[1] + field[2] * field[2];
  const double along = (a[0] * field[0] + a[1] * field[1] + a[2] * field[2]);
  return far > 0.0 && 2.0 * along * along <= f2 * far;
}

}  // namespace

int field_turned_start(const char* Ca, const char* Cb, int n, int na, int nb, int restricted, int carried,
                       double* unturned) {
  if (unturned != nullptr) *unturned = HUGE_VAL;
  double field[3] = {0.0, 0.0, 0.0};
  double a[kGuessExponents] = {};
  int32_t run = 0, across = 0;
  double seen[4] = {0.0, 0.0, 0.0, 0.0};  // the last evaluation's turn flag and field
  rec::ScfSettings scf{};
  if (master) {
    if (disk_inquire(rec::kField) != 0) disk_read(rec::kField, 0, field, sizeof field);
    const bool fielded = field[0] != 0.0 || field[1] != 0.0 || field[2] != 0.0;
    scf = rec::read_scf_settings();
    const bool first = disk_read_int32(rec::kNEval) == 0;
    const bool own = first && disk_read_int32(hf::kGuessType) == kTurningGuess;
    run = fielded && !own && (first || carried != kCarriedKept) && scf.hamiltonian < 2 && n > 0 ? 1 : 0;
    across = !first && carried == kCarriedAcross ? 1 : 0;
    // The last field seen, for the next carried start (its flag set below).
    if (carried == kCarriedAcross && (fielded || disk_inquire(hf::kFieldLast) != 0)) {
      if (disk_inquire(hf::kFieldLast) != 0) disk_read(hf::kFieldLast, 0, seen, sizeof seen);
      const double now[4] = {0.0, field[0], field[1], field[2]};
      disk_write(hf::kFieldLast, 0, now, sizeof now);
    }
    if (run != 0) disk_read(hf::kGuessA, 0, a, sizeof a);
  }
  mpi_message(&run, 1, kMsgInt32, 0, 'b');
  if (run == 0) return 0;
  mpi_message(&across, 1, kMsgInt32, 0, 'b');
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(field, 3, kMsgDouble, 0, 'b');
  mpi_message(a, kGuessExponents, kMsgDouble, 0, 'b');

  const ScreenedLevels L = screened_levels(rec::kMolecule, basis_rec::kBasis, scf.necp != 0 ? basis_rec::kECP : nullptr,
                                           a, scf.hamiltonian, scf.cutoffs[0], field);
  if (L.n != n) stop_together("\n field_turned_start: the model has %d functions, the SCF %d\n", L.n, n);
  int32_t t = 0, changed = 0;
  if (master)
    for (int k = 0; k < n; ++k) t += L.turned[k] != 0 ? 1 : 0;
  mpi_message(&t, 1, kMsgInt32, 0, 'b');
  if (t > 0) {
    const int spins = restricted != 0 ? 1 : 2;
    const int64_t nn = int64_t{n} * n, nt = int64_t{n} * t;
    double* M = hf::master_block(2 * nt + spins * (nt + nn));
    double* Sp = L.S;
    double* Mt = M;
    double* SM = at(Mt, nt);
    double* C[2] = {at(SM, nt), spins > 1 ? at(SM, nt + nn) : nullptr};
    double* O[2] = {at(SM, nt + spins * nn), spins > 1 ? at(SM, 2 * nt + spins * nn) : nullptr};
    int32_t* label = arena_alloc<int32_t>(t + 1);
    if (master) {
      for (int k = 0, p = 0; k < n; ++k)
        if (L.turned[k] != 0) {
          copy(Mt + int64_t{p} * n, L.C + int64_t{k} * n, n);
          label[p++] = L.turned[k];
        }
    }
    multiply(Sp, Mt, SM, n, n, t, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    const char* records[2] = {Ca, Cb};
    // Blocks: closed, open and empty (restricted), occupied and empty.
    const Blocks blocks[2] = {restricted != 0 ? Blocks{{std::min(na, nb), std::max(na, nb)}, 2} : Blocks{{na, 0}, 1},
                              Blocks{{nb, 0}, 1}};
    for (int spin = 0; spin < spins; ++spin)
      if (master) hf::get(records[spin], 0, C[spin], nn);
    // Across: after a turned field the next starts from the kept branch (the
    // start of the last field left alone), so that one turn does not carry
    // its hole into fields the model would not turn (along the axis, where
    // the grid orients it); otherwise the carried start is that branch.
    // The branch's energy at its field (E, dipole, field) gives the
    // unturned start's energy in this field: E + (F - F_b) . mu, exact for
    // fixed orbitals on one grid.
    const char* branch[2] = {hf::kFieldBranchCa, hf::kFieldBranchCb};
    int32_t from_branch = 0;
    double kept[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (master && across != 0) {
      from_branch = seen[0] != 0.0 && disk_inquire(branch[0]) != 0 ? 1 : 0;
      if (from_branch == 0) {
        kept[0] = read_double(rec::kEnergy);
        disk_read(rec::kDipole, 0, kept + 1, 3 * sizeof(double));
        copy(kept + 4, seen + 1, 3);
        disk_write(hf::kFieldBranchE, 0, kept, sizeof kept);
      } else {
        disk_read(hf::kFieldBranchE, 0, kept, sizeof kept);
      }
      for (int spin = 0; spin < spins; ++spin) {
        if (from_branch != 0) hf::get(branch[spin], 0, C[spin], nn);
        else hf::put(branch[spin], 0, C[spin], nn);
      }
    }
    for (int spin = 0; spin < spins; ++spin)
      multiply(C[spin], SM, O[spin], n, n, t, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    int32_t whole = 0;
    if (master && (across == 0 || across_axis(L.m, field)))
      whole = turn_about_axis(C, O, blocks, spins, Mt, label, t, n, across != 0) ? 1 : 0;
    mpi_message(&whole, 1, kMsgInt32, 0, 'b');
    if (whole != 0)
      for (int spin = 0; spin < spins; ++spin)
        multiply(C[spin], SM, O[spin], n, n, t, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    if (master) {
      int levels = 0;
      // A carried start turned only across is left alone unless turned whole.
      for (int spin = 0; spin < spins && (across == 0 || whole != 0); ++spin) {
        const int turned = turn_levels(C[spin], O[spin], label, t, n, blocks[spin]);
        if (turned > 0 || whole != 0) hf::put(records[spin], 0, C[spin], nn);
        levels += turned;
      }
      if (from_branch != 0 && whole == 0)
        for (int spin = 0; spin < spins; ++spin) hf::put(records[spin], 0, C[spin], nn);
      if (across != 0 && whole != 0) {
        const double now[4] = {1.0, field[0], field[1], field[2]};
        disk_write(hf::kFieldLast, 0, now, sizeof now);
        if (unturned != nullptr)
          *unturned = kept[0] + (field[0] - kept[4]) * kept[1] + (field[1] - kept[5]) * kept[2] +
                      (field[2] - kept[6]) * kept[3];
      }
      changed = levels > 0 || whole != 0 ? 1 : 0;
      if (levels > 0) {
        std::printf("\n start turned to the field: %d degenerate level%s that the occupation cuts\n", levels,
                    levels == 1 ? "" : "s");
        std::fflush(stdout);
      }
      if (from_branch != 0) {
        std::printf("\n start from the orbitals of the last field whose start was not turned\n");
        std::fflush(stdout);
      }
    }
    arena_free(label);
    hf::drop(M);
  }
  arena_free(L.m);
  mpi_message(&changed, 1, kMsgInt32, 0, 'b');
  return changed;
}

void field_turn_taken_back(const char* Ca, const char* Cb, int n, int restricted) {
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  std::vector<double> C(static_cast<size_t>(nn));
  const char* records[2] = {Ca, Cb};
  const char* branch[2] = {hf::kFieldBranchCa, hf::kFieldBranchCb};
  for (int spin = 0; spin < (restricted != 0 ? 1 : 2); ++spin) {
    hf::get(branch[spin], 0, C.data(), nn);
    hf::put(records[spin], 0, C.data(), nn);
  }
  double last[4] = {0.0, 0.0, 0.0, 0.0};
  disk_read(hf::kFieldLast, 0, last, sizeof last);
  last[0] = 0.0;
  disk_write(hf::kFieldLast, 0, last, sizeof last);
  std::printf("\n the turned start's state lies above the unturned start: the SCF again from that start\n");
  std::fflush(stdout);
}

}  // namespace qv
