// Iterative full CI over the complete layout: start vectors at the smallest
// diagonal elements (two per state, for several states at least the
// lowest-roots guard's count) or the previous solution, then subspace
// eigen steps (SecEq1) on H c products (ciHMMT) until no residual exceeds
// the threshold; then, for several states, the guard's watch of the pairs
// above them and its check that no lower root was missed (SecEqGuard) may
// add vectors, and for any count a probe of the parts of the space the
// roots lack (part_probe: stretched CS and HCP, tests/decks/correlation/
// ci_lowest_roots.py). The subspace holds at most Lmax = min(64 m, NE)
// processed vectors (once a probe was added, Lroom = min(128 m, NE)) and is
// never restarted; the trial record has room for m vectors beyond, so the
// last step's corrections always fit, and a run that fills the subspace
// says in one line that it did not converge. Several states are those of
// the spin S = |Na - Nb| / 2 first, each spin in energy order (as the
// explicit CI orders them), solved with a spin penalty (EFCIN); each
// state's <S^2> is printed.
//
// One state with as many alpha as beta electrons: transposing C[rb][ra]
// (the spin flip, up to a constant sign) commutes with H and with the
// diagonal preconditioner, so the lowest root is corrected within the flip
// parity it has (a closed shell is even, as are singlets and quintets;
// Ms = 0 triplets are odd), and a lower root of the other parity is never
// reached (singlet CH2 in STO-3G: from the closed shell, the singlet; the
// triplet lies 0.030 Eh below). Once the state has converged, the other
// parity gets an iteration of its own, from the lowest eigenvector of its
// lowest-diagonal pair combinations (its product from the couplings of
// those determinants alone), every new direction projected onto that
// parity and multiplied at about half the cost (ciHMMTp); it ends as soon
// as its residual interval lies above the state (the lowest-roots guard's
// rule: theta - |r| >= E; water 6-31G and 6-31G*: after one product), or
// at its own convergence below it, which makes its root the answer (CH2:
// its 190 odd combinations are the model space, no product). Tests: the
// CH2 rows of tests/decks/correlation/ci_lowest_roots.py (one and two
// processes, against the string CI's lowest of ten roots) and
// tests/correlation/fci/full_space_ci_test.cpp (against the whole spectrum
// of the explicit Hamiltonian).
#include "correlation/fci/iterative_ci.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "correlation/conventional/subspace_eigen.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/coupling_walk.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "correlation/fci/records.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

Vec read(const char* name, int64_t offset, int64_t count) {
  Vec v(count);
  disk_read(name, 8 * offset, v.data(), 8 * count);
  return v;
}

// Pair combinations in the model space of the other parity's start (with 64
// water 6-31G* took two products to clear the state, with 256 one).
constexpr int kFlipModel = 256;
// Determinants in the part probe's model without flip partners: as many as
// the flip model's combinations hold (N2+ at 1.80 A, STO-3G, CAS(5,6): 256 of
// the 300 gave a lowest model root 5e-3 above the sextet found, the doublet
// pair lying 1.3e-3 below it).
constexpr int kDeterminantModel = 2 * kFlipModel;

// x . T x with (T x)[rb][ra] = x[ra][rb], NA strings of each spin: +1 for an
// even vector, -1 for an odd one.
double flip_overlap(const Vec& x, int64_t NA) {
  double s = 0.0;
  for (int64_t rb = 0; rb < NA; ++rb)
    for (int64_t ra = 0; ra < NA; ++ra) s += x[rb * NA + ra] * x[ra * NA + rb];
  return s;
}

// x -> (x + p T x) / 2, the part of parity p (+1 or -1).
void flip_project(Vec& x, int64_t NA, double p) {
  for (int64_t rb = 0; rb < NA; ++rb) {
    for (int64_t ra = 0; ra < rb; ++ra) {
      const double c = 0.5 * (x[rb * NA + ra] + p * x[ra * NA + rb]);
      x[rb * NA + ra] = c;
      x[ra * NA + rb] = p * c;
    }
    if (p < 0) x[rb * NA + rb] = 0.0;
  }
}

// A determinant of a model space of combinations: combination `pair`
// holds e_I with coefficient c.
struct ModelPart {
  int64_t I;
  int pair;
  double c;
};

// H over the M combinations of `parts` (packed), from the couplings that
// walk(I, add) gives of each determinant; a determinant may belong to two
// combinations (an even and an odd one), and a bit per determinant of the
// NE says which couplings stay in the model (most leave it).
template <class Walk>
Vec model_matrix(const std::vector<ModelPart>& parts, int M, int64_t NE, const Walk& walk) {
  std::unordered_map<int64_t, std::vector<int>> in;
  std::vector<uint64_t> held((NE + 63) / 64, 0);
  for (size_t q = 0; q < parts.size(); ++q) {
    in[parts[q].I].push_back(static_cast<int>(q));
    held[parts[q].I >> 6] |= uint64_t{1} << (parts[q].I & 63);
  }
  Vec A(packed_size(M), 0.0);
  for (const ModelPart& u : parts)
    walk(u.I, [&](int64_t J, double v) {
      if (!(held[J >> 6] >> (J & 63) & 1)) return;
      const auto k = in.find(J);
      if (k == in.end()) return;
      for (const int q : k->second) {
        const ModelPart& t = parts[q];
        if (t.pair >= u.pair) A[packed_size(t.pair) + u.pair] += t.c * u.c * v;
      }
    });
  return A;
}

// The start of parity p: the lowest eigenvector x of H over the (at most
// kFlipModel) combinations u = (e_I + p e_I')/sqrt 2 of lowest diagonal d
// (I' the flip of I; a closed shell, p = +1, is e_I itself), and y = H x
// from the couplings of their determinants (exact: no product over the
// space). d is read from y, which then takes H x. Master only.
void flip_start(int Na, int n, const double* h, const double* V, double p, Vec& x, Vec& y) {
  const double* d = y.data();
  const fci::SpinStrings S = fci::spin_strings(Na, n, true);
  const int64_t NA = S.count;
  // The kFlipModel lowest I = rb NA + ra, ra < rb (ra <= rb for even), kept as a heap whose top is the highest.
  const auto lower = [&](int64_t a, int64_t b) { return d[a] < d[b] || (d[a] == d[b] && a < b); };
  std::vector<int64_t> pairs;
  for (int64_t rb = 0; rb < NA; ++rb)
    for (int64_t ra = 0; ra < (p > 0 ? rb + 1 : rb); ++ra) {
      const int64_t I = rb * NA + ra;
      if (static_cast<int>(pairs.size()) < kFlipModel) {
        pairs.push_back(I);
        std::push_heap(pairs.begin(), pairs.end(), lower);
      } else if (lower(I, pairs.front())) {
        std::pop_heap(pairs.begin(), pairs.end(), lower);
        pairs.back() = I;
        std::push_heap(pairs.begin(), pairs.end(), lower);
      }
    }
  std::sort_heap(pairs.begin(), pairs.end(), lower);
  const int M = static_cast<int>(pairs.size());
  // The determinants of the model space, each with its combination and coefficient.
  std::vector<ModelPart> parts;
  const double r = std::sqrt(0.5);
  for (int i = 0; i < M; ++i) {
    const int64_t I = pairs[i], ra = I % NA, rb = I / NA;
    if (ra == rb) {
      parts.push_back({I, i, 1.0});
    } else {
      parts.push_back({I, i, r});
      parts.push_back({ra * NA + rb, i, p * r});
    }
  }
  const Vec hf = fci::full_one_electron(h, n), Vf = fci::full_two_electron(V, n);
  const auto walk = [&](int64_t I, auto&& add) {
    fci::walk_couplings(S, S, hf.data(), Vf.data(), static_cast<int32_t>(I % NA), static_cast<int32_t>(I / NA), add);
  };
  Vec A = model_matrix(parts, M, NA * NA, walk);
  // The lowest pair alone (the whole spectrum of 256 would cost more than the walks).
  Vec U(int64_t{M} * M), w(M);
  if (!diagm_low(A.data(), U.data(), w.data(), M, 1, 1e-10)) diagm(A.data(), U.data(), w.data(), M);
  x.assign(NA * NA, 0.0);
  y.assign(NA * NA, 0.0);
  for (const ModelPart& u : parts) {
    const double c = U[u.pair] * u.c;
    x[u.I] = c;
    walk(u.I, [&](int64_t J, double v) { y[J] += c * v; });
  }
}

// The lowest root of the other flip parity than the state in CRec (E0 its
// energy without the constant, on the master) while its interval reaches
// below E0; a lower root converged replaces the state. The trial, product
// and subspace records of the finished iteration (Lmain vectors) are
// reused, the diagonal kept: the state waits in its last trial slot, or in
// the slot Lmax beyond the check's once the check grows that far (a slot
// never written costs fresh pages of the record). x and y are the caller's
// work vectors (NE on the master). Collective.
void flip_check(const char* CRec, const Vec& h, const Vec& V, double thr, double& E0, int Na, int n, int Lmax,
                int Lmain, Vec& x, Vec& y, bool say) {
  using namespace rec::fci;
  const int64_t NA = ncomb(n, Na), NE = NA * NA;
  double p = 0.0;
  if (master) {
    disk_read(CRec, 0, x.data(), 8 * NE);
    p = flip_overlap(x, NA) < 0.0 ? 1.0 : -1.0;
  }
  mpi_message(&p, 1, kMsgDouble, 0, 'b');
  const int64_t dim = p > 0 ? packed_size(NA) : packed_size(NA - 1);
  if (dim == 0) return;
  const int Lc = static_cast<int>(std::min<int64_t>(Lmax - 1, dim)), capacity = Lc + 1;
  int stash = Lmain > 1 ? Lmain - 1 : Lmax;
  if (master) {
    disk_write(kTrials, 8 * int64_t{stash} * NE, x.data(), 8 * NE);
    disk_read(kDiagonal, 0, y.data(), 8 * NE);
    flip_start(Na, n, h.data(), V.data(), p, x, y);
    disk_write(kTrials, 0, x.data(), 8 * NE);
    disk_write(kProducts, 0, y.data(), 8 * NE);
  }
  // 1: no lower root of this parity; 2: a lower root, converged; 3: a lower root, the subspace full.
  int32_t end = 0;
  int L = 0, k = 1;
  double e = 0.0, g = 0.0;
  while (end == 0) {
    for (int j = std::max(L, 1); j < L + k; ++j) {
      if (master) {
        disk_read(kTrials, 8 * int64_t{j} * NE, x.data(), 8 * NE);
        std::fill(y.begin(), y.end(), 0.0);
      }
      ciHMMTp(y.data(), x.data(), h.data(), V.data(), Na, n, p > 0 ? 1 : -1);
      if (master) disk_write(kProducts, 8 * int64_t{j} * NE, y.data(), 8 * NE);
    }
    if (L + k >= stash && stash < Lmax) {
      if (master) {
        disk_read(kTrials, 8 * int64_t{stash} * NE, x.data(), 8 * NE);
        disk_write(kTrials, 8 * int64_t{Lmax} * NE, x.data(), 8 * NE);
      }
      stash = Lmax;
    }
    SecEq1(CRec, kTrials, kProducts, kDiagonal, kSubspace, &e, &g, &thr, &L, &k, static_cast<int>(NE), 1, 1, 1,
           capacity);
    if (master) {
      if (say) {
        std::printf(" %s parity L=%3d E= %12.8lf g= %5.1e\n", p > 0 ? "even" : "odd", L, e, g);
        std::fflush(stdout);
      }
      if (!(e - g < E0))
        end = 1;
      else if (k == 0)
        end = e < E0 ? 2 : 1;
      else if (L + k > Lc)
        end = e < E0 ? 3 : 1;
      else {
        // The correction is of this parity but for the rounding, which would grow into the state found.
        disk_read(kTrials, 8 * int64_t{L} * NE, x.data(), 8 * NE);
        flip_project(x, NA, p);
        double s = 0.0;
        for (const double c : x) s += c * c;
        s = 1.0 / std::sqrt(s);
        for (double& c : x) c *= s;
        disk_write(kTrials, 8 * int64_t{L} * NE, x.data(), 8 * NE);
      }
    }
    mpi_message(&end, 1, kMsgInt32, 0, 'b');
  }
  if (master) {
    if (end == 3) {
      std::printf(" iterative CI: largest residual %.1e\n", g);
      stop_at_limit("iterative CI", L, "trial vectors", nullptr, nullptr);
    }
    if (end == 2) {
      E0 = e;
    } else {
      disk_read(kTrials, 8 * int64_t{stash} * NE, x.data(), 8 * NE);
      disk_write(CRec, 0, x.data(), 8 * NE);
    }
  }
}

// The parts of the space the converged roots lack, probed once they stand
// by the lowest-roots guard's model probe (guard_model_probe: why, and the
// interval rule). The model: with as many alpha as beta electrons the flip
// combinations (e_I + p e_I') / sqrt 2 (a closed shell e_I, even) of the
// kFlipModel lowest diagonal elements; with more alpha than beta (doublets,
// Ms = 1 triplets) there is no flip partner and the model is the
// kDeterminantModel lowest-diagonal determinants e_I themselves (spin-mixed
// eigenvectors, but the interval bounds a root of any spin, and their
// product brings in the symmetry the starts lacked: N2+ 6-31G CAS(5,6),
// stretched SiH). H over the model and y = H x of its m + kGuardMargin
// lowest eigenvectors x come from the couplings of its determinants; the
// determinant model is diagonalised whole (a Davidson run over it from its
// lowest diagonals keeps to their symmetry as the full iteration did:
// triplet HNC at N-C 1.70 A, CAS(4,6), the model the whole space of 120,
// found the excited root again). A probe kept is appended orthonormal to
// the nsub trial vectors, at most room of them; the iteration goes on with
// its watch. Returns how many (broadcast); 0: no lower part. Water 6-31G,
// CAS(8,6): none, no product; formaldehyde STO-3G, CAS(8,7): one state three
// products more, three states five (the same roots). Collective.
int part_probe(int Na, int Nb, int n, const Vec& h, const Vec& V, int nsub, int m, double wn, int room, bool say) {
  using namespace rec::fci;
  int32_t added = 0;
  if (master && room > 0) {
    const bool flips = Na == Nb;
    const fci::SpinStrings S = fci::spin_strings(Na, n, true);
    const fci::SpinStrings SB = flips ? fci::SpinStrings{} : fci::spin_strings(Nb, n, true);
    const fci::SpinStrings& B = flips ? S : SB;
    const int64_t NA = S.count, NE = NA * B.count;
    Vec b(NE), d(NE);
    disk_read(kDiagonal, 0, d.data(), 8 * NE);
    // The combination at I = rb NA + ra: even for ra <= rb, odd (of the flip of I) for ra > rb;
    // without flips e_I.
    std::vector<int64_t> open(NE);
    for (int64_t I = 0; I < NE; ++I) open[I] = I;
    const auto lower = [&](int64_t a, int64_t c) { return d[a] < d[c] || (d[a] == d[c] && a < c); };
    const int size = flips ? kFlipModel : kDeterminantModel;
    if (static_cast<int>(open.size()) > size) {
      std::nth_element(open.begin(), open.begin() + size, open.end(), lower);
      open.resize(size);
    }
    std::sort(open.begin(), open.end(), lower);
    const int M = static_cast<int>(open.size());
    std::vector<ModelPart> parts;
    const double r = std::sqrt(0.5);
    for (int i = 0; i < M; ++i) {
      const int64_t I = open[i], ra = I % NA, rb = I / NA;
      if (!flips || ra == rb) {
        parts.push_back({I, i, 1.0});
      } else {
        const int64_t lo = std::max(ra, rb) * NA + std::min(ra, rb), hi = std::min(ra, rb) * NA + std::max(ra, rb);
        parts.push_back({lo, i, r});
        parts.push_back({hi, i, ra < rb ? r : -r});
      }
    }
    const Vec hf = fci::full_one_electron(h.data(), n), Vf = fci::full_two_electron(V.data(), n);
    const auto walk = [&](int64_t I, auto&& add) {
      fci::walk_couplings(S, B, hf.data(), Vf.data(), static_cast<int32_t>(I % NA), static_cast<int32_t>(I / NA), add);
    };
    Vec A = model_matrix(parts, M, NE, walk);
    GuardModel model;
    model.expand = [&](const double* U, double* x, double* y) {
      for (const ModelPart& u : parts) {
        const double c = U[u.pair] * u.c;
        x[u.I] += c;
        walk(u.I, [&](int64_t J, double v) { y[J] += c * v; });
      }
    };
    model.project = [&](double* x, int more) {
      for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < nsub + more; ++j) {
          disk_read(kTrials, 8 * int64_t{j} * NE, b.data(), 8 * NE);
          double s = 0.0;
          for (int64_t t = 0; t < NE; ++t) s += b[t] * x[t];
          for (int64_t t = 0; t < NE; ++t) x[t] -= s * b[t];
        }
    };
    model.append = [&](const double* x, int more, double theta, double rn) {
      disk_write(kTrials, 8 * int64_t{nsub + more} * NE, x, 8 * NE);
      if (say) std::printf(" part not reached: E= %12.8lf |r|= %5.1e, added\n", theta, rn);
    };
    model.whole = !flips;
    model.proves_lower = !flips && m == 1;
    added = guard_model_probe(A.data(), M, NE, m + kGuardMargin, wn, room, model);
    std::fflush(stdout);
  }
  mpi_message(&added, 1, kMsgInt32, 0, 'b');
  return added;
}

// A spin penalty f (S^2 - S(S+1)) added to H c lifts the states of every
// other spin (S^2 commutes with H, the vectors stay eigenvectors) by 2 f or
// more for Ms = 0 (f Eh per unit of S(S+1)): the several states of a run
// are then the lowest of the asked spin (AlH at 2.60 A, 6-31G, CAS(6,6),
// four singlets: six triplets and three quintets lie below the fourth).
constexpr double kSpinPenalty = 1.0;
// <S^2> within this of S(S+1) is the asked spin.
constexpr double kSpinBand = 1e-4;

}  // namespace

void EFCIN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
           const char* CRec, double thr, const double* Ecore, const double* w, int Na, int Nb, int n, int m, int sA,
           int sB, int restart, int print) {
  using namespace rec::fci;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Nb), np = packed_size(n), npp = packed_size(np);
  if (NE > INT32_MAX) stopf(" iterative CI: %lld determinants exceed the 32-bit vector positions\n", static_cast<long long>(NE));
  if (m > NE) stopf(" iterative CI: %d states asked of %lld determinants\n", m, static_cast<long long>(NE));
  const bool say = print >= 0;
  // Probes of parts never reached (part_probe) may take the subspace past Lmax to Lroom.
  const int Lmax = static_cast<int>(std::min<int64_t>(64 * int64_t{m}, NE));
  const int Lroom = static_cast<int>(std::min<int64_t>(128 * int64_t{m}, NE));
  if (master) {
    disk_alloc(kTrials, 8 * int64_t{Lroom + m} * NE);
    disk_alloc(kProducts, 8 * int64_t{Lroom} * NE);
    disk_alloc(kDiagonal, 8 * NE);
    disk_alloc(kSubspace, 8 * int64_t{Lroom} * Lroom);
  }
  // Unit start vectors at the lowest diagonal elements: two per state, and for
  // more than one state at least the lowest-roots guard's count
  // (numlib/numerics/root_guard.hpp). One state carries no guard roots and
  // no position check (they would cost a product per symmetry the state does
  // not hold); the parts no start reached are probed from a model space of
  // couplings alone (part_probe, as for several states), which costs a
  // product only where a probe's interval reaches below the state (a
  // stretched bond: the singlet ground state led by determinants of another
  // symmetry than the lowest diagonal's), and the other spin-flip parity is
  // checked (flip_check).
  const bool guarded = m > 1;
  const int k0 = static_cast<int>(std::min<int64_t>(std::max(2 * m, guard_carry_count(m, NE)), Lmax));
  const int margin = std::max(k0 - m, 1);
  Vec x, y, h, V;
  if (master) {
    x.assign(NE, 0.0);
    y.assign(NE, 0.0);
    h = read(hRec, 0, np);
    V = read(VRec, 0, npp);
  }
  Vec E(m, 0.0), g(m, 0.0);
  int L = 0;
  const double spin = 0.25 * (Na - Nb) * (Na - Nb) + 0.5 * std::abs(Na - Nb);  // S(S+1)
  // Several states carry the spin penalty: their m roots are the lowest of
  // spin S (all of them where the spectrum of that spin reaches no more than
  // 2 f above the first, beyond that the states of weight and the one above
  // the last), then the others, each spin in ascending energy.
  const double penalty = m > 1 ? kSpinPenalty : 0.0;
  int limit = Lmax, capacity = Lmax + m, k = restart ? m : k0, watch = 0;
  ciEMM(y.data(), h.data(), V.data(), Na, Nb, n);
  if (master) {
    Vec best(k);
    std::vector<int32_t> at(k, -1);
    nimin(y.data(), best.data(), at.data(), static_cast<int>(NE), k);
    for (int j = 0; j < k; ++j) {
      if (restart) {
        x = read(CRec, j * NE, NE);
      } else {
        std::fill(x.begin(), x.end(), 0.0);
        x[at[j]] = 1.0;
      }
      disk_write(kTrials, 8 * j * NE, x.data(), 8 * NE);
    }
    const double low = *std::min_element(y.begin(), y.end());
    for (double& d : y) d += 0.1 - low;
    disk_write(kDiagonal, 0, y.data(), 8 * NE);
  }
  bool full = false;
  ProductGram gram;
  while (k > 0) {
    if (L + k > limit) {
      // Vectors the guard still wants end with the basis once the states have converged.
      for (int s = 0; s < m; ++s) full = full || !(g[s] <= thr);
      break;
    }
    for (int j = L; j < L + k; ++j) {
      if (master) {
        disk_read(kTrials, 8 * int64_t{j} * NE, x.data(), 8 * NE);
        std::fill(y.begin(), y.end(), 0.0);
      }
      ciHMMT(y.data(), x.data(), h.data(), V.data(), Na, Nb, n);
      if (master && penalty != 0.0) ciLMMT(y.data(), x.data(), penalty, spin, Na, Nb, n);
      if (master) disk_write(kProducts, 8 * int64_t{j} * NE, y.data(), 8 * NE);
    }
    SecEq1(CRec, kTrials, kProducts, kDiagonal, kSubspace, E.data(), g.data(), &thr, &L, &k, static_cast<int>(NE),
           m, m, 1, capacity, watch, &gram);
    if (master && say) {
      std::printf(" L=%3d E=", L);
      for (int s = 0; s < m; ++s) std::printf(" %12.8lf", E[s]);
      std::printf(" g=");
      for (int s = 0; s < m; ++s) std::printf(" %5.1e", g[s]);
      std::printf("\n");
      std::fflush(stdout);
    }
    // Converged: the guard's watch of the pairs above the states, then its
    // check for a lower root missed (a restart starts from guarded states).
    if (k == 0 && guarded && !restart && watch == 0) {
      watch = margin;
      SecEq1(CRec, kTrials, kProducts, kDiagonal, kSubspace, E.data(), g.data(), &thr, &L, &k,
             static_cast<int>(NE), m, m, 1, capacity, watch, &gram);
    }
    if (k == 0 && guarded && !restart) {
      double wn = master ? E[m - 1] : 0.0;
      k = SecEqGuard(kTrials, kProducts, kDiagonal, kSubspace, static_cast<int>(NE), L, wn, margin, limit);
    }
    if (k == 0 && !restart) {
      k = part_probe(Na, Nb, n, h, V, L, m, master ? E[m - 1] : 0.0, Lroom - L, say);
      if (k > 0) {
        watch = std::max(watch, margin);
        limit = Lroom;
        capacity = Lroom + m;
      }
    }
  }
  if (master && full) {
    std::printf(" iterative CI: largest residual %.1e\n", *std::max_element(g.begin(), g.end()));
    stop_at_limit("iterative CI", L, "trial vectors", nullptr, nullptr);
  }
  if (m == 1 && !restart && Na == Nb) flip_check(CRec, h, V, thr, E[0], Na, n, Lmax, L, x, y, say);
  Vec C, S2(m, 0.0);
  if (master) C = read(CRec, 0, m * NE);
  ciLMMTT(S2.data(), C.data(), Na, Nb, n, m);
  if (master && m > 1) {
    for (int s = 0; s < m; ++s) E[s] -= penalty * (S2[s] - spin);
    int last = std::max(sA, sB), found = 0;
    if (w)
      for (int s = 0; s < m; ++s)
        if (std::fabs(w[s]) >= 1e-12) last = s;
    const int need = std::min(m, last + 2);
    for (int s = 0; s < m; ++s) found += std::fabs(S2[s] - spin) < kSpinBand ? 1 : 0;
    if (found < need)
      stopf(" iterative CI: %d states of <S^2> = %.2lf asked for (with the one above them), the %d roots held with"
            " the spin penalty hold %d\n", need, spin, m, found);
    // Spins S(S+1) lie at least 1.5 apart: a key in hundredths orders them.
    const auto key = [&](int a) { return std::fabs(S2[a] - spin) < kSpinBand ? -1L : std::lround(100.0 * S2[a]); };
    std::vector<int> order(m);
    for (int s = 0; s < m; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return key(a) != key(b) ? key(a) < key(b) : E[a] < E[b]; });
    bool moved = false;
    for (int s = 0; s < m; ++s) moved = moved || order[s] != s;
    if (moved) {
      Vec c(m * NE), e(m), t(m);
      for (int s = 0; s < m; ++s) {
        std::copy(C.begin() + order[s] * NE, C.begin() + (order[s] + 1) * NE, c.begin() + s * NE);
        e[s] = E[order[s]];
        t[s] = S2[order[s]];
      }
      C.swap(c);
      E.swap(e);
      S2.swap(t);
      disk_write(CRec, 0, C.data(), 8 * m * NE);
    }
  }
  if (master) {
    for (int s = 0; s < m; ++s) E[s] += *Ecore;
    disk_write(ERec, 0, E.data(), 8 * int64_t{m});
    disk_free(kSubspace);
    disk_free(kDiagonal);
    disk_free(kProducts);
    disk_free(kTrials);
  }
  // Densities: the transition (or one state) at once, else state by state.
  Vec D1(np, 0.0), D2(npp, 0.0), d1(np), d2(npp);
  int32_t weighted = master && w ? 1 : 0;
  mpi_message(&weighted, 1, kMsgInt32, 0, 'b');
  if (!weighted) {
    if (master) {
      x = read(CRec, sA * NE, NE);
      y = read(CRec, sB * NE, NE);
    }
    ciDMMT(x.data(), y.data(), D1.data(), D2.data(), Na, Nb, n);
  } else {
    for (int s = 0; s < m; ++s) {
      int32_t skip = master && std::fabs(w[s]) < 1e-12 ? 1 : 0;
      mpi_message(&skip, 1, kMsgInt32, 0, 'b');
      if (skip) continue;
      if (master) x = read(CRec, s * NE, NE);
      ciDMMT(x.data(), x.data(), d1.data(), d2.data(), Na, Nb, n);
      if (master) {
        for (int64_t t = 0; t < np; ++t) D1[t] += w[s] * d1[t];
        for (int64_t t = 0; t < npp; ++t) D2[t] += w[s] * d2[t];
      }
    }
  }
  if (master) {
    disk_write(D1Rec, 0, D1.data(), 8 * np);
    disk_write(D2Rec, 0, D2.data(), 8 * npp);
  }
  if (master && say) {
    std::printf(" <S^2>=");
    for (int s = 0; s < m; ++s) std::printf(" %10.6lf", S2[s]);
    std::printf("\n");
    if (print > 0) {
      ciTMprn(C.data(), E.data(), Na, Nb, n, m, 0.02);
      print_log10(C.data(), static_cast<int>(NE), m);
    }
    std::fflush(stdout);
  }
}

}  // namespace qv
