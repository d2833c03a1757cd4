// The BM fit interface. Only the element reference energies are fitted, so a
// selector names one double of the block; the derivatives are central
// differences of whole evaluations, two per fit column, with all records
// tied to a column moved together.
#include "models/bm/bm_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/bm/bm_energy.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

void clear(double* p, int64_t n) {
  if (p != nullptr && n > 0) std::memset(p, 0, static_cast<size_t>(n) * sizeof(double));
}

// Column i of the G-column matrix M (rows entries) = v.
void column(double* M, const double* v, int64_t rows, int i, int G) {
  if (M == nullptr) return;
  for (int64_t r = 0; r < rows; ++r) M[r * G + i] = v[r];
}

bool bind(FitParameter* p, BmData* b) {
  if (std::strncmp(p->name, "ea:", 3) != 0) return false;
  char tag[3] = {};
  int Z = 0;
  char name[sizeof p->name + 1] = {};
  std::memcpy(name, p->name, sizeof p->name);
  if (std::sscanf(name, "ea:%2[^:]:%d", tag, &Z) != 2) return false;
  const int e = bm_iq(b, Z);
  if (e < 0 || std::strcmp(tag, "e") != 0) return false;
  p->value = bm_ea(b, e);
  p->keys[0] = p->keys[1] = Z;
  for (int k = 2; k < 8; ++k) p->keys[k] = -1;
  return true;
}

}  // namespace

int bm_ppar(FitParameter* params, BmData* b, int count) {
  for (int k = 0; k < count; ++k)
    if (!bind(params + k, b)) return -k;
  return count;
}

void bm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* charges,
                double x, double* pairs, double* dE, double* dG, double* dDX, double* dH, double* dB, double* dQ,
                double* dPair, const MoleculeBlock* mol, BmData* b, const FitParameter* params, const int32_t* signs,
                const int32_t* const* lists, const int32_t* groups, int, int G, int print) {
  const int n = mol->natom;
  const int64_t N = n, V = 3 * N * (3 * N + 1) / 2, np = N * (N - 1) / 2;
  const double Q = mol->fragcharge[0];
  *energy = 0;
  clear(gradient, 3 * N);
  clear(hessian, V);
  clear(dipolex, 9 * N);
  clear(charges, N);
  clear(pairs, np);
  clear(block10, 10);
  bm_energy_1p(energy, gradient, block10, hessian, dipolex, block10 != nullptr ? block10 + 3 : nullptr, pairs, nullptr,
               mol->xyz, mol->z, b, Q, n, print);
  if (dE == nullptr) return;

  clear(dE, G);
  const int64_t rows[6] = {3 * N, 9 * N, V, 10, N, np};
  double* mats[6] = {dG, dDX, dH, dB, dQ, dPair};
  for (int k = 0; k < 6; ++k) clear(mats[k], rows[k] * G);
  // One property set: energy, gradient, the ten-value block, then the
  // Hessian and the dipole derivatives when they are wanted.
  const int64_t oG = 1, oB = oG + 3 * N, oH = oB + 10, oX = oH + (hessian != nullptr ? V : 0),
                len = oX + (dipolex != nullptr ? 9 * N : 0);
  double* set = arena_alloc<double>(2 * len);
  int64_t most = 1;
  for (int i = 0; i < G; ++i) most = std::max<int64_t>(most, lists[groups[i] + 1] - lists[groups[i]]);
  double* saved = arena_alloc<double>(most);
  auto evaluate = [&](double* r) {
    clear(r, len);
    bm_energy_1p(r, r + oG, r + oB, hessian != nullptr ? r + oH : nullptr, dipolex != nullptr ? r + oX : nullptr,
                 r + oB + 3, nullptr, nullptr, mol->xyz, mol->z, b, Q, n, 0);
  };
  for (int i = 0; i < G; ++i) {
    const int32_t *first = lists[groups[i]], *last = lists[groups[i] + 1];
    // A column without bound records moves nothing: its derivatives stay 0.
    if (first == last) continue;
    double big = 1;
    for (const int32_t* k = first; k < last; ++k) {
      saved[k - first] = *params[*k].value;
      big = std::max(big, std::fabs(saved[k - first]));
    }
    const double step = x * big;
    for (int side = 0; side < 2; ++side) {
      for (const int32_t* k = first; k < last; ++k) {
        const double dir = (signs[*k] > 0 ? 1.0 : -1.0) * (side == 0 ? 1.0 : -1.0);
        *params[*k].value = saved[k - first] + dir * step;
      }
      evaluate(set + side * len);
    }
    for (const int32_t* k = first; k < last; ++k) *params[*k].value = saved[k - first];
    for (int64_t r = 0; r < len; ++r) set[r] = (set[r] - set[len + r]) * 0.5 / step;
    dE[i] = set[0];
    column(dG, set + oG, 3 * N, i, G);
    column(dB, set + oB, 10, i, G);
    if (hessian != nullptr) column(dH, set + oH, V, i, G);
    if (dipolex != nullptr) column(dDX, set + oX, 9 * N, i, G);
  }
  arena_free(set);  // and saved, above it
}

}  // namespace qv
