// Parameter derivatives for the fit: d y / d p_i = (y(p + h s) - y(p - h s))
// / 2h over every result at once, s the signs of the descriptors tied to
// free parameter i. Every displaced value is formed from the one saved
// value, so descriptors sharing a double move it by h, not 2h, and putting
// the saved values back restores the block exactly.
// Tests: tests/models/qm/energy/parameter_derivatives_test.cpp.
#include "models/qm/energy/parameter_derivatives_1p.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Offsets of the blocks in one work vector.
struct Layout {
  // The blocks lie in member order. An optional block the call leaves out keeps its place, stays
  // zero in both displaced runs and so differentiates to zero.
  int64_t e, g, h, mx, prop, mat, bond, pop, pts, total;
};

// Length of the matrix block.
int64_t matrix_length(const QmGparCall& c) {
  const int64_t V = (c.restricted ? 1 : 2) * int64_t{c.V0};
  // The sum must follow the order in which evaluate walks the matrix block: Fock copies, density
  // copies, J, K, L.
  return (c.second ? 2 * V : V) + int64_t{c.J} + c.K + c.L;
}

// For two atoms and no matrix block, n3 = 6 gives g = 1, h = 7, mx = 28, prop = 46, mat = bond =
// 56, pop = 57, pts = 59.
Layout layout(const QmGparCall& c, int npt) {
  const int natm = c.natm;
  const int64_t n3 = 3 * int64_t{natm};
  Layout l;
  l.e = 0, l.g = 1, l.h = l.g + n3, l.mx = l.h + n3 * (n3 + 1) / 2, l.prop = l.mx + 3 * n3;
  l.mat = l.prop + 10, l.bond = l.mat + matrix_length(c), l.pop = l.bond + int64_t{natm} * (natm - 1) / 2;
  l.pts = l.pop + natm;
  l.total = l.pts + npt;
  return l;
}

void evaluate(const QmGparCall& c, double* E, double* G, double* H, double* MX, double* prop, double* mat,
              double* bond, double* pop, double* pts, int* status, int iprint) {
  Qm1pCall q;
  // prop packs three results: the dipole at 0, the polarisability at 3 and C6 at 9.
  q.Eout = E, q.Gout = G, q.Mout = prop, q.Hout = H, q.MXout = MX, q.Aout = prop + 3, q.Bout = bond, q.Qout = pop;
  q.c6out = prop + 9, q.Vout = c.P > 0 ? pts : nullptr, q.ptxyz = c.ptxyz, q.npt = c.P;
  q.notconv = status, q.xyz = c.xyz, q.Zat = c.Zat, q.qd = c.qd, q.ctrl = nullptr;
  q.natm = c.natm, q.charge = c.charge, q.mult = c.mult, q.restricted = c.restricted, q.iprint = iprint;
  q.smear = c.smear, q.qshift = c.qshift, q.wpen = c.wpen;
  const int64_t V = (c.restricted ? 1 : 2) * int64_t{c.V0};
  // at advances only past parts that are asked for, so the parts lie without gaps and their
  // lengths add up to matrix_length.
  double* at = mat;
  if (c.V0 > 0) q.Hcopy = at, q.nHcopy = c.V0, at += V;
  if (c.V0 > 0 && c.second) q.Dcopy = at, at += V;
  if (c.J > 0) q.Rcopy = at, q.nRcopy = c.J, at += c.J;
  if (c.K > 0) q.R0copy = at, q.nR0copy = c.K, at += c.K;
  if (c.L > 0) q.Zcopy = at, q.nZcopy = c.L;
  q.dflags = c.dmode;
  qm_energy_1p(q);
  // With dmode 0 the atom-diagonal blocks are cleared here, after the evaluation, once per spin
  // set. Dcopy is set only when V0 > 0, so the loop's step cannot be zero.
  if (q.Dcopy && c.dmode == 0) {
    std::vector<int32_t> off(2 * int64_t{c.natm} + 1);
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c.Zat, c.qd, c.natm);
    for (int64_t s = 0; s < V; s += c.V0) qm_D0o(q.Dcopy + s, off.data(), c.natm);
  }
}

// Spreads one result vector over column i of a row-major matrix with n columns: with n = 3 and i =
// 1, element r = 2 lands at index 7.
void column(double* d, const double* v, int64_t rows, int n, int i) {
  for (int64_t r = 0; r < rows; ++r) d[r * n + i] = v[r];
}

}  // namespace

void qm_gpar_1p(const QmGparCall& c) {
  const int kind = qmp::geti(c.qd, qmp::kModelKind);
  if (c.V0 < 0 || c.J < 0 || c.K < 0 || c.L < 0 || ((c.V0 > 0 || c.J > 0 || c.K > 0 || c.L > 0) && !c.mat))
    stopf(" QM fit: matrix block of sizes %d, %d, %d, %d without its array\n", c.V0, c.J, c.K, c.L);
  if (c.K > 0 && (c.need & 2) != 0)
    stopf(" QM fit: no QM model kind gives the second four-index block (weight fu)\n");
  if (c.V0 > 0 && c.second && (c.need & 8) != 0 && kind == 1)
    stopf(" QM fit: model kind 1 gives no minimal-basis density (weight d)\n");
  if (((c.J > 0 && (c.need & 1) != 0) || (c.L > 0 && (c.need & 4) != 0)) && kind != 1)
    stopf(" QM fit: the four-index blocks (weights ff, fz) come from model kind 1, not kind %d\n", kind);
  if (c.P < 0 || (c.P > 0 && (!c.pts || !c.ptxyz)))
    stopf(" QM fit: %d sample points for the potential without their arrays\n", c.P);
  if (c.dE && !c.status) stopf(" QM fit: derivatives need the status word\n");
  // Written as a negation so that a NaN step is refused as well; the step later divides the
  // differences.
  if (!(c.h > 0.0)) stopf(" QM fit: optimize d1 = %g, the parameter step must be above 0\n", c.h);

  const int64_t n3 = 3 * int64_t{c.natm};
  const int64_t nh = n3 * (n3 + 1) / 2;
  *c.E = 0.0;
  // Parts that the evaluation does not write are read as zero by the caller.
  std::fill_n(c.G, n3, 0.0);
  if (c.H) std::fill_n(c.H, nh, 0.0);
  if (c.MX) std::fill_n(c.MX, 3 * n3, 0.0);
  std::fill_n(c.prop, 10, 0.0);
  const int64_t nmat = matrix_length(c);
  if (c.mat) std::fill_n(c.mat, nmat, 0.0);
  const int64_t nb = int64_t{c.natm} * (c.natm - 1) / 2;
  if (c.bond) std::fill_n(c.bond, nb, 0.0);
  if (c.pop) std::fill_n(c.pop, c.natm, 0.0);
  if (c.P > 0) std::fill_n(c.pts, c.P, 0.0);
  evaluate(c, c.E, c.G, c.H, c.MX, c.prop, c.mat, c.bond, c.pop, c.pts, c.status, c.iprint);
  if (!c.dE) return;

  const int n = c.n;
  // Cleared before the status test, so an unconverged base run returns zeros and not the caller's
  // old contents.
  std::fill_n(c.dE, n, 0.0);
  std::fill_n(c.dG, n3 * n, 0.0);
  if (c.H) std::fill_n(c.dH, nh * n, 0.0);
  if (c.MX) std::fill_n(c.dMX, 3 * n3 * n, 0.0);
  std::fill_n(c.dprop, 10 * n, 0.0);
  if (c.mat && c.dmat) std::fill_n(c.dmat, nmat * n, 0.0);
  if (c.bond) std::fill_n(c.dbond, nb * n, 0.0);
  if (c.pop) std::fill_n(c.dpop, int64_t{c.natm} * n, 0.0);
  if (c.P > 0) std::fill_n(c.dpts, int64_t{c.P} * n, 0.0);
  if (*c.status != 0) return;

  const Layout l = layout(c, std::max(c.P, 0));
  std::vector<double> up(static_cast<size_t>(l.total)), down(static_cast<size_t>(l.total));
  const int quiet = c.iprint > 1 ? 1 : 0;
  // Both work vectors are reused for every parameter, and up ends each pass holding derivatives;
  // without the fill, a part the evaluation leaves unwritten would carry them into the next
  // parameter.
  auto into = [&](std::vector<double>& w) {
    std::fill(w.begin(), w.end(), 0.0);
    double* v = w.data();
    evaluate(c, v + l.e, v + l.g, c.H ? v + l.h : nullptr, c.MX ? v + l.mx : nullptr, v + l.prop,
             c.mat ? v + l.mat : nullptr, c.bond ? v + l.bond : nullptr, c.pop ? v + l.pop : nullptr, v + l.pts,
             nullptr, quiet);
  };
  for (int i = 0; i < n; ++i) {
    const int g = c.groups[i];
    // Group g ends where group g + 1 begins, so lists needs one pointer more than there are
    // groups.
    const int32_t* first = c.lists[g];
    const int32_t* last = c.lists[g + 1];
    std::vector<double> saved;
    // All values are saved before the first one moves; otherwise a double shared by two
    // descriptors could be saved already displaced.
    for (const int32_t* d = first; d < last; ++d) saved.push_back(*c.fp[*d].value);
    auto move = [&](double by) {
      size_t j = 0;
      for (const int32_t* d = first; d < last; ++d, ++j)
        *c.fp[*d].value = saved[j] + (c.sign[*d] >= 1 ? by : -by);
    };
    move(c.h);
    into(up);
    // Starts from the saved values again, so the upward step needs no undoing first.
    move(-c.h);
    into(down);
    size_t j = 0;
    // Must precede the next parameter, whose differences would otherwise be taken around a
    // displaced point.
    for (const int32_t* d = first; d < last; ++d, ++j) *c.fp[*d].value = saved[j];
    // With h = 1e-4 the factor is 5000, so an energy difference of 2e-6 gives a derivative of
    // 0.01.
    const double f = 0.5 / c.h;
    for (int64_t r = 0; r < l.total; ++r) up[r] = (up[r] - down[r]) * f;
    c.dE[i] = up[l.e];
    column(c.dG, up.data() + l.g, n3, n, i);
    if (c.H) column(c.dH, up.data() + l.h, nh, n, i);
    if (c.MX) column(c.dMX, up.data() + l.mx, 3 * n3, n, i);
    column(c.dprop, up.data() + l.prop, 10, n, i);
    // dmat may be null although mat is given; the matrix derivatives are then dropped.
    if (c.mat && c.dmat) column(c.dmat, up.data() + l.mat, nmat, n, i);
    if (c.bond) column(c.dbond, up.data() + l.bond, nb, n, i);
    if (c.pop) column(c.dpop, up.data() + l.pop, c.natm, n, i);
    if (c.P > 0) column(c.dpts, up.data() + l.pts, c.P, n, i);
  }
}

}  // namespace qv
