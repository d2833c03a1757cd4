// Fit hooks of the MM force field. A selector reads its block name, its key
// items and its column, then finds the first row with that key: the bound
// double is that row's column. The derivatives are central differences of
// the serial energy, the parameters saved and put back exactly.
#include "models/mm/force_field/fit_hooks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "models/mm/force_field/serial_energy.hpp"

namespace qv {

namespace {

// An 8-character name field against a text.
bool same_name(const char* field, const char* text) {
  // The field may fill all its bytes without a terminator, so it is copied and closed before
  // strcmp reads it.
  char name[kMmColumnBytes + 1];
  std::memcpy(name, field, kMmColumnBytes);
  name[kMmColumnBytes] = '\0';
  return std::strcmp(name, text) == 0;
}

bool whole_int(const char* s, int32_t* v) {
  // strtol would turn an empty item into 0 with nothing left over, so it is refused here.
  if (!*s) return false;
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(s, &end, 10);
  // Trailing characters ("3x") leave *end nonzero, and the range test matters where long is wider
  // than 32 bits.
  if (*end || errno || x < INT32_MIN || x > INT32_MAX) return false;
  *v = static_cast<int32_t>(x);
  return true;
}

// Cuts a copy of the name in place, left to right, and returns null at the first part that does
// not fit; p.keys may be partly filled by then. The result points into b's own row, so writing
// through it changes what later energies read from b.
double* resolve(FitParameter& p, MmData* b) {
  char sel[sizeof p.name + 1];
  const size_t len = strnlen(p.name, sizeof p.name);
  std::memcpy(sel, p.name, len);
  sel[len] = '\0';
  char* open = std::strchr(sel, '[');
  if (!open) return nullptr;
  *open = '\0';
  int block = -1;
  for (int i = 0; i < kMmBlocks && block < 0; ++i)
    if (same_name(mm_pn(nullptr, i)->name, sel)) block = i;
  if (block < 0) return nullptr;
  const MmBlockEntry* e = mm_pn(b, block);
  // Types and multiplicities alternate, starting and ending with a type: arity 2 gives 3 items, as
  // in "A:1:B".
  const int items = 2 * e->arity - 1;
  int32_t key[7];
  char* item = open + 1;
  for (int k = 0; k < items; ++k) {
    char* end = item + std::strcspn(item, ":]");
    // Each item but the last must end at ':' and the last at ']', so too few or too many items
    // fail. After the last one, item points at the column name.
    if (!*end || (k + 1 < items) != (*end == ':')) return nullptr;
    *end = '\0';
    if (k % 2 == 0) {
      const int t = mm_ita(b, item, 0);
      if (t < 0) return nullptr;
      key[k] = t;
      p.keys[k] = p.keys[k + 1] = b->types[t].z;
    } else if (!whole_int(item, &key[k])) {
      return nullptr;
    }
    item = end + 1;
  }
  int column = -1;
  for (int c = 0; c < e->ndouble && column < 0; ++c)
    if (same_name(e->columns[c], item)) column = c;
  if (column < 0) return nullptr;
  // Reached only with a full key; all items must match, in the order written.
  for (int j = 0; j < b->count[block]; ++j)
    if (std::equal(key, key + items, mm_key(b, block, j)))
      return reinterpret_cast<double*>(mm_row(b, block, j) + 8 * column);
  return nullptr;
}

// A sign of 0 counts as negative. The step goes straight into the parameter block through the
// bound pointers.
void move_group(const FitParameter* params, const int32_t* signs, const int32_t* first, const int32_t* last,
                double step) {
  for (const int32_t* m = first; m < last; ++m) *params[*m].value += signs[*m] > 0 ? step : -step;
}

// The scratch vector: energy, dipole, polarisability, c6 (the ten-value
// block after the energy), gradient, dipole derivatives, Hessian, charges.
struct Layout {
  int64_t n, g, dx, h, q, size;
};

// Offsets for N = 2: n = 6, g = 11, dx = 17, h = 35, q = 35 + 21 = 56, size = 58. The products are
// formed in 64 bits.
Layout layout(int N) {
  Layout l{};
  l.n = 3 * int64_t{N};
  l.g = 11;
  l.dx = l.g + l.n;
  l.h = l.dx + 9 * int64_t{N};
  l.q = l.h + l.n * (l.n + 1) / 2;
  l.size = l.q + N;
  return l;
}

// Results land directly in v. A part not asked for is passed as null and its slots keep what the
// caller put there.
void evaluate(double* v, const Layout& l, bool dx, bool h, const MoleculeBlock* mol, const MmData* b, int print) {
  MmResults out;
  out.energy = v;
  out.dipole = v + 1;
  out.polarisability = v + 4;
  out.c6 = v + 10;
  out.gradient = v + l.g;
  out.dipole_x = dx ? v + l.dx : nullptr;
  out.hessian = h ? v + l.h : nullptr;
  out.equalised = v + l.q;
  mm_energy_1p(out, nullptr, mol, b, mol->fragcharge ? mol->fragcharge[0] : 0, print);
}

}  // namespace

int mm_ppar(FitParameter* params, MmData* b, int count) {
  for (int i = 0; i < count; ++i) {
    FitParameter& p = params[i];
    // Places beyond the selector's arity stay at -1.
    for (int32_t& k : p.keys) k = -1;
    p.value = resolve(p, b);
    if (!p.value) return -1 - i;
  }
  return count > 0 ? count : 0;
}

void mm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10,
                double* /*potential*/, double x, double* charges, double* /*pairs*/, double* dE, double* dG,
                double* dDX, double* dH, double* dB, double* dP, double* dQ, double* dPair, const MoleculeBlock* mol,
                MmData* b, const FitParameter* params, const int32_t* signs, const int32_t* const* lists,
                const int32_t* groups, const double* /*points*/, const double* /*weights*/,
                const double* /*reference*/, int P, int mode, int /*unused*/, int G, int print) {
  const int N = mol->natom;
  const Layout l = layout(N);
  const bool dx = dipolex != nullptr, h = hessian != nullptr;
  std::vector<double> v(l.size), w(l.size);
  evaluate(v.data(), l, dx, h, mol, b, print);
  *energy = v[0];
  std::copy(v.begin() + 1, v.begin() + 11, block10);
  std::copy(v.begin() + l.g, v.begin() + l.dx, gradient);
  if (dx) std::copy(v.begin() + l.dx, v.begin() + l.h, dipolex);
  if (h) std::copy(v.begin() + l.h, v.begin() + l.q, hessian);
  if (charges) std::copy(v.begin() + l.q, v.end(), charges);
  // Without dE the other derivative outputs are neither cleared nor written.
  if (!dE) return;
  const int64_t nG = G > 0 ? G : 0, np = P > 0 ? P : 0;
  // With P = 3, mode 2 gives 3 + 6 = 9 rows, lower modes 3.
  const int64_t rows_p = np + (mode >= 2 ? np * (np + 1) / 2 : 0);
  // Null outputs are skipped here, but the loop below writes dG and dB untested, so they must come
  // with dE when G > 0.
  auto clear = [](double* m, int64_t count) {
    if (m) std::fill(m, m + count, 0.0);
  };
  clear(dE, nG);
  clear(dG, l.n * nG);
  clear(dDX, 9 * int64_t{N} * nG);
  clear(dH, l.n * (l.n + 1) / 2 * nG);
  clear(dB, 10 * nG);
  clear(dP, rows_p * nG);
  clear(dQ, int64_t{N} * nG);
  clear(dPair, int64_t{N} * (N - 1) / 2 * nG);
  std::vector<double> saved;
  for (int i = 0; i < G; ++i) {
    const int32_t *first = lists[groups[i]], *last = lists[groups[i] + 1];
    saved.resize(last - first);
    // The values are kept because adding and subtracting x in floating point need not return to
    // the start.
    for (const int32_t* m = first; m < last; ++m) saved[m - first] = *params[*m].value;
    move_group(params, signs, first, last, x);
    // Zeroed so that slots not computed give a zero difference and nothing carries over from the
    // previous group.
    std::fill(v.begin(), v.end(), 0.0);
    evaluate(v.data(), l, dx && dDX, h && dH, mol, b, 0);
    // From +x, a step of -2x lands on -x.
    move_group(params, signs, first, last, -2.0 * x);
    std::fill(w.begin(), w.end(), 0.0);
    evaluate(w.data(), l, dx && dDX, h && dH, mol, b, 0);
    // Must come before the next group, which has to start from unmoved parameters.
    for (const int32_t* m = last; m-- > first;) *params[*m].value = saved[m - first];
    // With x = 0.01, 1.03 and 1.01 give 0.02 * 0.5 / 0.01 = 1. x must not be zero.
    for (int64_t k = 0; k < l.size; ++k) v[k] = (v[k] - w[k]) * 0.5 / x;
    dE[i] = v[0];
    // The group index runs fastest: with G = 3, group 1 and k = 2 go to element 7.
    for (int k = 0; k < 10; ++k) dB[i + G * k] = v[1 + k];
    for (int64_t k = 0; k < l.n; ++k) dG[i + G * k] = v[l.g + k];
    if (dDX && dx)
      for (int64_t k = 0; k < 9 * int64_t{N}; ++k) dDX[i + G * k] = v[l.dx + k];
    if (dH && h)
      for (int64_t k = 0; k < l.n * (l.n + 1) / 2; ++k) dH[i + G * k] = v[l.h + k];
    if (dQ)
      for (int k = 0; k < N; ++k) dQ[i + G * k] = v[l.q + k];
  }
}

void mm_plot(const MmData* /*b*/, const MoleculeBlock* const* /*molecules*/, int /*count*/) {}

}  // namespace qv
