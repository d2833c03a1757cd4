// Each degenerate pair's momentum from the couplings z+- = e1.r +- i e2.r
// (e1, e2, axis right-handed), which raise or lower mu by one: with psi_q
// known, <psi_q|z+|psi_p> != 0 means mu_p = mu_q - 1, <psi_q|z+|conj psi_p>
// means mu_p = 1 - mu_q, and likewise for z- with +1. The strongest link
// of any unknown pair to a known orbital decides first, so that the weak
// ones (the grid breaks the axial symmetry of the orbitals slightly) never
// do while a strong one is left.
// The aligned orbitals: the SCF leaves a pair at any angle about the axis
// (one process and two do not agree), and the unit start vectors on its
// orbitals are then other physical states on another grid orientation, so
// each known pair is turned onto the frame e1, e2 (first ~ cos(mu phi)):
// the pair of |mu| = 1 to its largest e1 coupling with the sigma orbitals,
// that of |mu| = m to the first orbitals of the aligned pairs of m - 1 (the
// principal axis of the couplings' 2x2 moment, no reference chosen), and
// its second orbital's sign made so that mu > 0.
// Tests: tests/decks/dft/dfcis_lowest_roots.py (N2's pi pairs, the scan's
// rotations and the partner images built from them; P2 on one process and two).
#include "dft/tddft/pair_momenta.hpp"

#include <cmath>
#include <complex>
#include <cstdint>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Bohr: atoms this far from the line through the first and the farthest one make the molecule not linear.
constexpr double kOffLine = 1.0e-4;
// Bohr: a link weaker than this decides nothing (allowed ones are ~0.1-1).
constexpr double kLinkLeast = 1.0e-3;
// A link decides when it is this many times the strongest link to another momentum.
constexpr double kLinkClear = 1.0e2;

using cplx = std::complex<double>;

// The axis of the natom atoms (xyz, bohr) and e1, e2 across it (right-handed); false when not linear.
bool linear_axis(const double* xyz, int natom, double* u, double* e1, double* e2) {
  if (natom < 2) return false;
  int far = 1;
  double most = 0.0;
  for (int a = 1; a < natom; ++a) {
    double d = 0.0;
    for (int k = 0; k < 3; ++k) d += (xyz[3 * a + k] - xyz[k]) * (xyz[3 * a + k] - xyz[k]);
    if (d > most) {
      most = d;
      far = a;
    }
  }
  for (int k = 0; k < 3; ++k) u[k] = (xyz[3 * far + k] - xyz[k]) / std::sqrt(most);
  for (int a = 1; a < natom; ++a) {
    double along = 0.0, off = 0.0;
    for (int k = 0; k < 3; ++k) along += (xyz[3 * a + k] - xyz[k]) * u[k];
    for (int k = 0; k < 3; ++k) {
      const double x = xyz[3 * a + k] - xyz[k] - along * u[k];
      off += x * x;
    }
    if (std::sqrt(off) > kOffLine) return false;
  }
  // e1: the coordinate axis least along u, less its part along u.
  int least = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(u[k]) < std::fabs(u[least])) least = k;
  for (int k = 0; k < 3; ++k) e1[k] = (k == least ? 1.0 : 0.0) - u[least] * u[k];
  const double norm = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
  for (int k = 0; k < 3; ++k) e1[k] /= norm;
  e2[0] = u[1] * e1[2] - u[2] * e1[1];
  e2[1] = u[2] * e1[0] - u[0] * e1[2];
  e2[2] = u[0] * e1[1] - u[1] * e1[0];
  return true;
}

// The orbitals' matrix of the packed basis operator P: out[i N + j] = <i|P|j>, C orbital by orbital.
std::vector<double> orbital_matrix(const double* P, const double* C, int N) {
  std::vector<double> PC(int64_t{N} * N, 0.0), out(int64_t{N} * N, 0.0);
  for (int j = 0; j < N; ++j)
    for (int m = 0; m < N; ++m) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += P[packed_index(m, k)] * C[int64_t{j} * N + k];
      PC[int64_t{j} * N + m] = s;
    }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      double s = 0.0;
      for (int m = 0; m < N; ++m) s += C[int64_t{i} * N + m] * PC[int64_t{j} * N + m];
      out[int64_t{i} * N + j] = s;
    }
  return out;
}

}  // namespace

std::vector<int> pair_momenta(const char* molecule, const char* basis, const char* Ca, const std::vector<int>& pairs,
                              int N, double thr, const char* aligned) {
  const int count = static_cast<int>(pairs.size() / 2);
  std::vector<int> mu(count, 0);
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int64_t p = packed_size(N);
  std::vector<double> R(3 * p + 1, 0.0);
  SbbrNN(R.data(), bas, thr);
  double u[3] = {}, e1[3] = {}, e2[3] = {};
  const bool linear = linear_axis(bas->xyz, bas->natom, u, e1, e2);
  arena_free(bas);
  arena_free(mol);
  if (!master) return mu;
  std::vector<double> C(int64_t{N} * N), X(p), Y(p);
  disk_read(Ca, 0, C.data(), 8 * int64_t{N} * N);
  if (!linear || count == 0) {
    if (aligned != nullptr) disk_write(aligned, 0, C.data(), 8 * int64_t{N} * N);
    return mu;
  }
  for (int64_t q = 0; q < p; ++q) {
    X[q] = e1[0] * R[q] + e1[1] * R[p + q] + e1[2] * R[2 * p + q];
    Y[q] = e2[0] * R[q] + e2[1] * R[p + q] + e2[2] * R[2 * p + q];
  }
  const std::vector<double> MX = orbital_matrix(X.data(), C.data(), N), MY = orbital_matrix(Y.data(), C.data(), N);
  // The orbitals of more than one pair (a set of three or more) are left unknown, and no sigma.
  std::vector<int> uses(N, 0);
  for (const int o : pairs) ++uses[o];
  std::vector<char> known(count, 0);
  for (int k = 0; k < count; ++k)
    if (uses[pairs[2 * k]] > 1 || uses[pairs[2 * k + 1]] > 1) known[k] = 2;
  // <a|z|b> for z = z+ (sign 1) or z- (-1), a and b given as orbitals with complex weights.
  auto link = [&](const int* a, const cplx* wa, int na, const int* b, const cplx* wb, int nb, double sign) {
    cplx s = 0.0;
    for (int x = 0; x < na; ++x)
      for (int y = 0; y < nb; ++y) {
        const int64_t at = int64_t{a[x]} * N + b[y];
        s += std::conj(wa[x]) * wb[y] * cplx(MX[at], sign * MY[at]);
      }
    return std::abs(s);
  };
  const cplx one[1] = {1.0}, plus[2] = {1.0, cplx(0.0, 1.0)}, minus[2] = {1.0, cplx(0.0, -1.0)};
  for (;;) {
    int pick = -1, pick_mu = 0;
    double pick_link = 0.0;
    for (int k = 0; k < count; ++k) {
      if (known[k] != 0) continue;
      // The strongest link per implied momentum (-4 .. 4 is plenty for a basis's l).
      double best[9] = {};
      auto note = [&](int m, double w) {
        if (m != 0 && std::abs(m) <= 4 && w > best[m + 4]) best[m + 4] = w;
      };
      const int* b = pairs.data() + 2 * k;
      for (int o = 0; o < N; ++o) {
        if (uses[o] != 0) continue;
        note(-1, link(&o, one, 1, b, plus, 2, 1.0));
        note(1, link(&o, one, 1, b, plus, 2, -1.0));
      }
      for (int q = 0; q < count; ++q) {
        if (known[q] != 1) continue;
        const int* a = pairs.data() + 2 * q;
        note(mu[q] - 1, link(a, plus, 2, b, plus, 2, 1.0));
        note(1 - mu[q], link(a, plus, 2, b, minus, 2, 1.0));
        note(mu[q] + 1, link(a, plus, 2, b, plus, 2, -1.0));
        note(-1 - mu[q], link(a, plus, 2, b, minus, 2, -1.0));
      }
      int m = 0;
      for (int x = 0; x < 9; ++x)
        if (best[x] > best[m]) m = x;
      bool clear = best[m] >= kLinkLeast;
      for (int x = 0; x < 9 && clear; ++x) clear = x == m || best[m] >= kLinkClear * best[x];
      if (clear && best[m] > pick_link) {
        pick = k;
        pick_mu = m - 4;
        pick_link = best[m];
      }
    }
    if (pick < 0) break;
    mu[pick] = pick_mu;
    known[pick] = 1;
  }
  if (aligned == nullptr) return mu;
  // Level by level in |mu|: the references of level m are the first orbitals
  // of level m - 1 as aligned (the sigma orbitals for m = 1).
  std::vector<int> refs;
  for (int o = 0; o < N; ++o)
    if (uses[o] == 0) refs.push_back(o);
  for (int level = 1; level <= 4 && !refs.empty(); ++level) {
    const std::vector<double> M = orbital_matrix(X.data(), C.data(), N);
    std::vector<int> next;
    for (int k = 0; k < count; ++k) {
      if (known[k] != 1 || std::abs(mu[k]) != level) continue;
      const int a = pairs[2 * k], b = pairs[2 * k + 1];
      double xx = 0.0, xy = 0.0, yy = 0.0;
      for (const int o : refs) {
        const double ca = M[int64_t{o} * N + a], cb = M[int64_t{o} * N + b];
        xx += ca * ca;
        xy += ca * cb;
        yy += cb * cb;
      }
      if (!(xx + yy >= kLinkLeast * kLinkLeast)) continue;
      const double alpha = 0.5 * std::atan2(2.0 * xy, xx - yy), cs = std::cos(alpha), sn = std::sin(alpha);
      const double flip = mu[k] < 0 ? -1.0 : 1.0;
      for (int m = 0; m < N; ++m) {
        double& x = C[int64_t{a} * N + m];
        double& y = C[int64_t{b} * N + m];
        const double x0 = x, y0 = y;
        x = cs * x0 + sn * y0;
        y = flip * (cs * y0 - sn * x0);
      }
      mu[k] = std::abs(mu[k]);
      next.push_back(a);
    }
    refs = next;
  }
  disk_write(aligned, 0, C.data(), 8 * int64_t{N} * N);
  return mu;
}

}  // namespace qv
