// The screened-nuclei guess (guessVnn) and its model densities (b2guess).
//
// Every atom is given a spherical model density made of the element's
// screening Gaussians (Z - 1 electrons) and one more electron of the
// exponent a(Z), so that the atom is neutral; the guess orbitals diagonalise
// T + V_nuclei + J_model in the canonically orthonormalised basis. An atom
// whose core a potential replaces keeps the whole screening and loses its
// core electrons as a negative Gaussian charge on the nucleus: the removed
// electrons are taken to be the model atom's innermost ones (those inside
// the sphere r_c that holds them) and condensed into one Gaussian of the
// same charge and the same mean square radius. Outside the core it acts as
// a point charge (within 0.3% from r_c out, for cores of 10 to 60
// electrons), so the valence sees the neutral atom's
// potential there, and the core potential keeps it out of the core; inside,
// its potential stays bounded as the core electrons' own does. (Taking the
// core electrons off the tightest screening Gaussians leaves part of the
// core's screening over the valence: silver's 4d orbitals came out above its
// 5p, the start 14 hartree high. A point charge instead puts -n_core/r into
// the core: mercury's 60 gave a tight s level at -34.5 hartree that the
// guess occupied.) The Coulomb matrix of a normalised s Gaussian of charge q
// at a point is the attraction of a Gaussian nucleus of charge -q there, so
// the model densities enter the potential matrix as Gaussian charges.
// An external field (-F . r, as in the SCF's core Hamiltonian) turns the
// members of each degenerate set of levels to follow the field's own
// eigenvectors, and changes nothing else: without it the occupied member of
// a pair that only the field splits (the Pi pair of a linear open shell
// whose axis the field crosses) points wherever round-off turns it, the
// solvers keep that occupation, and as the field's torque on it is of the
// order F^2 the SCF crept for hundreds of passes (HF+ at 1e-3 au). The
// field-free orbitals and energies are kept otherwise, so the guess density
// (and a grid built from it) stays the same in every field where no set is
// cut: finite-field differences see one grid.
// Tests: tests/scf/hartree_fock/guess_test.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <numeric>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

constexpr int kElements = 102;
// Levels this close (relative, 1 at least) form one degenerate set.
constexpr double kDegenerate = 1e-10;
// In a field F, levels closer than kFieldNear |F| (hartree, so a hundredth
// of the first-order splitting of a level 1 bohr wide) form one set too: a
// geometry given to 5 or 6 digits splits a symmetric top's E level by about
// 1e-7, which the field's first-order term (CH3F+ 6-31G in 1e-3 au across
// its axis: 1.5e-4 between the hole's two places) outweighs.
constexpr double kFieldNear = 1e-2;
// Smallest length of a projected field vector after Gram-Schmidt.
constexpr double kApart = 0.1;

using hf::at;

// out += Coulomb matrix of the model densities (collective; out on the master).
void model_coulomb(double* out, const BasisBlock* b, const MoleculeBlock* m, const GuessBasis* g, double cut) {
  const int nt = g->nterms;
  double* charges = arena_alloc<double>(5 * int64_t{nt} + 1);
  double* xyz = charges + nt;
  double* zeta = xyz + 3 * int64_t{nt};
  for (int A = 0; A < g->natom; ++A)
    for (int k = g->first[A]; k < g->first[A + 1]; ++k) {
      charges[k] = -g->electrons[k];  // repulsion: a nucleus of the opposite charge
      zeta[k] = g->exponent[k];
      copy(xyz + 3 * int64_t{k}, m->xyz + 3 * int64_t{A}, 3);
    }
  MoleculeBlock charged{};
  charged.natom = nt;
  charged.xyz = xyz;
  charged.charge = charges;
  charged.nucexp = zeta;
  VbbqNN(out, b, &charged, cut);
  arena_free(charges);
}

// Electrons (w) and second moment (m2) that normalised s Gaussians of
// exponents ex hold inside the radius r: with x = sqrt(a) r, a fraction
// erf(x) - 2 x exp(-x^2) / sqrt(pi) of each one's charge and
// 3 / (2 a) [erf(x) - 2 x exp(-x^2) (1 + 2 x^2 / 3) / sqrt(pi)] of its r^2.
void inside(const double* ex, const double* w, int nk, double r, double* q, double* m2) {
  *q = *m2 = 0.0;
  for (int k = 0; k < nk; ++k) {
    const double x = std::sqrt(ex[k]) * r, g = 2.0 / std::sqrt(std::numbers::pi) * x * std::exp(-x * x);
    *q += w[k] * (std::erf(x) - g);
    *m2 += w[k] * 1.5 / ex[k] * (std::erf(x) - g * (1.0 + 2.0 / 3.0 * x * x));
  }
}

// Exponent of the Gaussian that carries the `removed` innermost electrons of
// the model density (terms ex, w electrons, nk of them) with their mean
// square radius: the radius r_c holding them by bisection, then
// beta = 3 / (2 <r^2>) over the density inside r_c.
double core_exponent(const double* ex, const double* w, int nk, int removed) {
  double q = 0.0, m2 = 0.0, lo = 0.0, hi = 1.0;
  for (inside(ex, w, nk, hi, &q, &m2); q < removed && hi < 1e6; inside(ex, w, nk, hi, &q, &m2)) hi *= 2.0;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    inside(ex, w, nk, mid, &q, &m2);
    (q < removed ? lo : hi) = mid;
  }
  inside(ex, w, nk, hi, &q, &m2);
  return 1.5 * q / m2;
}

// Within every set of levels of W (orthonormal columns, energies e) that
// are degenerate to kDegenerate or lie within near of each other, the basis that follows the field: the
// set's projections of the field's eigenvectors Wf (energies ef) that lie
// most inside it, in the field's energy order, Gram-Schmidt orthonormalised.
// The energies and the spaces of the sets are kept, so the guess density
// changes only where the occupation cuts a set, where it was round-off's.
// turned[i] = 1 + the set's first level marks the members of the sets
// turned (0 elsewhere). M: scratch of n x n.
// Master.
void field_within_degenerate(double* W, const double* e, const double* Wf, const double* ef, double* M, int32_t* turned,
                             int n, double near) {
  std::vector<int> pick;
  std::vector<double> weight(static_cast<size_t>(n)), R, old;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && e[j] - e[i] <= std::max(kDegenerate * std::max(1.0, std::fabs(e[i])), near)) ++j;
    const int k = j - i;
    if (k > 1) {
      // M (k x n): overlaps of the set's members with the field's vectors.
      for (int q = 0; q < n; ++q) {
        weight[q] = 0.0;
        for (int p = 0; p < k; ++p) {
          const double o = dot(W + int64_t{i + p} * n, Wf + int64_t{q} * n, n);
          M[int64_t{q} * k + p] = o;
          weight[q] += o * o;
        }
      }
      pick.resize(n);
      std::iota(pick.begin(), pick.end(), 0);
      std::stable_sort(pick.begin(), pick.end(), [&](int x, int y) { return weight[x] > weight[y]; });
      pick.resize(k);
      std::sort(pick.begin(), pick.end(), [&](int x, int y) { return ef[x] < ef[y]; });
      R.assign(static_cast<size_t>(k) * k, 0.0);
      bool apart = true;  // a field so strong that the projections fall together leaves the set as it is
      for (int c = 0; c < k && apart; ++c) {
        double* r = R.data() + int64_t{c} * k;
        copy(r, M + int64_t{pick[c]} * k, k);
        for (int d = 0; d < c; ++d) add(r, R.data() + int64_t{d} * k, k, -dot(r, R.data() + int64_t{d} * k, k));
        const double norm = std::sqrt(dot(r, r, k));
        apart = norm > kApart;
        if (apart) scale(r, k, 1.0 / norm);
      }
      if (!apart) {
        i = j;
        continue;
      }
      old.assign(W + int64_t{i} * n, W + int64_t{j} * n);
      for (int c = 0; c < k; ++c) {
        turned[i + c] = i + 1;
        double* w = W + int64_t{i + c} * n;
        clear(w, n, 0.0);
        for (int p = 0; p < k; ++p) add(w, old.data() + int64_t{p} * n, n, R[int64_t{c} * k + p]);
      }
    }
    i = j;
  }
}

}  // namespace

GuessBasis* b2guess(const MoleculeBlock* m, const EcpEntry* ecp, const double* a) {
  const int natom = m->natom;
  const int cap = natom * (kMaxScreening + 2);
  const int64_t bytes = sizeof(GuessBasis) + 4 * (int64_t{natom} + 1) + 16 * int64_t{cap} + 16;
  char* block = static_cast<char*>(memm(nullptr, static_cast<uint64_t>(bytes), 1));
  GuessBasis* g = reinterpret_cast<GuessBasis*>(block);
  g->natom = natom;
  g->exponent = reinterpret_cast<double*>(block + sizeof(GuessBasis));
  g->electrons = g->exponent + cap;
  g->first = reinterpret_cast<int32_t*>(g->electrons + cap);
  int t = 0;
  for (int A = 0; A < natom; ++A) {
    g->first[A] = t;
    const int Z = std::clamp(std::abs(m->z[A]), 1, kElements);
    double ex[kMaxScreening + 2], w[kMaxScreening + 2];
    const int removed = ecp != nullptr ? ecp[A].ncore : 0;
    int nk = atcv(ex, w, Z, 0);
    for (int k = 0; k < nk; ++k) w[k] /= std::pow(ex[k] / std::numbers::pi, 1.5);  // electrons
    ex[nk] = a[Z - 1];
    w[nk] = 1.0;
    ++nk;
    if (removed > 0) {
      ex[nk] = core_exponent(ex, w, nk, removed);
      w[nk] = -removed;
      ++nk;
    }
    int order[kMaxScreening + 2];
    std::iota(order, order + nk, 0);
    std::stable_sort(order, order + nk, [&](int x, int y) { return ex[x] < ex[y]; });
    for (int k = 0; k < nk; ++k, ++t) {
      g->exponent[t] = ex[order[k]];
      g->electrons[t] = w[order[k]];
    }
  }
  g->first[natom] = t;
  g->nterms = t;
  return g;
}

ScreenedLevels screened_levels(const char* molecule, const char* basis, const char* ecp, const double* a, int H,
                               double cut, const double* field) {
  ScreenedLevels L{};
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  L.m = m;
  const int natom = m->natom;
  EcpEntry* entries = nullptr;
  int32_t kind = 0;
  if (ecp != nullptr && H == 0) {
    entries = arena_alloc<EcpEntry>(std::max(natom, 1));
    if (master) disk_read(ecp, 0, entries, static_cast<int64_t>(sizeof(EcpEntry)) * natom);
    mpi_message(entries, static_cast<int64_t>(sizeof(EcpEntry)) * natom, kMsgChar, 0, 'b');
    kind = natom > 0 ? entries[0].kind : 0;
  }
  const GuessBasis* g = b2guess(m, kind >= 1 ? entries : nullptr, a);

  const int n = b->nbf;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* S = arena_alloc<double>(2 * np + 1);
  double* Hc = S + np;
  if (H != 0) {
    S4bbNN(S, b, 1, cut);
    T4bbNN(Hc, b, 1, cut);
    V4bbqNN(Hc, b, m, 1, cut);
  } else {
    SbbNN(S, b, cut);
    TbbNN(Hc, b, cut);
    if (kind < 0) TubbNN(Hc, b, entries, cut);
    VbbqNN(Hc, b, m, cut);
  }
  if (kind > 0) {
    ECPNN(Hc, b, entries, 0);
    ECLNN(Hc, b, entries);
  }
  model_coulomb(Hc, b, m, g, cut);
  const bool fielded = field != nullptr && (field[0] != 0.0 || field[1] != 0.0 || field[2] != 0.0);
  double* Hf = nullptr;  // Hc - F . r (packed), when there is a field
  if (fielded) {
    Hf = arena_alloc<double>(4 * np + 1);
    double* dipole = Hf + np;
    if (H != 0)
      S4bbrNN(dipole, b, 1, cut);
    else
      SbbrNN(dipole, b, cut);
    if (master) {
      copy(Hf, Hc, np);
      for (int c = 0; c < 3; ++c) add(Hf, dipole + c * np, np, -field[c]);
    }
  }
  double* X = hf::master_block(4 * nn + 2 * np + n);
  double* C = at(X, nn);
  double* T = at(C, nn);
  double* W = at(T, nn);
  double* Hp = at(W, nn);
  double* e = at(Hp, np);
  double* S0 = at(e, n);
  int32_t* turned = arena_alloc<int32_t>(n + 1);
  std::fill(turned, turned + n, 0);
  if (master) copy(S0, S, np);
  diagonalize(S, X, e, n);
  if (master)
    for (int k = 0; k < n; ++k) scale(X + int64_t{k} * n, n, 1.0 / std::sqrt(std::fabs(e[k])));
  if (n > 0) {
    multiply(Hc, X, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(X, T, Hp, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  if (fielded) {
    // The field's eigenvectors in the same orthonormal basis (C, T as scratch).
    double* Wf = hf::master_block(nn + np + n);
    double* Hfp = at(Wf, nn);
    double* ef = at(Hfp, np);
    if (n > 0) {
      multiply(Hf, X, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(X, T, Hfp, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    }
    diagonalize(Hfp, Wf, ef, n);
    diagonalize(Hp, W, e, n);
    const double strength = std::sqrt(field[0] * field[0] + field[1] * field[1] + field[2] * field[2]);
    if (master) field_within_degenerate(W, e, Wf, ef, C, turned, n, kFieldNear * strength);
    hf::drop(Wf);
  } else {
    diagonalize(Hp, W, e, n);
  }
  if (n > 0) multiply(X, W, C, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  L.n = n;
  L.C = C;
  L.e = e;
  L.T = T;
  L.S = S0;
  L.turned = turned;
  return L;
}

void guessVnn(const char* Ca, const char* Cb, const char* ea, const char* eb, const char* na_order,
              const char* nb_order, const char* molecule, const char* basis, const char* ecp, const double* a, int H,
              int print, double cut, const double* field) {
  const ScreenedLevels L = screened_levels(molecule, basis, ecp, a, H, cut, field);
  const int n = L.n;
  const int64_t nn = int64_t{n} * n;
  double* C = L.C;
  double* e = L.e;
  double* T = L.T;
  if (master) {
    if (print != 0) {
      std::printf(" Starting Guess:\n");
      prvec(C, e, n, n);
    }
    int32_t* order = arena_alloc<int32_t>(2 * int64_t{n} + 1);
    double* eo = arena_alloc<double>(n + 1);
    const struct {
      const char *orbitals, *energies, *list;
    } spins[2] = {{Ca, ea, na_order}, {Cb, eb, nb_order}};
    for (const auto& s : spins) {
      copy(T, C, nn);
      copy(eo, e, n);
      disk_read(s.list, 0, order, 4 * int64_t{n});
      ordv(T, order, n, n);
      ordv(eo, order, 1, n);
      hf::put(s.orbitals, 0, T, nn);
      hf::put(s.energies, 0, eo, n);
    }
    arena_free(order);
  }
  arena_free(L.m);
}

}  // namespace qv
