// The MM0 properties of one molecule for the fit and their central
// differences over parameter groups. One vector holds every property slot
// of a request, so the plus and minus evaluations and their difference are
// the same loop over all of them; slots not asked stay zero.
#include <algorithm>
#include <vector>

#include "models/mm/mm0/mm0_fit.hpp"
#include "models/mm/mm0/mm0_request.hpp"

namespace qv {

namespace {

// Offsets of the slots in one property vector.
struct Slots {
  // Dipole (3), polarisability (6) and C6 (1) lie next to each other from offset 1, which lets
  // block10 and dB be copied as one run of ten. Reordering these slots would break that.
  int64_t energy = 0, dipole = 1, polar = 4, c6 = 10, gradient = 11, dipolex, hessian, potentials, matrix,
          multipoles, pairs, size;
};

// Lays the slots end to end. The matrix must follow the potentials directly, since both are copied
// as one run. For N = 2 without points: gradient at 11, dipolex 17, hessian 35, multipoles 56,
// pairs 88, size 89.
Slots slots(int N, int npts, bool matrix) {
  Slots s;
  const int64_t n3 = 3 * int64_t{N};
  s.dipolex = s.gradient + n3;
  s.hessian = s.dipolex + 9 * int64_t{N};
  s.potentials = s.hessian + n3 * (n3 + 1) / 2;
  s.matrix = s.potentials + npts;
  s.multipoles = s.matrix + (matrix ? int64_t{npts} * (npts + 1) / 2 : 0);
  s.pairs = s.multipoles + 16 * int64_t{N};
  s.size = s.pairs + int64_t{N} * (N - 1) / 2;
  return s;
}

struct Asked {
  bool dipolex, hessian, multipoles, pairs, matrix;
};

// Points a property request into v. Optional slots that were not asked get a null pointer but,
// apart from the matrix, keep their space, so the offsets stay the same whatever is asked.
void request(double* v, const Slots& s, const Asked& a, const MoleculeBlock* m, const unsigned char* b,
             const double* points, int npts, int print) {
  Mm0Request q;
  q.energy = v + s.energy;
  q.dipole = v + s.dipole;
  q.polarisability = v + s.polar;
  q.c6 = v + s.c6;
  q.gradient = v + s.gradient;
  q.dipole_x = a.dipolex ? v + s.dipolex : nullptr;
  q.hessian = a.hessian ? v + s.hessian : nullptr;
  q.potentials = npts > 0 ? v + s.potentials : nullptr;
  q.potential_matrix = a.matrix && npts > 0 ? v + s.matrix : nullptr;
  q.points = points;
  q.multipoles = a.multipoles ? v + s.multipoles : nullptr;
  q.pair_values = a.pairs ? v + s.pairs : nullptr;
  q.xyz = m->xyz;
  q.z = m->z;
  q.labels = m->atomtype;
  q.bonds = m->bonds;
  q.bond_orders = m->bondorder;
  q.block = b;
  q.charge = m->fragcharge ? m->fragcharge[0] : 0;
  q.width = m->maxbond;
  q.n = m->natom;
  q.npts = npts;
  q.print = print;
  mm0_energy_1p(q);
}

// Writes through the value pointers, so the step takes effect where the parameters live, not in a
// copy. The list entries are parameter indices, and signs is indexed by them too, not by position
// in the list. A sign of zero moves like a negative one.
void move_group(const FitParameter* params, const int32_t* signs, const int32_t* first, const int32_t* last,
                double step) {
  for (const int32_t* m = first; m < last; ++m) *params[*m].value += signs[*m] > 0 ? step : -step;
}

// Row i of a derivative output from the slots [from, from + count).
void put_row(double* d, const std::vector<double>& v, int64_t from, int64_t count, int i, int G) {
  if (!d) return;
  // One column per group: with G = 3, element k = 2 of group row i = 1 goes to d[7].
  for (int64_t k = 0; k < count; ++k) d[k * G + i] = v[from + k];
}

}  // namespace

void mm0_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10,
                 double* potentials, double h, double* multipoles, double* pairs, double* dE, double* dG,
                 double* dDX, double* dH, double* dB, double* dP, double* dM, double* dPair, const MoleculeBlock* mol,
                 const unsigned char* block, const FitParameter* params, const int32_t* signs,
                 const int32_t* const* lists, const int32_t* groups, const double* points, int npts, int matrix_switch,
                 int G, int print) {
  const int N = mol->natom, np = npts > 0 ? npts : 0;
  // The choice follows the outputs at the unmoved parameters: dDX, for example, is neither cleared
  // nor filled unless dipolex is given.
  const Asked a{dipolex != nullptr, hessian != nullptr, multipoles != nullptr, pairs != nullptr, matrix_switch >= 2};
  const Slots s = slots(N, np, a.matrix);
  // nP spans the potentials and, when asked, the packed matrix behind them.
  const int64_t n3 = 3 * int64_t{N}, nH = n3 * (n3 + 1) / 2, nP = s.multipoles - s.potentials;
  const int64_t nM = 16 * int64_t{N}, nPair = int64_t{N} * (N - 1) / 2;
  std::vector<double> v(s.size), w(s.size);
  request(v.data(), s, a, mol, block, points, np, print);
  auto out = [&](double* dst, int64_t from, int64_t count) {
    if (dst) std::copy(v.begin() + from, v.begin() + from + count, dst);
  };
  out(energy, s.energy, 1);
  out(block10, s.dipole, 10);
  out(gradient, s.gradient, n3);
  out(dipolex, s.dipolex, 9 * int64_t{N});
  out(hessian, s.hessian, nH);
  out(potentials, s.potentials, nP);
  out(multipoles, s.multipoles, nM);
  out(pairs, s.pairs, nPair);
  // dE switches the whole derivative part: without it dG and the others are left untouched.
  if (!dE) return;
  const int64_t nG = G > 0 ? G : 0;
  auto clear = [](double* d, int64_t count) {
    if (d) std::fill(d, d + count, 0.0);
  };
  clear(dE, nG);
  clear(dG, n3 * nG);
  clear(dB, 10 * nG);
  clear(dP, nP * nG);
  if (a.dipolex) clear(dDX, 9 * int64_t{N} * nG);
  if (a.hessian) clear(dH, nH * nG);
  if (a.multipoles) clear(dM, nM * nG);
  if (a.pairs) clear(dPair, nPair * nG);
  std::vector<double> saved;
  for (int i = 0; i < G; ++i) {
    // The end of a group is the start of the next, so lists needs one entry beyond the last group
    // used.
    const int32_t *first = lists[groups[i]], *last = lists[groups[i] + 1];
    saved.resize(last - first);
    // All values are saved before the first one moves, so a parameter listed twice still gets its
    // original value back.
    for (const int32_t* m = first; m < last; ++m) saved[m - first] = *params[*m].value;
    move_group(params, signs, first, last, h);
    // v still holds the base values or the previous group's differences; slots the request does
    // not write must be zero to give a zero difference.
    std::fill(v.begin(), v.end(), 0.0);
    request(v.data(), s, a, mol, block, points, np, 0);
    // Goes from +h straight to -h: a value of 1.00 with h = 0.01 is evaluated at 1.01 and then at
    // 0.99.
    move_group(params, signs, first, last, -2.0 * h);
    std::fill(w.begin(), w.end(), 0.0);
    request(w.data(), s, a, mol, block, points, np, 0);
    // Adding and subtracting h need not give the value back: put it back.
    for (const int32_t* m = last; m-- > first;) *params[*m].value = saved[m - first];
    // The difference overwrites the plus values for all slots at once; energies 3.02 and 2.98 with
    // h = 0.01 give 2. h must not be zero.
    for (int64_t k = 0; k < s.size; ++k) v[k] = (v[k] - w[k]) * 0.5 / h;
    put_row(dE, v, s.energy, 1, i, G);
    put_row(dG, v, s.gradient, n3, i, G);
    put_row(dB, v, s.dipole, 10, i, G);
    put_row(dP, v, s.potentials, nP, i, G);
    if (a.dipolex) put_row(dDX, v, s.dipolex, 9 * int64_t{N}, i, G);
    if (a.hessian) put_row(dH, v, s.hessian, nH, i, G);
    if (a.multipoles) put_row(dM, v, s.multipoles, nM, i, G);
    if (a.pairs) put_row(dPair, v, s.pairs, nPair, i, G);
  }
}

}  // namespace qv
