// The properties of one training molecule for the parametrisation, and
// their central differences over groups of parameters moved in place. A
// property record of doubles holds one displaced evaluation: energy,
// gradient, Hessian, dipole derivatives, the ten-value block, potentials,
// multipoles and response always reserved, then the charges, pair values and
// density only when they are asked for.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_fit.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// A null pointer or a zero count does nothing, so callers pass optional outputs without testing
// them first.
void clear(double* p, int64_t n) {
  if (p != nullptr && n > 0) std::memset(p, 0, static_cast<size_t>(n) * sizeof(double));
}

// Column i of the count-column matrix M (rows values) = v.
void column(double* M, const double* v, int64_t rows, int i, int count) {
  if (M == nullptr) return;
  for (int64_t j = 0; j < rows; ++j) M[j * count + i] = v[j];
}

}  // namespace

// Evaluates once at the given parameters, then twice for each of the count selected groups. The
// parameter values must point into the block b: they are moved in place, and that is how a move
// reaches the model. During the call the block therefore holds displaced values, so nothing else
// may read it meanwhile.
void dm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* potential,
                double h, double* charges, double* multipoles, double* response, double* pairs, double* density,
                double* dE, double* dG, double* dDX, double* dH, double* dB, double* dP, double* dQ, double* dM,
                double* dR, double* dPair, double* dD, const int32_t* ranks, int32_t* status, const MoleculeBlock* mol,
                const double* points, DmData* b, const FitParameter* params, const int32_t* signs,
                const int32_t* const* lists, const int32_t* groups, const void*, int count, int G, int flags, int I,
                int J, int print) {
  const int n = mol->natom;
  // The braces widen G before it is doubled, so 2G cannot overflow an int.
  const int64_t N = n, V = 3 * N * (3 * N + 1) / 2, np = N * (N - 1) / 2, R = I != 0 ? G : 2 * int64_t{G};
  int64_t Lm = 0;
  // Without ranks, Lm and Mm are 0 and their regions are empty. Ranks 0 and 1 give Lm = 1 + 4 = 5
  // and Mm = 15.
  if (ranks != nullptr)
    for (int a = 0; a < n; ++a) Lm += (ranks[a] + 1) * (ranks[a] + 1);
  const int64_t Mm = Lm * (Lm + 1) / 2;
  // Offsets of the property record.
  const int64_t c = V + 12 * N + 1, oP = c + 10, oM = oP + J, oR = oM + Lm;
  int64_t at = oR + Mm;
  const int64_t oQ = at;
  if (charges != nullptr) at += N;
  const int64_t oPair = at;
  if (pairs != nullptr) at += np;
  const int64_t oD = at;
  if (density != nullptr) at += R;
  const int64_t len = at;

  *energy = 0;
  clear(gradient, 3 * N);
  clear(hessian, V);
  clear(dipolex, 9 * N);
  clear(block10, 10);
  clear(potential, J);
  clear(multipoles, Lm);
  clear(response, Mm);
  clear(charges, N);
  clear(pairs, np);
  clear(density, R);
  // The dipole fills block10[0..2] and the field-field block [3..8]; the tenth value keeps the
  // zero set above.
  dm_energy_1p(energy, gradient, block10, hessian, dipolex, block10 != nullptr ? block10 + 3 : nullptr, potential,
               points, charges, multipoles, response, pairs, density, nullptr, mol->xyz, mol->z, ranks, status, b,
               mol->fragcharge[0], n, J, flags, print);
  // Without dE the other derivative matrices are left untouched, even when given.
  if (dE == nullptr) return;

  const int64_t rows[10] = {3 * N, 9 * N, V, 10, J, N, Lm, Mm, np, R};
  double* mats[10] = {dG, dDX, dH, dB, dP, dQ, dM, dR, dPair, dD};
  for (int k = 0; k < 10; ++k) clear(mats[k], rows[k] * count);
  double* rec = arena_alloc<double>(2 * len);
  double* saved = nullptr;
  int64_t most = 0;
  for (int i = 0; i < count; ++i) most = std::max<int64_t>(most, lists[groups[i] + 1] - lists[groups[i]]);
  saved = arena_alloc<double>(most + 1);
  // One displaced evaluation into the record r.
  auto evaluate = [&](double* r) {
    // Some model variants leave outputs untouched; zeroing makes their differences 0 instead of
    // remnants of the previous group.
    clear(r, len);
    // Status is null and print is 0, so displaced evaluations leave the caller's status from the
    // first evaluation.
    dm_energy_1p(r, gradient != nullptr ? r + 1 : nullptr, block10 != nullptr ? r + c : nullptr,
                 hessian != nullptr ? r + 3 * N + 1 : nullptr, dipolex != nullptr ? r + 3 * N + V + 1 : nullptr,
                 block10 != nullptr ? r + c + 3 : nullptr, potential != nullptr ? r + oP : nullptr, points,
                 charges != nullptr ? r + oQ : nullptr, multipoles != nullptr ? r + oM : nullptr,
                 response != nullptr ? r + oR : nullptr, pairs != nullptr ? r + oPair : nullptr,
                 density != nullptr ? r + oD : nullptr, nullptr, mol->xyz, mol->z, ranks, nullptr, b,
                 mol->fragcharge[0], n, J, flags, 0);
  };
  for (int i = 0; i < count; ++i) {
    const int32_t *first = lists[groups[i]], *last = lists[groups[i] + 1];
    double big = 1;
    for (const int32_t* k = first; k < last; ++k) {
      saved[k - first] = *params[*k].value;
      big = std::max(big, std::fabs(saved[k - first]));
    }
    // One step serves the whole group: h = 0.001 with values 0.5 and -4 gives 0.004.
    const double step = h * big;
    for (int side = 0; side < 2; ++side) {
      for (const int32_t* k = first; k < last; ++k) {
        // Signs 1 and -1 in a group give the derivative along p1 - p2; a zero sign counts as
        // negative.
        const double dir = (signs[*k] > 0 ? 1.0 : -1.0) * (side == 0 ? 1.0 : -1.0);
        *params[*k].value = saved[k - first] + dir * step;
      }
      evaluate(rec + side * len);
    }
    // Copying back the saved values restores them exactly, with no rounding drift between groups.
    for (const int32_t* k = first; k < last; ++k) *params[*k].value = saved[k - first];
    for (int64_t j = 0; j < len; ++j) rec[j] = (rec[j] - rec[len + j]) / (2 * step);
    dE[i] = rec[0];
    column(dG, rec + 1, 3 * N, i, count);
    column(dH, rec + 3 * N + 1, V, i, count);
    column(dDX, rec + 3 * N + V + 1, 9 * N, i, count);
    column(dB, rec + c, 10, i, count);
    column(dP, rec + oP, J, i, count);
    column(dM, rec + oM, Lm, i, count);
    column(dR, rec + oR, Mm, i, count);
    // An unrequested output has no region in the record, so its offset is that of whatever
    // follows; its matrix stays zero.
    if (charges != nullptr) column(dQ, rec + oQ, N, i, count);
    if (pairs != nullptr) column(dPair, rec + oPair, np, i, count);
    if (density != nullptr) column(dD, rec + oD, R, i, count);
  }
  arena_free(rec);
}

}  // namespace qv
