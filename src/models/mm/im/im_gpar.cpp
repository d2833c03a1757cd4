// The IM model's properties for the fit and their central differences over
// groups of parameters. The model has no nuclear derivatives, so only the
// energy, the dipole and C6 values of the ten-value block and the potential
// vary with the parameters; the other derivative matrices are cleared.
#include <algorithm>
#include <vector>

#include "models/mm/im/im_energy.hpp"
#include "models/mm/im/im_fit.hpp"
#include "models/mm/im/im_text.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Energy, dipole and C6 sum into v[0], v[1..3], v[10]; potential from v[11].
void evaluate(double* v, const MoleculeBlock* mol, const ImData* b, const double* points, int P) {
  im_energy_1p(&v[0], &v[1], &v[10], v + 11, points, mol->xyz, mol->z, mol->atomtype, b, mol->natom, P);
}

void clear(double* m, int64_t count) {
  if (m) std::fill(m, m + count, 0.0);
}

void move_group(const FitParameter* params, const int32_t* signs, const int32_t* first, const int32_t* last,
                double step) {
  for (const int32_t* m = first; m < last; ++m) *params[*m].value += signs[*m] > 0 ? step : -step;
}

// v + x - 2x + x need not give v back in floating point: the values are
// saved before the steps and put back as they were.
void save_group(double* saved, const FitParameter* params, const int32_t* first, const int32_t* last) {
  for (const int32_t* m = first; m < last; ++m) saved[m - first] = *params[*m].value;
}

void restore_group(const double* saved, const FitParameter* params, const int32_t* first, const int32_t* last) {
  for (const int32_t* m = last; m-- > first;) *params[*m].value = saved[m - first];
}

}  // namespace

void im_gpar_1p(double* energy, double* /*gradient*/, double* /*dipolex*/, double* /*hessian*/, double* block10,
                double* potential, double x, double* /*pairs*/, double* dE, double* dG, double* dDX, double* dH,
                double* dB, double* dP, double* dPair, const MoleculeBlock* mol, ImData* b,
                const FitParameter* params, const int32_t* signs, const int32_t* const* lists, const int32_t* groups,
                const double* points, int P, int level, int /*unused*/, int L, int /*print*/) {
  if (mol->labellen != 0 && mol->labellen != kImName)
    stopf("IM: atom names of %d bytes, the model reads %d\n", mol->labellen, kImName);
  const int n = mol->natom;
  const int np = P > 0 ? P : 0;
  std::vector<double> v(11 + np), w(11 + np);
  im_set(b);
  evaluate(v.data(), mol, b, points, np);
  *energy = v[0];
  block10[0] = v[1];
  block10[1] = v[2];
  block10[2] = v[3];
  block10[9] = v[10];
  std::copy(v.begin() + 11, v.end(), potential);
  if (!dE) return;
  const int64_t nL = L > 0 ? L : 0, n3 = 3 * int64_t{n};
  const int64_t rows_p = np + (level > 1 ? int64_t{np} * (np + 1) / 2 : 0);
  clear(dE, nL);
  clear(dG, n3 * nL);
  clear(dB, 10 * nL);
  clear(dP, rows_p * nL);
  clear(dDX, 3 * n3 * nL);
  clear(dH, n3 * (n3 + 1) / 2 * nL);
  clear(dPair, int64_t{n} * (n - 1) / 2 * nL);
  std::vector<double> saved;
  for (int i = 0; i < L; ++i) {
    const int g = groups[i];
    const int32_t *first = lists[g], *last = lists[g + 1];
    saved.resize(last - first);
    save_group(saved.data(), params, first, last);
    move_group(params, signs, first, last, x);
    std::fill(v.begin(), v.end(), 0.0);
    im_set(b);
    evaluate(v.data(), mol, b, points, np);
    move_group(params, signs, first, last, -2.0 * x);
    std::fill(w.begin(), w.end(), 0.0);
    im_set(b);
    evaluate(w.data(), mol, b, points, np);
    restore_group(saved.data(), params, first, last);
    for (size_t k = 0; k < v.size(); ++k) v[k] = (v[k] - w[k]) * 0.5 / x;
    dE[i] = v[0];
    for (int k = 0; k < 3; ++k) dB[k * L + i] = v[1 + k];
    dB[9 * L + i] = v[10];
    for (int m = 0; m < np; ++m) dP[m * L + i] = v[11 + m];
  }
}

}  // namespace qv
