// The property vector of one training molecule. Sections present depend on
// the derivative order of the molecule (dipole derivatives and Hessian at
// k = 2), the fit-density switch, the bond values, the minimal-basis level
// and the potential kind; every routine walks the same layout, so model and
// reference vectors line up entry by entry.
#include "param/property_vector.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "param/fit_families.hpp"
#include "runtime/process.hpp"

namespace qv {

// Entry 0 is a filler because sections count from 1. The two spin sections 12 and 13 share one
// weight kind, as do 14 and 15, so param_ffmol adds both spins into one slot.
const int kSectionSlot[kSections + 1] = {-1,  kWe, kWg, kWq, kWh, kWr,  kWa,  kWc6, kWp, kWc, kWcc,
                                         kWb, kWf, kWf, kWd, kWd, kWff, kWfu, kWfz, kWv, kWu};

namespace {

// y = S x for the packed symmetric S of order n.
void spmv(double* y, const double* S, const double* x, int64_t n) {
  for (int64_t a = 0; a < n; ++a) {
    double s = 0;
    // Only the lower triangle is stored, row by row, so an element above the diagonal is read from
    // its mirror: (1, 2) comes from packed_size(2) + 1. y must not overlap x, which is read again
    // for every row.
    for (int64_t b = 0; b < n; ++b) s += S[a >= b ? packed_size(a) + b : packed_size(b) + a] * x[b];
    y[a] = s;
  }
}

// X <- S X S for packed symmetric X and S of order n.
void sandwich(double* X, const double* S, int64_t n) {
  auto at = [](const double* M, int64_t a, int64_t b) { return M[a >= b ? packed_size(a) + b : packed_size(b) + a]; };
  // S X is in general not symmetric, so the intermediate needs the full square. X is overwritten
  // only after T is complete, which is what allows the result to go back in place.
  std::vector<double> T(static_cast<size_t>(n * n));
  for (int64_t a = 0; a < n; ++a)
    for (int64_t b = 0; b < n; ++b) {
      double s = 0;
      for (int64_t c = 0; c < n; ++c) s += at(S, a, c) * at(X, c, b);
      T[a * n + b] = s;
    }
  // S X S is symmetric again, so computing the lower triangle is enough.
  for (int64_t a = 0; a < n; ++a)
    for (int64_t b = 0; b <= a; ++b) {
      double s = 0;
      for (int64_t c = 0; c < n; ++c) s += T[a * n + c] * at(S, c, b);
      X[packed_size(a) + b] = s;
    }
}

// Column k of the section at (len entries) of a (nact columns) into v, and back.
void get(std::vector<double>& v, const double* a, int64_t at, int64_t len, int nact, int k) {
  // A column is strided by nact in the property-major array; routines that mix entries, such as
  // spmv and sandwich, need it gathered into contiguous storage first.
  v.resize(len);
  for (int64_t p = 0; p < len; ++p) v[p] = a[(at + p) * nact + k];
}
void put(const std::vector<double>& v, double* a, int64_t at, int nact, int k) {
  for (size_t p = 0; p < v.size(); ++p) a[(at + static_cast<int64_t>(p)) * nact + k] = v[p];
}
// Multiplies the entries at to at + len - 1 in all nact columns at once; they are contiguous
// because the columns are interleaved.
void scale(double* a, int64_t at, int64_t len, int nact, double w) {
  for (int64_t p = at * nact; p < (at + len) * nact; ++p) a[p] *= w;
}
// Packed matrix section: diagonal by w, off-diagonal by 2w.
void scale_packed(double* a, int64_t at, int64_t n, int nact, double w) {
  // The doubling makes r . (W r) over the packed entries equal the sum over the full matrix: for
  // diagonal 1 and 2 with off-diagonal 3, 1 + 2 * 9 + 4 = 23, the sum of all four squares.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) scale(a, at + packed_size(i) + j, 1, nact, i == j ? w : 2 * w);
}

}  // namespace

PropertyLayout property_layout(const TrainingMolecule& t, int s, int L) {
  if (t.kind < 0) stopf(" a molecule of steric reference data cannot be evaluated by the fit\n");
  PropertyLayout p{};
  const int64_t N = t.N, f = packed_size(t.n);
  // The four-index sections need both a minimal-basis level of at least 1 and a nonzero first
  // length in F; their lengths are then taken from F as they stand.
  const bool k2 = t.k == 2, four = L >= 1 && t.F[0] != 0;
  // Listed in section order, with a filler for index 0. An absent section has length 0. The order
  // here fixes the position of every value in the vector, so it must agree with kSectionSlot and
  // with the section numbers used in the routines below.
  const int64_t len[kSections + 1] = {0,
                                      1,
                                      3 * N,
                                      k2 ? 9 * N : 0,
                                      k2 ? packed_size(3 * N) : 0,
                                      3,
                                      6,
                                      1,
                                      N,
                                      s ? t.c : 0,
                                      s ? packed_size(t.c) : 0,
                                      t.nbond,
                                      L >= 1 ? f : 0,
                                      L >= 1 && !t.restricted ? f : 0,
                                      L == 2 ? f : 0,
                                      L == 2 && !t.restricted ? f : 0,
                                      four ? t.F[0] : 0,
                                      four ? t.F[1] : 0,
                                      four ? t.F[2] : 0,
                                      t.w,
                                      t.kind == 2 ? packed_size(t.w) : 0};
  // Running sum of the lengths. For two atoms with k = 1, sections 1 to 5 have lengths 1, 6, 0, 0,
  // 3 and start at 0, 1, 7, 7, 7, so an absent section shares its start with the next one and must
  // be recognised by its length.
  int64_t at = 0;
  for (int k = 1; k <= kSections; ++k) {
    p.at[k] = at;
    p.len[k] = len[k];
    at += len[k];
  }
  p.R = at;
  return p;
}

int64_t param_fmol(double* values, double* derivatives, int32_t* status, const MoleculeBlock* mol,
                   const TrainingMolecule* t, const TrainingSetEntry* e, double step, void* block,
                   const FitParameter* params, const int32_t* numbers, const int32_t* const* lists,
                   const int32_t* active, int nact, int nfp, int family, int s, int L, int print) {
  const FitFamilyRow* row = fit_family(family);
  if (row != nullptr && row->minimal_densities_only && L == 1)
    stopf(" the %s fit takes minimal-basis densities only (level 2), not the matrices of level 1\n", row->word);
  const PropertyLayout p = property_layout(*t, s, L);
  // The QM model answers no point charges at the points, so it has no
  // potential matrix: refused while the vectors are sized, before any work.
  if (row != nullptr && row->no_potential_matrix && t->kind == 2)
    stopf(" %s fit: the %s model gives no potential matrix (weight u, %d points): use potential kind 1\n", row->word,
          row->word, t->w);
  // A call with null values only sizes the vector, after the checks above have had their chance to
  // stop the run.
  if (values == nullptr) return p.R;
  // Cleared first, so a section that the family's routine leaves alone contributes zeros.
  std::memset(values, 0, sizeof(double) * p.R);
  if (derivatives != nullptr) std::memset(derivatives, 0, sizeof(double) * p.R * nact);
  if (row != nullptr && row->properties != nullptr)
    row->properties(PropertyCall{&p, values, derivatives, status, mol, t, e, step, block, params, numbers, lists, active,
                                 nact, nfp, L, print});
  return p.R;
}

int64_t param_f0mol(double* out, const TrainingMolecule* t, int s, int L) {
  // Steric data have their own form: the energy, then w values, then w triples, 1 + w + 3 w
  // entries in all. This must be handled before property_layout, which stops on such a molecule.
  if (t->kind < 0) {
    out[0] = t->energy;
    std::memcpy(out + 1, t->pv, sizeof(double) * t->w);
    std::memcpy(out + 1 + t->w, t->steric, sizeof(double) * 3 * t->w);
    return 4 * int64_t{t->w} + 1;
  }
  const PropertyLayout p = property_layout(*t, s, L);
  const int64_t n = t->n, f = packed_size(n);
  // Copies nothing for an absent section, so its source pointer is not read.
  auto copy = [&](int k, const double* from) {
    if (p.len[k] > 0) std::memcpy(out + p.at[k], from, sizeof(double) * p.len[k]);
  };
  out[p.at[1]] = t->energy;
  copy(2, t->gradient);
  copy(3, t->dipolex);
  copy(4, t->hessian);
  copy(5, t->dipole);
  copy(6, t->polar);
  copy(7, &t->e2r6);
  copy(8, t->charges);
  copy(9, t->fd);
  copy(10, t->fw);
  copy(11, t->bonds);
  copy(12, t->fa);
  copy(13, t->fb);
  // The reference densities are not stored but built from the orbitals, one spin at a time. A
  // restricted molecule has no section 15 and skips the second pass.
  for (int spin = 0; spin < 2; ++spin) {
    const int k = 14 + spin;
    if (p.len[k] == 0) continue;
    // Each spin has n orbitals of n coefficients, orbital i in row i; the second spin's block
    // follows the first.
    const double* C = t->orbitals + spin * n * n;
    const int nocc = spin == 0 ? t->nalpha : t->nbeta;
    double* D = out + p.at[k];
    for (int64_t a = 0; a < f; ++a) D[a] = 0;
    // Sums C C^T over the occupied orbitals into the packed lower triangle. The count is also
    // capped at n, the number of rows stored for a spin.
    for (int i = 0; i < nocc && i < n; ++i)
      for (int64_t a = 0; a < n; ++a)
        for (int64_t b = 0; b <= a; ++b) D[packed_size(a) + b] += C[i * n + a] * C[i * n + b];
    // dmode 0 passes the density through qm_D0o and a set bit 2 through qm_D3nn, whose last
    // argument is 1 for mode 2 and 0 for mode 3. Mode 1 keeps the plain sum.
    if (t->dmode == 0)
      qm_D0o(D, t->off, t->N);
    else if ((t->dmode & 2) != 0)
      qm_D3nn(D, D, t->off, t->N, (t->dmode & 3) == 2 ? 1 : 0);
  }
  copy(16, t->r4);
  copy(17, t->v4);
  copy(18, t->z4);
  copy(19, t->pv);
  copy(20, t->pu);
  return p.R;
}

// Every step is linear in a, so the same routine serves a residual and the columns of its
// derivatives. Within a section the metric is applied before the scalar weight.
int64_t param_wmol(double* a, const TrainingSetEntry* e, const TrainingMolecule* t, int nact, int s, int L) {
  const double* w = e->w;
  if (t->kind < 0) {
    scale(a, 0, 1, nact, w[kWe]);
    // Value i and triple i carry the same point weight, although the triples are stored after all
    // the values.
    for (int i = 0; i < t->w; ++i) {
      scale(a, 1 + i, 1, nact, w[kWv] * t->pw[i]);
      scale(a, 1 + t->w + 3 * i, 3, nact, w[kWv] * t->pw[i]);
    }
    return 4 * int64_t{t->w} + 1;
  }
  const PropertyLayout p = property_layout(*t, s, L);
  const int64_t N3 = 3 * int64_t{t->N};
  std::vector<double> col, tmp;
  scale(a, p.at[1], 1, nact, w[kWe]);
  // The gradient and Hessian metric needs both a positive h0 and a stored matrix; otherwise only
  // the scalar weights act on these sections.
  const bool metric = e->h0 > 0 && t->metric != nullptr;
  for (int k = 0; metric && k < nact; ++k) {
    get(col, a, p.at[2], N3, nact, k);
    tmp.resize(N3);
    spmv(tmp.data(), t->metric, col.data(), N3);
    // With hg1 above 1 the metric is applied a second time, giving S S g instead of S g; tmp
    // already holds the first product.
    if (e->hg1 > 1)
      spmv(col.data(), t->metric, tmp.data(), N3);
    else
      col = tmp;
    put(col, a, p.at[2], nact, k);
  }
  scale(a, p.at[2], N3, nact, w[kWg]);
  if (p.len[3] > 0) scale(a, p.at[3], p.len[3], nact, w[kWq]);
  if (p.len[4] > 0) {
    for (int k = 0; metric && k < nact; ++k) {
      get(col, a, p.at[4], p.len[4], nact, k);
      // Both indices of the Hessian are transformed, S H S. The doubling of off-diagonal entries
      // has to wait until afterwards, since sandwich expects plain matrix elements.
      sandwich(col.data(), t->metric, N3);
      put(col, a, p.at[4], nact, k);
    }
    scale_packed(a, p.at[4], N3, nact, w[kWh]);
  }
  scale(a, p.at[5], 3, nact, w[kWr]);
  scale_packed(a, p.at[6], 3, nact, w[kWa]);
  scale(a, p.at[7], 1, nact, w[kWc6]);
  scale(a, p.at[8], p.len[8], nact, w[kWp]);
  // The fit-density vector and matrix use fv as their metric, whatever h0 says: d becomes fv d and
  // w becomes fv w fv.
  if (p.len[9] > 0 && t->c > 0) {
    for (int k = 0; k < nact; ++k) {
      get(col, a, p.at[9], t->c, nact, k);
      tmp.resize(t->c);
      spmv(tmp.data(), t->fv, col.data(), t->c);
      put(tmp, a, p.at[9], nact, k);
      get(col, a, p.at[10], p.len[10], nact, k);
      sandwich(col.data(), t->fv, t->c);
      put(col, a, p.at[10], nact, k);
    }
    scale(a, p.at[9], t->c, nact, w[kWc]);
    scale_packed(a, p.at[10], t->c, nact, w[kWcc]);
  }
  scale(a, p.at[11], p.len[11], nact, w[kWb]);
  // Minimal-basis matrices: element (i, j) of weight 0 when more of its
  // indices are outer functions than the "f:" level allows.
  const int64_t n = t->n, inner = n - t->nout;
  // A restricted molecule stores one matrix for two equal spins, so its weight is doubled to match
  // the sum over both.
  const double h = t->restricted ? 2 : 1;
  for (int k = 12; k <= 15; ++k) {
    if (p.len[k] == 0) continue;
    const double wk = h * (k < 14 ? w[kWf] : w[kWd]);
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) {
        // Between 0 and 2 indices lie among the last nout functions. With fnum = 1 an element with
        // one outer index keeps its weight and one with two gets 0.
        const int outer = (i >= inner) + (j >= inner);
        scale(a, p.at[k] + packed_size(i) + j, 1, nact, e->fnum < outer ? 0 : (i == j ? wk : 2 * wk));
      }
  }
  for (int k = 16; k <= 18; ++k) {
    if (p.len[k] == 0) continue;
    const double wk = w[kSectionSlot[k]];
    int64_t at = p.at[k];
    // Walks the unique elements with pair pq >= pair rs, where pq and rs are the packed numbers of
    // (j, l) and (m, o). The entry position simply counts up, so this loop order is the storage
    // order of the sections.
    for (int64_t j = 0, pq = 0; j < n; ++j)
      for (int64_t l = 0; l <= j; ++l, ++pq)
        for (int64_t m = 0, rs = 0; m < n && rs <= pq; ++m)
          for (int64_t o = 0; o <= m && rs <= pq; ++o, ++rs) {
            const int outer = (j >= inner) + (l >= inner) + (m >= inner) + (o >= inner);
            // Counts how many index permutations one stored element stands for, up to 8. Element
            // (1 0 | 0 0) has j != l, m == o and pq != rs, which gives 2 * 1 * 2 = 4.
            double x = wk * (j != l ? 2 : 1) * (m != o ? 2 : 1) * (pq != rs ? 2 : 1);
            scale(a, at++, 1, nact, e->ffnum < outer ? 0 : x);
          }
  }
  // Each potential is weighted by its own point; the matrix section below takes the product of
  // both points' weights, doubled off the diagonal.
  for (int i = 0; i < t->w; ++i) scale(a, p.at[19] + i, 1, nact, w[kWv] * t->pw[i]);
  if (p.len[20] > 0)
    for (int i = 0; i < t->w; ++i)
      for (int j = 0; j <= i; ++j)
        scale(a, p.at[20] + packed_size(i) + j, 1, nact, w[kWu] * t->pw[i] * t->pw[j] * (i == j ? 1 : 2));
  return p.R;
}

int64_t param_ffmol(double* total, double* slots, const double* r, const double* wr, const TrainingMolecule* t, int s,
                    int L) {
  for (int k = 0; k < kWeightKinds; ++k) slots[k] = 0;
  auto add = [&](int slot, int64_t at, int64_t len) {
    // r is the plain residual and wr the same vector after param_wmol. Slots accumulate because
    // several sections can share one.
    for (int64_t q = at; q < at + len; ++q) slots[slot] += 0.5 * r[q] * wr[q];
  };
  int64_t R;
  if (t->kind < 0) {
    R = 4 * int64_t{t->w} + 1;
    add(kWe, 0, 1);
    // In the steric form everything after the energy, values and triples alike, counts as
    // potential weight.
    add(kWv, 1, R - 1);
  } else {
    const PropertyLayout p = property_layout(*t, s, L);
    for (int k = 1; k <= kSections; ++k) add(kSectionSlot[k], p.at[k], p.len[k]);
    R = p.R;
  }
  *total = 0;
  for (int k = 0; k < kWeightKinds; ++k) *total += slots[k];
  return R;
}

}  // namespace qv
