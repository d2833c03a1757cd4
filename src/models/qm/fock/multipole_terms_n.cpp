// Long-range multipole and r^-6 terms of the distributed QM model. The
// pair operation on (f, s): T1 = U(x_f, x_s; potential order at f, moment
// order at s) gives V_f += T1^T M_s, T2 = U(x_f, x_s; moment order at f,
// potential order at s) gives V_s += T2 M_f (T1 again when the orders
// agree); rows of U run over the components at s. The domain schedule
// hands a pair of domains of two processes to the lower process when the
// sum of the domains' ordinals among their owners' domains is even, to
// the higher when odd, so cross pairs alternate like a chessboard.
// Tests: tests/models/qm/fock/multipole_terms_n_test.cpp.
#include "models/qm/fock/multipole_terms_n.hpp"

#include <vector>

#include "models/qm/blocks/multipole_kernels.hpp"
#include "models/qm/fock/multipole_matrices.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

// Counts the Cartesian components of all degrees 0 to L together, not of degree L alone: 1, 4, 10,
// 20 for L = 0 to 3. An atom with a negative order gets 0, which turns the loops and offsets below
// into no-ops for it.
int ncomp(int L) { return L < 0 ? 0 : (L + 1) * (L + 2) * (L + 3) / 6; }

// Looks up per-element parameters by atomic number: each call maps z to its type in the block b,
// then reads that type's set or row. A nonzero term of either sign selects the term-1 data.
struct Kinds {
  const char* b;
  int t(int32_t z) const { return type_of(b, z); }
  int L(int32_t z, int s) const { return lset(b, t(z), s); }
  const double* d(int byte, int32_t z) const { return reinterpret_cast<const double*>(row(b, byte, t(z))); }
  const double* list(int32_t z, int term) const { return d(term == 0 ? kind::qa : kind::q1a, z); }
  // Must branch on term as list does, because the pair kernels get both together: term 0 couples
  // set 0 with itself, otherwise set 1 with set 0.
  int Lc(int32_t z, int term) const { return term == 0 ? L(z, 0) : L(z, 1); }
};

// y += T^T x (T: rows of na values, nb rows) and y += T x.
void tmul(double* y, const double* T, const double* x, int na, int nb) {
  for (int r = 0; r < nb; ++r)
    for (int c = 0; c < na; ++c) y[c] += T[r * na + c] * x[r];
}
void nmul(double* y, const double* T, const double* x, int na, int nb) {
  for (int r = 0; r < nb; ++r)
    for (int c = 0; c < na; ++c) y[r] += T[r * na + c] * x[c];
}
// x^T T y.
double form(const double* x, const double* T, const double* y, int na, int nb) {
  double s = 0;
  for (int r = 0; r < nb; ++r)
    for (int c = 0; c < na; ++c) s += x[r] * T[r * na + c] * y[c];
  return s;
}

// Every fixed buffer holds one order-3 matrix and its three derivatives.
constexpr int kMat = 20 * 20;

// Handles both directions of one pair, so a caller must present each unordered pair once. Orders
// may not exceed 3, the size of the stack buffers. If an order is negative, qm_Uij leaves its
// buffer unset, but the matching count is 0 and nothing is read from it.
void multipole(double* const* V, const double* const* M, const double* X, const int32_t* vo, const int32_t* mo, int f,
               int s) {
  double T1[kMat], T2[kMat];
  qm_Uij(T1, X + 3 * f, X + 3 * s, vo[f], mo[s], 0);
  tmul(V[f], T1, M[s], ncomp(vo[f]), ncomp(mo[s]));
  const double* T = T1;
  // T2 would be built from the same two orders as T1 only if potential and moment orders agree on
  // both atoms; a difference on either one needs the second tensor.
  if (mo[f] != vo[f] || vo[s] != mo[s]) {
    qm_Uij(T2, X + 3 * f, X + 3 * s, mo[f], vo[s], 0);
    T = T2;
  }
  nmul(V[s], T, M[f], ncomp(mo[f]), ncomp(vo[s]));
}

// g_c = P_f . (dT1_c^T Q_s) + P_s . (dT2_c Q_f), T1 = U(f, s; order of P at
// f, order of Q at s), T2 = U(f, s; order of Q at f, order of P at s).
void multipole_x(double* g, const double* const* P, const double* const* Q, const double* X, const int32_t* po,
                 const int32_t* qo, int f, int s) {
  double T1[4 * kMat], T2[4 * kMat];
  qm_Uij(T1, X + 3 * f, X + 3 * s, po[f], qo[s], 1);
  const int a1 = ncomp(po[f]), b1 = ncomp(qo[s]), a2 = ncomp(qo[f]), b2 = ncomp(po[s]);
  const double* T = T1;
  if (qo[f] != po[f] || po[s] != qo[s]) {
    qm_Uij(T2, X + 3 * f, X + 3 * s, qo[f], po[s], 1);
    T = T2;
  }
  // qm_Uij with order 1 writes the value block first and then the x, y and z derivatives, so
  // derivative c starts c + 1 blocks in. With P and Q the same table the two forms are equal, and
  // g is twice the derivative of the pair's energy.
  for (int c = 0; c < 3; ++c)
    g[c] = form(Q[s], T1 + (c + 1) * a1 * b1, P[f], a1, b1) + form(P[s], T + (c + 1) * a2 * b2, Q[f], a2, b2);
}

// g is the derivative by the position of f. The tensors depend only on x_f - x_s, so s gets
// exactly the opposite and the pair adds no net force.
void move(double* G, int f, int s, const double* g, double w) {
  for (int c = 0; c < 3; ++c) {
    G[3 * f + c] += w * g[c];
    G[3 * s + c] -= w * g[c];
  }
}

template <class Op>
void lists(const int32_t* first, const int32_t* second, int nfirst, int nsecond, int cross, Op op) {
  for (int p = 0; p < nsecond; ++p) {
    // Without cross both lists are the same one, and q stops below p: three atoms give (0,1),
    // (0,2), (1,2), with no self pair and no pair twice.
    const int c = cross ? nfirst : p;
    for (int q = 0; q < c; ++q) op(first[q], second[p]);
  }
}

// The pairs of domains this process takes, each as two atom lists.
template <class Op>
void domains(const int32_t* order, const int32_t* start, const int32_t* owner, int ndom, Op op) {
  // Ordinals are counted from 1: o for this process's domain i, counter[q] for the domains of
  // process q met so far in the scan over d.
  std::vector<int> counter(Nproc);
  int o = 0;
  auto take = [&](int d) {
    const int q = owner[d];
    if (q == Iproc) return d;  // the caller filters
    ++counter[q];
    // Both owners compute the same sum of ordinals, so exactly one of them accepts. For this
    // process's first domain and a peer's second the sum is 3, odd, and the pair goes to the
    // higher rank.
    return ((counter[q] + o) % 2 == 1) != (q >= Iproc) ? d : -1;
  };
  for (int i = 0; i < ndom; ++i) {
    if (owner[i] != Iproc) continue;
    ++o;
    // The scan over d restarts for every i, so the ordinals have to restart too; otherwise the two
    // owners would disagree on the parity and pairs would be lost or doubled.
    for (int& c : counter) c = 0;
    for (int d = 0; d < ndom; ++d) {
      // Pairs of two own domains are taken once, from the larger index, including d == i. Foreign
      // domains must not be skipped here, because take has to see each of them to keep its count.
      if (d > i && owner[d] == Iproc) continue;
      if (take(d) < 0) continue;
      // The lower domain index goes first whichever process takes the pair, so the orientation of
      // the atom pairs does not depend on the owner.
      const int lo = d < i ? d : i, hi = d < i ? i : d;
      op(order + start[lo], order + start[hi], start[lo + 1] - start[lo], start[hi + 1] - start[hi], lo != hi);
    }
  }
}

}  // namespace

int qm_Ldn(int32_t* orders, const int32_t* Z, const char* qmdata, int term, int n) {
  const Kinds k{qmdata};
  int total = 0;
  for (int i = 0; i < n; ++i) {
    orders[i] = qm_Ldii(k.list(Z[i], term), k.Lc(Z[i], term), k.L(Z[i], 0), term);
    // The pair kernels' fixed buffers hold 20 components a side, which is order 3. Orders 1 and 2
    // on two atoms would give a total of 4 + 10 = 14.
    if (orders[i] > 3) stop();
    total += ncomp(orders[i]);
  }
  return total;
}

// orders must come from qm_Ldn with the same term, since they set the length of each moment block.
void qm_dLn(const double* const* density, double* const* moments, const int32_t* orders, const int32_t* Z,
            const char* qmdata, int term, int n) {
  const Kinds k{qmdata};
  for (int i = 0; i < n; ++i)
    qm_dLii(moments[i], density[i], k.list(Z[i], term), k.Lc(Z[i], term), k.L(Z[i], 0), orders[i], term);
}

void qm_vLn(double* const* fock, const double* const* potentials, const int32_t* orders, const int32_t* Z,
            const char* qmdata, int term, int n) {
  const Kinds k{qmdata};
  for (int i = 0; i < n; ++i)
    qm_vLii(fock[i], potentials[i], k.list(Z[i], term), k.Lc(Z[i], term), k.L(Z[i], 0), orders[i], term);
}

void qm_d6n(double* D6, const double* const* density, const int32_t* Z, const char* qmdata, int n) {
  const Kinds k{qmdata};
  for (int i = 0; i < n; ++i) qm_d6ii(&D6[i], density[i], k.d(kind::ag6, Z[i]), k.L(Z[i], 0));
}

void qm_d60n(double* D6, const double* diagonal, const int32_t* Z, const char* qmdata, int n) {
  const Kinds k{qmdata};
  // The diagonal vector has no offsets table, so at accumulates (L + 1)^2 functions per atom:
  // after atoms with L = 0 and L = 2 the next one starts at 10. The walk must therefore begin at
  // atom 0.
  for (int i = 0, at = 0; i < n; ++i) {
    const int L = k.L(Z[i], 0);
    qm_d6i(&D6[i], diagonal + at, k.d(kind::ag6, Z[i]), L);
    at += (L + 1) * (L + 1);
  }
}

void qm_v6n(double* const* fock, const double* V6, const int32_t* Z, const char* qmdata, int n) {
  const Kinds k{qmdata};
  for (int i = 0; i < n; ++i) qm_v6ii(fock[i], V6[i], k.d(kind::ag6, Z[i]), k.L(Z[i], 0));
}

void qm_v60n(double* diagonal, const double* V6, const int32_t* Z, const char* qmdata, int n) {
  const Kinds k{qmdata};
  // The same running offset as in qm_d60n, so both agree on where an atom's functions lie in the
  // vector.
  for (int i = 0, at = 0; i < n; ++i) {
    const int L = k.L(Z[i], 0);
    qm_v6i(diagonal + at, V6[i], k.d(kind::ag6, Z[i]), L);
    at += (L + 1) * (L + 1);
  }
}

void qm_uJ(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
           const int32_t* first, const int32_t* second, int nfirst, int nsecond, int cross) {
  lists(first, second, nfirst, nsecond, cross, [&](int f, int s) { multipole(V, M, X, vorder, morder, f, s); });
}

void qm_u6J(double* V6, const double* D6, const double* X, const int32_t* first, const int32_t* second, int nfirst,
            int nsecond, int cross) {
  lists(first, second, nfirst, nsecond, cross, [&](int f, int s) {
    double u;
    qm_u6ij(&u, X + 3 * f, X + 3 * s);
    V6[f] += D6[s] * u;
    V6[s] += D6[f] * u;
  });
}

void qm_uxJ(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
            const int32_t* border, double factor, const int32_t* first, const int32_t* second, int nfirst, int nsecond,
            int cross) {
  lists(first, second, nfirst, nsecond, cross, [&](int f, int s) {
    double g[3];
    // When A and B are the same table, g already counts the pair twice, and a factor of 0.5 gives
    // the plain energy gradient.
    multipole_x(g, A, B, X, aorder, border, f, s);
    move(G, f, s, g, factor);
  });
}

void qm_u6xJ(double* G, const double* D6a, const double* D6b, const double* X, const int32_t* first,
             const int32_t* second, int nfirst, int nsecond, int cross) {
  lists(first, second, nfirst, nsecond, cross, [&](int f, int s) {
    double g[3];
    qm_u6xij(g, X + 3 * f, X + 3 * s);
    // A null D6b means one density, weighted by a single product. Passing D6a again as D6b doubles
    // it: coefficients 2 and 3 give 12 instead of 6.
    move(G, f, s, g, D6b ? D6b[f] * D6a[s] + D6a[f] * D6b[s] : D6a[f] * D6a[s]);
  });
}

void qm_UJ(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
           const int32_t* order, const int32_t* start, const int32_t* owner, int ndom) {
  domains(order, start, owner, ndom, [&](const int32_t* a, const int32_t* b, int na, int nb, int cross) {
    qm_uJ(V, M, X, vorder, morder, a, b, na, nb, cross);
  });
}

void qm_UxJ(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
            const int32_t* border, double factor, const int32_t* order, const int32_t* start, const int32_t* owner,
            int ndom) {
  domains(order, start, owner, ndom, [&](const int32_t* a, const int32_t* b, int na, int nb, int cross) {
    qm_uxJ(G, A, B, X, aorder, border, factor, a, b, na, nb, cross);
  });
}

void qm_U6J(double* V6, const double* D6, const double* X, const int32_t* order, const int32_t* start,
            const int32_t* owner, int ndom) {
  domains(order, start, owner, ndom, [&](const int32_t* a, const int32_t* b, int na, int nb, int cross) {
    qm_u6J(V6, D6, X, a, b, na, nb, cross);
  });
}

void qm_U6xJ(double* G, const double* D6a, const double* D6b, const double* X, const int32_t* order,
             const int32_t* start, const int32_t* owner, int ndom) {
  domains(order, start, owner, ndom, [&](const int32_t* a, const int32_t* b, int na, int nb, int cross) {
    qm_u6xJ(G, D6a, D6b, X, a, b, na, nb, cross);
  });
}

// The column atom plays f and the row atom s. Each entry updates both atoms, so a pattern that
// held (i, j) as well as (j, i) would count the pair twice.
void qm_UJn(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
            const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      if (cols[j] != i) multipole(V, M, X, vorder, morder, cols[j], i);
}

// Call it first with null T to learn the size, then with a buffer of that many doubles; both
// passes advance at identically.
int64_t qm_UVn(double* T, const double* X, const int32_t* vorder, const int32_t* morder, const int32_t* cols,
               const int32_t* rs, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int f = cols[j], s = i;
      if (f == s) continue;
      const int a1 = ncomp(vorder[f]) * ncomp(morder[s]);
      if (T) qm_Uij(T + at, X + 3 * f, X + 3 * s, vorder[f], morder[s], 0);
      at += a1;
      // The second tensor takes space only when it differs from the first. With potential order 0
      // and moment order 1 on both atoms a pair stores 4 + 4 doubles; with both orders 1 it stores
      // 16 once.
      if (morder[f] != vorder[f] || vorder[s] != morder[s]) {
        if (T) qm_Uij(T + at, X + 3 * f, X + 3 * s, morder[f], vorder[s], 0);
        at += ncomp(morder[f]) * ncomp(vorder[s]);
      }
    }
  return at;
}

// T carries no index, so the pattern and orders must be those given to qm_UVn, also when swap is
// set; only the meaning of V and M changes then.
void qm_UJVn(double* const* V, const double* const* M, const double* T, const int32_t* vorder, const int32_t* morder,
             int swap, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int f = cols[j], s = i;
      if (f == s) continue;
      const int va = ncomp(vorder[f]), mb = ncomp(morder[s]), ma = ncomp(morder[f]), vb = ncomp(vorder[s]);
      const double* first = T;
      const double* second = T;
      T += va * mb;
      // This test must match the one in qm_UVn, or T falls out of step for all later pairs.
      if (morder[f] != vorder[f] || vorder[s] != morder[s]) {
        second = T;
        T += ma * vb;
      }
      // Swapped, the call of orders (morder, vorder): its first tensor is
      // the stored second one and the other way round.
      if (swap) {
        // Here V has the blocks of morder and M those of vorder, so the second tensor, with vb
        // rows of ma values, fits V[f] and M[s].
        tmul(V[f], second, M[s], ma, vb);
        nmul(V[s], first, M[f], va, mb);
      } else {
        tmul(V[f], first, M[s], va, mb);
        nmul(V[s], second, M[f], ma, vb);
      }
    }
}

int64_t qm_U6Vn(double* T6, const double* X, const int32_t* cols, const int32_t* rs, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cols[j] == i) continue;
      if (T6) qm_u6ij(T6 + at, X + 3 * cols[j], X + 3 * i);
      ++at;
    }
  return at;
}

// Reads one factor per off-diagonal entry in pattern order. The diagonal test comes before the
// read because qm_U6Vn stored nothing for those entries.
void qm_U6JVn(double* V6, const double* D6, const double* T6, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) continue;
      const double u = *T6++;
      V6[k] += D6[i] * u;
      V6[i] += u * D6[k];
    }
}

void qm_UxJn(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
             const int32_t* border, double factor, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) continue;
      double g[3];
      // B and A stand in the opposite places to qm_uxJ. That only exchanges the two terms of g, so
      // the result is the same up to rounding.
      multipole_x(g, B, A, X, border, aorder, k, i);
      move(G, k, i, g, factor);
    }
}

// Does the update of qm_U6JVn but recomputes each factor from X, so it needs no stored array.
void qm_U6Jn(double* V6, const double* D6, const double* X, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) continue;
      double u;
      qm_u6ij(&u, X + 3 * k, X + 3 * i);
      V6[k] += D6[i] * u;
      V6[i] += u * D6[k];
    }
}

void qm_U6xJn(double* G, const double* D6, const double* X, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int c = cols[j];
      if (c == i) continue;
      double g[3];
      qm_u6xij(g, X + 3 * c, X + 3 * i);
      // One product per entry, as in qm_u6xJ with a null D6b.
      move(G, c, i, g, D6[c] * D6[i]);
    }
}

}  // namespace qv
