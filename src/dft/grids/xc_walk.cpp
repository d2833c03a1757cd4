// Scratch and checks shared by the exchange-correlation drivers.
// Tests: tests/dft/grids/orbital_xc_test.cpp; the turn's Hessian terms through
// fitted_xc_test.cpp and tests/dft/ks/n4_xc_checks_test.cpp.
#include "dft/grids/xc_walk.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/grids/cell_weights.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/weight_derivatives.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kShareFloor = 1e-100;  // xc_back: below it a point is none of its own atom's

}  // namespace

// Takes two arena blocks, one of doubles and one of integers, and cuts them into the walk's
// arrays. The other pointers point into these blocks, so a changed array length must be changed in
// the allocation as well as in the offsets after it. With natom = 2, nbf = 10 and ncomp = 4 the
// values take 40 doubles and the widths 3.
XcWalk xc_walk_take(int natom, int nbf, int ncomp) {
  XcWalk s;
  const int64_t na = int64_t{natom} + 1;
  s.pts = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints} + int64_t{nbf} * ncomp + na);
  s.block = s.pts;
  s.wts = s.pts + 3 * int64_t{kLebedevMaxPoints};
  s.values = s.wts + kLebedevMaxPoints;
  s.widths = s.values + int64_t{nbf} * ncomp;
  s.list = arena_alloc<int32_t>(2 * na + nbf + 1);
  s.offs = s.list + na;
  s.index = s.offs + na;
  s.power = 0.0;
  return s;
}

// The three arrays lie one after another in a single block: first derivatives, the full square of
// second derivatives, and their packed form. For two atoms at order 2 that is 6 + 36 + 21 doubles.
// The extra double keeps the request nonzero without atoms; below order 2 the second-derivative
// pointers are null.
XcWeight xc_weight_take(int natom, int order) {
  XcWeight wd{};
  const int64_t m = 3 * int64_t{natom};
  const int64_t second = order >= 2 ? m * m + packed_size(m) : 0;
  wd.dw = arena_alloc<double>(m + second + 1);
  wd.d2w = order >= 2 ? wd.dw + m : nullptr;
  wd.packed = order >= 2 ? wd.d2w + m * m : nullptr;
  return wd;
}

// Computes the weight and its derivatives by the partition the grid type selects. The return value
// tells how they are indexed: true for all natom atoms, false for the nlist listed ones. Callers
// must pass it on to xc_back and xc_point_hessian, which read the arrays accordingly.
bool xc_weight(XcWeight* wd, const XcWalk& s, const BasisBlock* basis, const GridBlock* grid, const double* P, double q,
               int atom, int pos, int nlist, int stride, int order) {
  const int natom = grid->natom;
  const bool all = grid->type > 0;
  const int64_t m = all ? 3 * int64_t{natom} : 3 * int64_t{nlist};
  // Only the part used at this point is cleared. The rest may hold values of an earlier point with
  // a longer list, and the row length m of d2w changes with nlist.
  clear(wd->dw, m, 0.0);
  if (order >= 2) clear(wd->d2w, m * m, 0.0);
  double w = q;
  if (grid->type < 0) {
    apfe(&w, wd->dw, order >= 2 ? wd->d2w : nullptr, s.widths, P, basis->xyz, s.power, s.list, pos, nlist, order);
  } else if (all) {
    // This branch gets the partition factor b without the quadrature weight, so q must be
    // multiplied into the weight and each derivative here.
    double b = 0.0;
    if (order >= 2) {
      wxy1polyn(&b, wd->dw, wd->packed, P, basis->xyz, grid->type, atom, natom);
      // k runs through the packed lower triangle row by row; both halves of the square are filled,
      // which lets xc_point_hessian read d2w directly when all atoms take part.
      for (int64_t r = 0, k = 0; r < m; ++r)
        for (int64_t c = 0; c <= r; ++c, ++k) wd->d2w[r * m + c] = wd->d2w[c * m + r] = q * wd->packed[k];
    } else {
      wx1polyn(&b, nullptr, wd->dw, P, basis->xyz, grid->type, atom, natom);
    }
    scale(wd->dw, m, q);
    w = q * b;
  } else if (order >= 2) {
    grid_wobbxy(&w, wd->dw, wd->d2w, basis->atoms, s.values, s.list, s.offs, s.index, basis->fatom, stride, pos, nlist);
  } else {
    grid_wobbx(&w, wd->dw, basis->atoms, s.values, s.list, s.offs, s.index, basis->fatom, stride, pos, nlist);
  }
  wd->w = w;
  return all;
}

int grid_turns() {
  // The short circuit keeps the other processes off the disk: they get 1 whatever the record says.
  // Only the master's value carries the decision, and the finishing routines test it together with
  // master.
  return master && disk_inquire(rec::kGridKept) && disk_read_int32(rec::kGridKept) != 0 ? 0 : 1;
}

// Moving the point and all atoms together leaves the weight unchanged, so the derivative by the
// point is minus the sum over the atoms. The own entry of dw lacks the factor 1 - back, which the
// last term restores. With x entries 0.3 (own) and -0.1 and back = 0.5, the sum gives -0.2 and the
// result is -0.05.
void xc_weight_in_point(double* wp, const double* dw, int n, int own, double back) {
  for (int d = 0; d < 3; ++d) {
    double t = 0.0;
    for (int j = 0; j < n; ++j) t -= dw[3 * j + d];
    wp[d] = t + back * dw[3 * own + d];
  }
}

double xc_back(double q, double w, bool all) {
  // The negated comparison also yields 0 when w is zero or not a number, so the division is not
  // reached then. For q = 0.5 and w = 0.25 the result is 2.
  return all || !(std::fabs(w) > kShareFloor * q) ? 0.0 : q / w;
}

void xc_turn_add(double* T, const double* p, const double* xyz, int atom, const double* wp, const double* de, int L,
                 double w, double I) {
  double q[3];
  for (int d = 0; d < 3; ++d) {
    double t = 0.0;
    for (int j = 0; j < L; ++j) t -= de[3 * j + d];
    // Product rule for weight times integrand, both differentiated by the point: de gives the
    // integrand's part by translation, wp is the weight's.
    q[d] = w * t + I * wp[d];
  }
  const double* R = xyz + 3 * int64_t{atom};
  double* M = T + 9 * int64_t{atom};
  // The point's derivative times its arm from the atom, summed per atom; a point at the nucleus
  // adds nothing.
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) M[3 * a + c] += q[a] * (p[c] - R[c]);
}

void xc_turn_finish(double* grad, double* turns, const double* xyz, const GridBlock* grid, int nvec, int turn) {
  const int natom = grid->natom;
  const int sets = nvec > 0 ? nvec : 0;
  // The sum over processes comes before the test of turn, so every process has to call this even
  // when no turn terms are wanted. Only the master goes on to change grad.
  mpi_message(turns, 9 * int64_t{natom} * sets, kMsgDouble, 0, '+');
  if (master && turn != 0)
    for (int v = 0; v < sets; ++v)
      grid_axes_gradient(grad + 3 * int64_t{v} * natom, turns + 9 * int64_t{v} * natom, grid->axes, xyz, natom, 0.0);
}

// Per atom 9 doubles for M, 81 for Q and 27 for each atom in N (3 coordinates by a 3 x 3 matrix).
// Two atoms take 2 * 144 = 288.
int64_t xc_turn_size(int natom) { return int64_t{natom} * (90 + 27 * int64_t{natom}); }

// First and second derivatives of w f by the product rule: f d2w, the two mixed products of dw and
// de, and w d2e. The result has 3 n entries per side, where n, the return value, is natom when all
// is set and L otherwise.
int xc_point_hessian(double* dI, double* d2I, const double* dw, const double* d2w, const double* de,
                     const double* d2e, const int32_t* list, int L, int own, int natom, bool all, double w, double f,
                     double back) {
  const int n = all ? natom : L;
  const int64_t m = 3 * int64_t{n}, mL = 3 * int64_t{L};
  // Entry of list coordinate k among the n entries.
  auto at = [&](int64_t k) { return all ? 3 * int64_t{list[k / 3]} + k % 3 : k; };
  clear(dI, m, 0.0);
  clear(d2I, m * m, 0.0);
  // With a listed partition only the lower triangle of d2w is read and mirrored; de and d2e always
  // run over the list.
  for (int64_t r = 0; r < m; ++r) {
    dI[r] = f * dw[r];
    for (int64_t c = 0; c < m; ++c)
      d2I[r * m + c] = f * (all ? d2w[r * m + c] : d2w[r >= c ? r * m + c : c * m + r]);
  }
  if (!all && back != 0.0) {
    // w = q G_own / S: the own entry's full derivatives are g_o (1 - back),
    // H_oo (1 - back) and H_jo - back/w g_j g_o^T (j != own).
    const int64_t o = 3 * int64_t{own};
    for (int a = 0; a < 3; ++a) {
      for (int64_t c = 0; c < m; ++c) {
        // The own-own block is left to the scaling below; subtracting here too would change it
        // twice.
        if (c / 3 == own) continue;
        // Uses dw as delivered, with the own entry not yet completed. The division needs w
        // nonzero, which holds for a nonzero back from xc_back.
        const double t = f * back / w * dw[o + a] * dw[c];
        d2I[(o + a) * m + c] -= t;
        d2I[c * m + o + a] -= t;
      }
      for (int b = 0; b < 3; ++b) d2I[(o + a) * m + o + b] *= 1.0 - back;
      dI[o + a] = f * dw[o + a] * (1.0 - back);
    }
  }
  const double* g = dw;
  double fix[3] = {0.0, 0.0, 0.0};  // the own entry of dw, completed
  if (!all)
    for (int a = 0; a < 3; ++a) fix[a] = dw[3 * own + a] * (1.0 - back);
  // The mixed products need the full weight derivatives, so the own entry is taken from fix and
  // the others from dw; dw itself stays unchanged.
  auto wd = [&](int64_t r) { return !all && r / 3 == own ? fix[r % 3] : g[r]; };
  for (int64_t k = 0; k < mL; ++k) {
    // For all atoms a list coordinate moves to its atom's place: with list = {4, 7}, k = 4 is y of
    // atom 7 and gives 22.
    const int64_t r = at(k);
    dI[r] += w * de[k];
    for (int64_t l = 0; l < mL; ++l) {
      const int64_t c = at(l);
      const double e2 = d2e[k >= l ? k * mL + l : l * mL + k];
      d2I[r * m + c] += w * e2;
    }
    // Adding t at (r, c) and (c, r) supplies both mixed products; on the diagonal it counts twice,
    // as the product rule requires.
    for (int64_t c = 0; c < m; ++c) {
      const double t = wd(c) * de[k];
      d2I[r * m + c] += t;
      d2I[c * m + r] += t;
    }
  }
  return n;
}

void xc_turn_hessian_add(double* T, const double* p, const double* xyz, int atom, const int32_t* ids, int n,
                         const double* dI, const double* d2I, int natom) {
  const int64_t m = 3 * int64_t{n};
  const double* R = xyz + 3 * int64_t{atom};
  const double r[3] = {p[0] - R[0], p[1] - R[1], p[2] - R[2]};
  // This layout must agree with xc_turn_size and with the stride in xc_turn_hessian.
  double* M = T + int64_t{atom} * (90 + 27 * int64_t{natom});
  double* Q = M + 9;
  double* N = Q + 81;
  // d/dp = -sum over the entries of d/dR (translation): q = dI/dp,
  // u_j = d2I/dp dR_j, P = d2I/dp dp = -sum_j u_j.
  double q[3] = {0.0, 0.0, 0.0}, P[9] = {};
  for (int64_t k = 0; k < m; ++k) q[k % 3] -= dI[k];
  for (int j = 0; j < n; ++j) {
    const int id = ids != nullptr ? ids[j] : j;
    double u[9] = {};  // u[a][b] = d2I / dp_a dR_jb
    for (int64_t l = 0; l < m; ++l)
      for (int b = 0; b < 3; ++b) u[3 * (l % 3) + b] -= d2I[l * m + 3 * j + b];
    // P needs every entry, the own atom's included, so it is updated before the own atom is
    // skipped; its N entry waits for the second pass, when P is complete.
    for (int k = 0; k < 9; ++k) P[k] -= u[k];
    if (id == atom) continue;
    double* Nj = N + 27 * int64_t{id};
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) Nj[9 * b + 3 * a + c] += u[3 * a + b] * r[c];
  }
  // The own atom's moving derivative: d/dR_own + d/dp, so that the
  // coordinates' entries sum to zero (u_own + P = -sum of the others').
  for (int j = 0; j < n; ++j) {
    const int id = ids != nullptr ? ids[j] : j;
    if (id != atom) continue;
    double u[9] = {};
    for (int64_t l = 0; l < m; ++l)
      for (int b = 0; b < 3; ++b) u[3 * (l % 3) + b] -= d2I[l * m + 3 * j + b];
    // N is ordered by coordinate b of the atom, then the 3 x 3 matrix, so coordinate c = 3 id + b
    // starts at 9 c, as xc_turn_hessian reads it.
    double* No = N + 27 * int64_t{atom};
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) No[9 * b + 3 * a + c] += (u[3 * a + b] + P[3 * a + b]) * r[c];
  }
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) M[3 * a + c] += q[a] * r[c];
  // Second-order term of a turn: the point's second derivatives with one arm for each of the two
  // displacements.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) Q[27 * a + 9 * b + 3 * c + d] += P[3 * a + b] * r[c] * r[d];
}

void xc_turn_hessian(double* hess, double* T, const double* xyz, const GridBlock* grid, int turn) {
  const int natom = grid->natom;
  const int64_t N3 = 3 * int64_t{natom}, stride = 90 + 27 * int64_t{natom};
  // Collective like the sum in xc_turn_finish, hence placed before the return.
  mpi_message(T, xc_turn_size(natom), kMsgDouble, 0, '+');
  if (!master || turn == 0) return;
  std::vector<double> omega(9 * N3 * natom), full(N3 * N3, 0.0), M(9 * int64_t{natom}), QO(81);
  grid_axes_turns(omega.data(), grid->axes, xyz, natom, 0.0);
  for (int a = 0; a < natom; ++a) {
    const double* Ma = T + a * stride;
    const double* Qa = Ma + 9;
    const double* Na = Qa + 81;
    // The first moments are copied without the stride, into 9 doubles per atom, for
    // grid_axes_hessian.
    std::copy(Ma, Ma + 9, M.begin() + 9 * a);
    for (int64_t c = 0; c < N3; ++c) {
      // Nine numbers per coordinate and atom: how atom a's axes turn with coordinate c.
      const double* Oc = omega.data() + 9 * (c * natom + a);
      // QO[a][c] = sum_{b d} Q[a b c d] Oc[b][d]
      for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z) {
          double t = 0.0;
          for (int y = 0; y < 3; ++y)
            for (int w = 0; w < 3; ++w) t += Qa[27 * x + 9 * y + 3 * z + w] * Oc[3 * y + w];
          QO[3 * x + z] = t;
        }
      for (int64_t c2 = 0; c2 < N3; ++c2) {
        const double* O2 = omega.data() + 9 * (c2 * natom + a);
        double t = 0.0;
        // N couples a turn by one coordinate to a direct shift by the other, so it enters once for
        // each; the last product is the term with both turns, contracted with Q through QO.
        for (int k = 0; k < 9; ++k) t += Na[9 * c + k] * O2[k] + Na[9 * c2 + k] * Oc[k] + O2[k] * QO[k];
        // (Oc O2) : M
        for (int x = 0; x < 3; ++x)
          for (int z = 0; z < 3; ++z) {
            double oo = 0.0;
            for (int y = 0; y < 3; ++y) oo += Oc[3 * x + y] * O2[3 * y + z];
            t += oo * Ma[3 * x + z];
          }
        full[c * N3 + c2] += t;
      }
    }
  }
  grid_axes_hessian(full.data(), M.data(), grid->axes, xyz, natom, 0.0);
  // The terms beyond the mixed ones are not symmetric one by one; their
  // sum's mean with its transpose enters the packed Hessian.
  for (int64_t r = 0; r < N3; ++r)
    for (int64_t c = 0; c <= r; ++c) hess[packed_size(r) + c] += 0.5 * (full[r * N3 + c] + full[c * N3 + r]);
}

double* xc_shared(const double* mine, int64_t n, double* buffer) {
  // The master sends its own array and the others receive into buffer, which needs room for n
  // doubles there and is unused on the master. Use the returned pointer; on the master it aliases
  // mine and should be treated as read-only.
  double* p = master ? const_cast<double*>(mine) : buffer;
  mpi_message(p, n, kMsgDouble, 0, 'b');
  return p;
}

int xc_level(const char* who, const FunctionalDescriptor* f) {
  // Any other level ends in stopf, so callers only ever receive 0 or 1.
  if (f->level == 0 || f->level == 1) return f->level;
  stopf("\n %s: the functional with exchange code %d and correlation code %d (gradient level %d) cannot be "
        "integrated on the grid\n",
        who, f->xcode, f->ccode, f->level);
}

}  // namespace qv
