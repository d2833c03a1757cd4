// Angular invariant terms of the neighbour field: the squared block norms,
// the field-square energy with its u-dependent coefficients, the site shift
// and the conversion of invariant potentials into field potentials. Atom i
// (lsh >= 0) owns (lsh+1)^2 field values from off_i and lsh+1 invariants
// from idx_i; a derivative family is nd consecutive vectors.
#include "models/dm/drivers/dm_smb.hpp"

namespace qv {

namespace {

// Maps field vectors to quadratic invariants per atom and order, evaluates terms linear in those
// invariants, and carries potentials on them back to the field. dm_ssm comes first, since dm_Ess
// and dm_u0ss read its w and wd; dm_usm then converts a potential on w into one on S by the chain
// rule. Derivative rows lie one after another, with stride nm for field rows, nl for invariant
// rows and n for per-atom rows. A wrong stride would mix the rows of different directions, so
// every function derives its strides from the same per-atom orders.
struct Sizes {
  int nm = 0, nl = 0;
};

Sizes sizes(const int32_t* L, int n) {
  Sizes s;
  // For L = {1, -1, 0} this gives nm = 4 + 0 + 1 = 5 and nl = 2 + 0 + 1 = 3. The atom with -1
  // takes no space, so the loops below can skip it without advancing their offsets.
  for (int i = 0; i < n; ++i) {
    s.nm += (L[i] + 1) * (L[i] + 1);
    s.nl += L[i] + 1;
  }
  return s;
}

double block_dot(const double* a, const double* b, int l) {
  double s = 0;
  // Order l owns the indices l^2 to (l+1)^2 - 1, for example 4 to 8 for l = 2.
  for (int m = l * l; m < (l + 1) * (l + 1); ++m) s += a[m] * b[m];
  return s;
}

}  // namespace

void dm_ssm(double* w, double* wd, const double* S, const double* Sd, const int32_t* L, int n, int nd) {
  const Sizes z = sizes(L, n);
  for (int i = 0, off = 0, idx = 0; i < n; ++i) {
    if (L[i] < 0) continue;
    for (int l = 0; l <= L[i]; ++l) {
      w[idx + l] = block_dot(S + off, S + off, l);
      for (int k = 0; k < nd; ++k)
        wd[int64_t{k} * z.nl + idx + l] = 2 * block_dot(S + off, Sd + int64_t{k} * z.nm + off, l);
    }
    off += (L[i] + 1) * (L[i] + 1);
    idx += L[i] + 1;
  }
}

void dm_Ess(double* E, double* g, double* Eu, double* Gw, double* Gu, const double* w, const double* u,
            const double* wd, const double* ud, const int32_t* el, const DmData* b, int n, int nd) {
  int nl = 0;
  for (int i = 0; i < n; ++i) nl += b->n[el[i]].lsh + 1;
  for (int i = 0, idx = 0; i < n; ++i) {
    const int L = b->n[el[i]].lsh;
    if (L < 0) continue;
    const double* za = dm_za(b, el[i]);
    const double *v = za + 4 * dm_slot::za_v, *vs = za + 4 * dm_slot::za_vs;
    double a = 0, c = 0;
    for (int l = 0; l <= L; ++l) {
      a += v[l] * w[idx + l];
      c += vs[l] * w[idx + l];
      // E is linear in w, so this slope holds no w and changes only through u_i.
      g[idx + l] += v[l] + u[i] * vs[l];
    }
    *E += a + u[i] * c;
    Eu[i] += c;
    for (int k = 0; k < nd; ++k) {
      double t = 0;
      for (int l = 0; l <= L; ++l) {
        // v and vs are constants of the element, which leaves the change of u_i along direction k
        // as the only source of a mixed term in g.
        Gw[int64_t{k} * nl + idx + l] += ud[int64_t{k} * n + i] * vs[l];
        t += vs[l] * wd[int64_t{k} * nl + idx + l];
      }
      Gu[int64_t{k} * n + i] += 0.5 * t;
    }
    idx += L + 1;
  }
}

void dm_u0ss(double* u0, double* u0d, const double* w, const double* wd, const int32_t* el, const DmData* b, int n,
             int nd) {
  int nl = 0;
  for (int i = 0; i < n; ++i) nl += b->n[el[i]].lsh + 1;
  for (int i = 0, idx = 0; i < n; ++i) {
    const int L = b->n[el[i]].lsh;
    if (L < 0) continue;
    const double* y = dm_za(b, el[i]) + 4 * dm_slot::za_y;
    for (int l = 0; l <= L; ++l) u0[i] += y[l] * w[idx + l];
    for (int k = 0; k < nd; ++k)
      for (int l = 0; l <= L; ++l) u0d[int64_t{k} * n + i] += y[l] * wd[int64_t{k} * nl + idx + l];
    idx += L + 1;
  }
}

void dm_u0ssy(double* g, const double* e, const int32_t* el, const DmData* b, int n) {
  for (int i = 0, idx = 0; i < n; ++i) {
    const int L = b->n[el[i]].lsh;
    if (L < 0) continue;
    const double* y = dm_za(b, el[i]) + 4 * dm_slot::za_y;
    // Transpose of the map in dm_u0ss: for an energy with slope e over u0, this adds its slope
    // over w.
    for (int l = 0; l <= L; ++l) g[idx + l] += e[i] * y[l];
    idx += L + 1;
  }
}

void dm_usm(double* VS, double* VSd, const double* pw, const double* pwd, const double* S, const double* Sd,
            const int32_t* L, int n, int nd) {
  const Sizes z = sizes(L, n);
  for (int i = 0, off = 0, idx = 0; i < n; ++i) {
    if (L[i] < 0) continue;
    for (int l = 0; l <= L[i]; ++l)
      for (int m = l * l; m < (l + 1) * (l + 1); ++m) {
        // With w = |S|^2 a slope pw over w becomes 2 pw S over S. The derivative rows follow the
        // product rule, one part from the change of S and one from the change of pw.
        VS[off + m] += 2 * pw[idx + l] * S[off + m];
        for (int k = 0; k < nd; ++k)
          VSd[int64_t{k} * z.nm + off + m] += 2 * pw[idx + l] * Sd[int64_t{k} * z.nm + off + m] +
                                              2 * pwd[int64_t{k} * z.nl + idx + l] * S[off + m];
      }
    off += (L[i] + 1) * (L[i] + 1);
    idx += L[i] + 1;
  }
}

}  // namespace qv
