// Charges and multipoles of the DM model around its electronic state.
#include <cstdio>

#include "models/dm/drivers/dm_charges.hpp"
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kDoubleFactorial[4] = {1, 3, 15, 105};  // (2l+1)!!

// Counts the charge too: orders 0 to L give (L + 1)^2 components, so L = {1, 0} makes 4 + 1 = 5.
int components(const int32_t* L, int n) {
  int m = 0;
  for (int a = 0; a < n; ++a) m += (L[a] + 1) * (L[a] + 1);
  return m;
}

}  // namespace

void dm_qc(double* charges, const int32_t* elem, const DmData* b, int n) {
  for (int a = 0; a < n; ++a) charges[a] = b->n[elem[a]].zcore;
}

void dm_uq(double* lh, const int32_t* types, const DmData* b, int n) {
  for (int a = 0; a < n; ++a) {
    lh[2 * a] = dm_un(b, types[a])[0];
    lh[2 * a + 1] = dm_un(b, types[a])[1];
  }
}

void dm_enq(double* e, int z, int s, double l, double h) {
  for (int k = 0; k < s; ++k) e[k] = (k - z) * h - l;
}

// Pools the levels of all atoms and fills the E lowest; dq is the filled count less the atom's own
// electrons, so with E between 0 and S the dq add up to -charge. Two atoms of one electron and two
// slots, with levels (-1.1, -1.0) and (-0.6, -0.5), give dq = 1 and -1.
void dm_qn(double* dq, const double* lh, const int32_t* slots, int n, int charge) {
  int S = 0, E = -charge;
  for (int a = 0; a < n; ++a) {
    S += slots[2 * a] > 0 ? slots[2 * a] : 0;
    E += slots[2 * a + 1];
  }
  if (E > S) stopf(" DM: charge %d leaves %d electrons for %d slots of the occupation guess\n", charge, E, S);
  auto* e = arena_alloc<double>(S > 0 ? S : 1);
  auto* idx = arena_alloc<int32_t>(2 * int64_t{S} + 2);
  int32_t* tmp = idx + S + 1;
  auto* owner = arena_alloc<int32_t>(S > 0 ? S : 1);
  for (int a = 0, k = 0; a < n; ++a) {
    const int s = slots[2 * a];
    if (s <= 0) continue;
    dm_enq(e + k, slots[2 * a + 1], s, lh[2 * a], lh[2 * a + 1]);
    for (int t = 0; t < s; ++t) owner[k + t] = a;
    k += s;
  }
  for (int a = 0; a < n; ++a) dq[a] = -slots[2 * a + 1];
  if (S > 0) ivsort(e, idx, tmp, S);
  for (int k = 0; k < E; ++k) dq[owner[idx[k]]] += 1;
  arena_free(e);
}

// Maps a target of interleaved atoms (charge, then its orders) onto a source holding n charges
// first and the higher orders after them. T = {1, 1} with S = {1, 0} gives idx 0 2 3 4 1 0 0 0 and
// w 1 3 3 3 1 0 0 0. Orders may not exceed 3.
void dm_icm(int32_t* idx, double* w, const int32_t* T, const int32_t* S, int n) {
  int b = n, t = 0;
  for (int a = 0; a < n; ++a) {
    idx[t] = a;
    w[t++] = 1;
    const int top = T[a] > S[a] ? T[a] : S[a];
    for (int l = 1; l <= top; ++l) {
      if (T[a] >= l) {
        for (int m = 0; m < 2 * l + 1; ++m, ++t) {
          idx[t] = S[a] >= l ? b + m : 0;
          w[t] = S[a] >= l ? kDoubleFactorial[l] : 0;
        }
      }
      // Source orders above the target's are stepped over here, which is why the loop runs to the
      // larger of the two; otherwise later atoms would read the wrong entries.
      if (S[a] >= l) b += 2 * l + 1;
    }
  }
}

void dm_cm(double* out, const double* charges, const double* multipoles, const int32_t* T, const int32_t* S, int n) {
  const int nt = components(T, n), ns = components(S, n);
  auto* w = arena_alloc<double>(nt + ns + 1);
  double* src = w + nt;
  auto* idx = arena_alloc<int32_t>(nt + 1);
  for (int a = 0; a < n; ++a) src[a] = charges[a];
  for (int k = n; k < ns; ++k) src[k] = multipoles[k - n];
  dm_icm(idx, w, T, S, n);
  for (int k = 0; k < nt; ++k) out[k] = w[k] * src[idx[k]];
  arena_free(w);
}

void dm_ccm(double* out, const double* M, const int32_t* T, const int32_t* S, int n) {
  const int nt = components(T, n);
  auto* w = arena_alloc<double>(nt + 1);
  auto* idx = arena_alloc<int32_t>(nt + 1);
  dm_icm(idx, w, T, S, n);
  for (int64_t i = 0; i < nt; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      // idx does not rise steadily, so the pair is sorted before it addresses the packed triangle.
      // With indices 1 and 2, in either order, the element is 2 * 3 / 2 + 1 = 4.
      const int64_t a = idx[i] > idx[j] ? idx[i] : idx[j], c = idx[i] > idx[j] ? idx[j] : idx[i];
      out[i * (i + 1) / 2 + j] = w[i] * w[j] * M[a * (a + 1) / 2 + c];
    }
  arena_free(w);
}

void dm_vrn(double* V, const double* P, const double* X, const double* q, const double* m, const int32_t* L, int n,
            int npoints) {
  for (int k = 0; k < npoints; ++k) {
    double v = 0;
    // m holds no charges and is packed by each atom's own L, so the pointer restarts at every
    // point and moves on by 2l + 1 per order.
    const double* mk = m;
    for (int a = 0; a < n; ++a) {
      double c[1];
      dm_v0(c, P + 3 * k, X + 3 * a, 0);
      v += q[a] * c[0];
      for (int l = 1; l <= L[a]; ++l) {
        double T[7];
        dm_fvll(T, P + 3 * k, X + 3 * a, 0, 0, l, 0, 0, 0);
        for (int c2 = 0; c2 < 2 * l + 1; ++c2) v += T[c2] * mk[c2];
        mk += 2 * l + 1;
      }
    }
    V[k] = -v;
  }
}

}  // namespace qv
