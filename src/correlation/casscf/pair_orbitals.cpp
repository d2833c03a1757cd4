// The empty active orbitals of a one-determinant CASSCF point replaced by the
// natural orbitals of the first-order pair functions of its occupied ones.
//
// A high-spin determinant with its singly occupied orbitals active (triplet
// SiH2 6-31G, CAS(2,4)) is stationary whenever the empty active orbitals c, d
// are ones the occupied pair a, b (nearly) does not reach: <ab||cp> and
// <ab||dp> vanish for every empty p. The CI stays one determinant, the gradient vanishes and the
// lowest CI-relaxed curvature is -1.1e-6 in the Hessian's units (-4.5e-6
// Eh/rad^2 by energy differences, the next ones zero): the energy falls
// only when both c and d turn at once,
// <ab||c'd'> = sin(x) sin(y) <ab||ef>, at fourth order, which no second-order
// check sees. So such a point goes again with the empty active orbitals
// turned onto the pair natural orbitals (those the first-order doubles of the
// occupied active spin orbitals occupy most), where the CI couples at once:
// MP2-like amplitudes t_ij^pq = <ij||pq> / (e_i + e_j - e_p - e_q), i, j
// occupied active spin orbitals, p, q in the empty active and external
// orbitals (beta excitations into the singly occupied ones left out, as the
// new active orbitals come from the empty space only), and the virtual density
// D_pq = sum over pairs and r of t_pr t_qr, alpha and beta added (second-order
// perturbation theory as an orbital generator for MCSCF: H. J. Aa. Jensen, P.
// Jorgensen, H. Agren, J. Olsen, J. Chem. Phys. 88, 3834 (1988)).
// The pair natural orbitals keep the point group of the determinant, so the
// iterations from them keep it too and may converge at a symmetric saddle
// whose way down breaks it: S2 triplet at 1.89 A, CAS(2,4) in cc-pVDZ,
// converged from them at -795.0512175350, a saddle of two lowest CI-relaxed
// curvatures -0.000222 Eh/rad^2 (a degenerate pair: the empty active pi pair
// turned into an external one), the minimum -795.0514458625 beside it (its
// lowest +0.000234; both by energy differences on a peer's integrals). Its
// second-order check misses that way down: the rotations into orbitals
// 0.001 occupied have curvatures a thousandth of the rest. So the empty
// active orbitals are turned into the external ones by empty_active_turn
// first, along a fixed pseudo-random rotation (largest element kTurn),
// which keeps the determinant and breaks every symmetry. MCSCF's rerun at a
// one-determinant point takes the same start (from its own integrals) and
// the same turn: the same energies on S2 (6-31G, cc-pVDZ) and SiH2 triplets
// as from its natural orbitals turned alone, in 99, 143 and 50 iterations
// against 123, 128 and 66.
// Test: tests/decks/correlation/cas_sih2_triplet_pair_start (Psi4's energy),
// cas_s2_triplet_pair_turn_ccpvdz (the minimum by energy differences).
#include "correlation/casscf/pair_orbitals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/casscf/record_access.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {
// Natural occupations this close to 0, 1 or 2 are whole.
constexpr double kWhole = 1e-6;
// Pair denominators are at most this (Eh, negative): an empty orbital below
// an occupied one does not blow an amplitude up.
constexpr double kLeastGap = -0.05;
// The largest element of the turn of the empty active orbitals (radians): 0.1,
// 0.3 and 0.6 give MCSCF the same energies on S2 and SiH2 triplets.
constexpr double kTurn = 0.3;
}  // namespace

double pair_natural_start(const char* C, const char* D, const char* Kt, const char* F, int N, int nc, int no, int na,
                          int nb) {
  using casscf::read_doubles;
  using casscf::write_doubles;
  const int64_t Y = packed_size(no), NN = int64_t{N} * N;
  std::vector<double> d = read_doubles(D, 0, Y), V(int64_t{no} * no), n(no);
  diagm(d.data(), V.data(), n.data(), no);
  // Descending occupation: doubly, singly, empty.
  std::vector<int> two, one, none;
  for (int k = no - 1; k >= 0; --k) {
    if (std::fabs(n[k] - 2.0) < kWhole) two.push_back(k);
    else if (std::fabs(n[k] - 1.0) < kWhole) one.push_back(k);
    else if (std::fabs(n[k]) < kWhole) none.push_back(k);
    else return -1.0;
  }
  const int nd = static_cast<int>(two.size()), ns = static_cast<int>(one.size());
  // Without external orbitals the pair orbitals span the empty active ones again.
  if (none.empty() || ns != na - nb || 2 * nd + ns != na + nb || N == nc + no) return -1.0;
  const std::vector<double> c = read_doubles(C, 0, NN), f = read_doubles(F, 0, packed_size(N));
  // The occupied natural orbitals (alpha: all, beta: the first nd) in the AO basis.
  const int no_occ = nd + ns;
  std::vector<double> occ(int64_t{no_occ} * N, 0.0);
  for (int i = 0; i < no_occ; ++i) {
    const int k = i < nd ? two[i] : one[i - nd];
    for (int t = 0; t < no; ++t)
      for (int m = 0; m < N; ++m) occ[int64_t{i} * N + m] += V[int64_t{k} * no + t] * c[int64_t{nc + t} * N + m];
  }
  // The empty space: the empty natural orbitals, then the external ones.
  const int ne = static_cast<int>(none.size()), nv = N - nc - no, w = ne + nv;
  std::vector<double> cw(int64_t{w} * N, 0.0);
  for (int p = 0; p < ne; ++p)
    for (int t = 0; t < no; ++t)
      for (int m = 0; m < N; ++m) cw[int64_t{p} * N + m] += V[int64_t{none[p]} * no + t] * c[int64_t{nc + t} * N + m];
  for (int p = 0; p < nv; ++p)
    std::copy(c.begin() + int64_t{nc + no + p} * N, c.begin() + int64_t{nc + no + p + 1} * N, cw.begin() + int64_t{ne + p} * N);
  const auto energy = [&](const double* x) {
    double s = 0;
    for (int m = 0; m < N; ++m)
      for (int l = 0; l < N; ++l) s += x[m] * f[packed_index(m, l)] * x[l];
    return s;
  };
  std::vector<double> ei(no_occ), ep(w);
  for (int i = 0; i < no_occ; ++i) ei[i] = energy(&occ[int64_t{i} * N]);
  for (int p = 0; p < w; ++p) ep[p] = energy(&cw[int64_t{p} * N]);
  // Kt holds (mu|nt) for t >= u; (mt|nu) is its transpose. Turned to the
  // natural orbitals: K[i][j](m, n) = (m j|n i).
  std::vector<std::vector<double>> kt(Y);
  for (int64_t tu = 0; tu < Y; ++tu) kt[tu] = read_doubles(Kt, tu * NN, NN);
  // G[i][j](p, q) = (p j|q i) over the empty space.
  std::vector<double> G(int64_t{no_occ} * no_occ * w * w);
  std::vector<double> a(NN), h(int64_t{N} * w);
  for (int i = 0; i < no_occ; ++i)
    for (int j = 0; j < no_occ; ++j) {
      const int ki = i < nd ? two[i] : one[i - nd], kj = j < nd ? two[j] : one[j - nd];
      std::fill(a.begin(), a.end(), 0.0);
      for (int t = 0; t < no; ++t)
        for (int u = 0; u < no; ++u) {
          const double s = V[int64_t{ki} * no + t] * V[int64_t{kj} * no + u];
          if (s == 0.0) continue;
          const std::vector<double>& k = kt[packed_index(t, u)];
          // (m u|n t): stored as is for t >= u, transposed for t < u.
          for (int m = 0; m < N; ++m)
            for (int l = 0; l < N; ++l) a[int64_t{m} * N + l] += s * (t >= u ? k[int64_t{m} * N + l] : k[int64_t{l} * N + m]);
        }
      for (int m = 0; m < N; ++m)
        for (int q = 0; q < w; ++q) {
          double s = 0;
          for (int l = 0; l < N; ++l) s += a[int64_t{m} * N + l] * cw[int64_t{q} * N + l];
          h[int64_t{q} * N + m] = s;
        }
      double* g = &G[(int64_t{i} * no_occ + j) * w * w];
      for (int p = 0; p < w; ++p)
        for (int q = 0; q < w; ++q) {
          double s = 0;
          for (int m = 0; m < N; ++m) s += cw[int64_t{p} * N + m] * h[int64_t{q} * N + m];
          g[int64_t{p} * w + q] = s;
        }
    }
  // (p i|q j) = G[j][i](p, q).
  const auto coulomb = [&](int i, int j, int p, int q) { return G[((int64_t{j} * no_occ + i) * w + p) * w + q]; };
  std::vector<double> dv(int64_t{w} * w, 0.0), t(int64_t{w} * w);
  const auto add = [&](bool left, bool right) {
    // left: D += t t^T (the alpha or first index), right: D += t^T t.
    for (int p = 0; p < w; ++p)
      for (int q = 0; q < w; ++q) {
        double s = 0;
        for (int r = 0; r < w; ++r) {
          if (left) s += t[int64_t{p} * w + r] * t[int64_t{q} * w + r];
          if (right) s += t[int64_t{r} * w + p] * t[int64_t{r} * w + q];
        }
        dv[int64_t{p} * w + q] += s;
      }
  };
  for (int i = 0; i < no_occ; ++i)
    for (int j = 0; j < no_occ; ++j) {
      // Same spin, i < j: alpha among all occupied, beta among the doubly ones.
      const int same = i < j ? (j < nd ? 2 : 1) : 0;
      // Opposite spin: i alpha, j beta (doubly occupied).
      const bool opposite = j < nd;
      for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0 && same == 0) continue;
        if (kind == 1 && !opposite) continue;
        for (int p = 0; p < w; ++p)
          for (int q = 0; q < w; ++q) {
            const double gap = std::min(ei[i] + ei[j] - ep[p] - ep[q], kLeastGap);
            const double x = kind == 0 ? coulomb(i, j, p, q) - coulomb(i, j, q, p) : coulomb(i, j, p, q);
            t[int64_t{p} * w + q] = x / gap;
          }
        if (kind == 0) {
          for (int s = 0; s < same; ++s) add(true, false);
        } else {
          add(true, true);
        }
      }
    }
  std::vector<double> P(packed_size(w)), U(int64_t{w} * w), occupation(w);
  for (int p = 0; p < w; ++p)
    for (int q = 0; q <= p; ++q) P[packed_index(p, q)] = 0.5 * (dv[int64_t{p} * w + q] + dv[int64_t{q} * w + p]);
  diagm(P.data(), U.data(), occupation.data(), w);
  std::vector<double> out = c;
  for (int i = 0; i < no_occ; ++i) std::copy(&occ[int64_t{i} * N], &occ[int64_t{i + 1} * N], out.begin() + int64_t{nc + i} * N);
  // Descending pair occupation: the first ne active, the rest external.
  for (int k = 0; k < w; ++k) {
    const int e = w - 1 - k;
    double* x = &out[int64_t{nc + no_occ + k} * N];
    std::fill(x, x + N, 0.0);
    for (int p = 0; p < w; ++p)
      for (int m = 0; m < N; ++m) x[m] += U[int64_t{e} * w + p] * cw[int64_t{p} * N + m];
  }
  write_doubles(C, 0, out);
  return occupation[w - 1];
}

void empty_active_turn(double* x, int64_t length, const int32_t* empty, int no, int nv) {
  // A fixed linear congruential sequence, its top 24 bits over 2^24 in [0, 1).
  const int64_t at = length - int64_t{no} * nv;
  uint32_t r = 1;
  for (int t = 0; t < no; ++t)
    for (int a = 0; a < nv; ++a) {
      r = r * 1664525u + 1013904223u;
      if (empty[t]) x[at + a + int64_t{nv} * t] = kTurn * (2.0 * (r >> 8) / 16777216.0 - 1.0);
    }
}

}  // namespace qv
