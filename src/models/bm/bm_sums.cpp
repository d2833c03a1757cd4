// Per-atom sums of the BM model: energy forms (sums and, with a Hessian,
// their total coordinate derivatives), gradient forms (explicit gradient and
// the sensitivities carried back, run in the order s8, sb/sc, so/sa, s) and
// Hessian forms (explicit second derivatives and the mixed accumulators).
// Checked against central differences of a test energy of the sums in
// tests/models/bm/sums_test.cpp.
#include "models/bm/bm_sums.hpp"

#include <cmath>
#include <cstring>

#include "models/bm/bm_pair_weights.hpp"

namespace qv {

namespace {

// Index into the packed lower triangle, the same for (a, b) and (b, a), so callers need not order
// their atoms. For instance (1, 4) and (4, 1) both give 4 * 5 / 2 + 1 = 11.
inline int64_t tri(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }
// The same rule inside a 3 x 3 block, giving the order xx, yx, yy, zx, zy, zz that the pair
// records use for their second derivatives.
inline int sym(int c1, int c2) { return c1 >= c2 ? c1 * (c1 + 1) / 2 + c2 : c2 * (c2 + 1) / 2 + c1; }

// Atom j is passed to bm_bwij as its first atom, so the record's s_i slots become a (by s_j), its
// s_j slots b (by s_i), and R is the derivative by R_j.
void from_block(BmPairQ* q, const double* r) {
  q->v = r[bw::kF];
  q->a = r[bw::kSi];
  q->b = r[bw::kSi + 1];
  q->aa = r[bw::kSS];
  q->ab = r[bw::kSS + 1];
  q->bb = r[bw::kSS + 2];
  for (int c = 0; c < 3; ++c) {
    q->R[c] = r[bw::kD + c];
    q->Ra[c] = r[bw::kDSi + c];
    q->Rb[c] = r[bw::kDSj + c];
  }
  for (int c = 0; c < 6; ++c) q->RR[c] = r[bw::kDD + c];
}

}  // namespace

// Evaluates the component blocks and folds them in place into the full weight and its pi part.
// Every entry of a block is linear in the component, so values and derivatives of all orders are
// summed by the same loop. pi may be null when the caller has no use for it.
bool bm_pairw(BmPairQ* w, BmPairQ* pi, const double* R, const int32_t* el, const BmData* B, const double* s, int j,
              int i, int a, int b) {
  const int ej = el[j], ei = el[i];
  const int32_t *nj = bm_nrow(B, ej), *ni = bm_nrow(B, ei);
  // bm_bwij leaves the entries beyond the requested orders alone, so the zeros here are what the
  // derivative fields of w and pi hold at low orders.
  double r[3 * bw::kBlock] = {};
  bm_bwij(r, R + 3 * j, R + 3 * i, bm_ob(B, ej, ei), bm_oa(B, ej), bm_oa(B, ei), s[j], s[i], nj, ni, a, b);
  const bool three = nj[1] != 0 && ni[1] != 0;
  if (three)
    for (int e = 0; e < bw::kBlock; ++e) {
      // The order matters: block 1 first takes in block 2 and becomes the pi part, then block 0
      // takes in that sum and becomes the full weight. Swapped, the full weight would lack the
      // third component.
      r[bw::kBlock + e] += r[2 * bw::kBlock + e];
      r[e] += r[bw::kBlock + e];
    }
  from_block(w, r);
  if (pi != nullptr) {
    if (three)
      from_block(pi, r + bw::kBlock);
    else
      std::memset(pi, 0, sizeof *pi);
  }
  return three;
}

void bm_pairo(double* o, const double* R, const int32_t* el, const BmData* B, int j, int i, int order) {
  const int ej = el[j], ei = el[i];
  const int count = bm_nrow(B, ej)[1] != 0 && bm_nrow(B, ei)[1] != 0 ? 3 : 1;
  const int stride = order == 0 ? 1 : order == 1 ? 4 : 10;
  // Room for three components of ten doubles, the largest case. Components lie stride doubles
  // apart, so the stride has to follow the order.
  double c[30];
  bm_oij(c, R + 3 * j, R + 3 * i, bm_ob(B, ej, ei), bm_oa(B, ej), bm_oa(B, ei), count, order);
  for (int e = 0; e < stride; ++e) {
    o[e] = c[e];
    for (int m = 1; m < count; ++m) o[e] += c[m * stride + e];
  }
}

// A smoothed staircase for x <= 0, zero above. Each tread is two units wide: m counts the whole
// treads passed and g, in (0, 1], is the position within the current one. At x = -3, f = -1.5, m =
// -1 and g = 0.5, so F = -1 - exp(-a / 4).
void bm_fas(double* out, int order, double x, double a) {
  double F = 0, F1 = 0, F2 = 0;
  // Written as a negation so that a not-a-number x enters the branch and shows up in the result
  // instead of turning into zero.
  if (!(x > 0)) {
    const double f = x / 2;
    const double m = std::trunc(f);
    const double g = 1 + f - m;
    const double E = std::exp(-a * g * g);
    F = m - E;
    // g grows by 1/2 per unit of x and m is constant within a tread, so the 2 a g of the
    // exponential's slope becomes a g. F2 follows by differentiating once more.
    F1 = a * g * E;
    F2 = a * E * (0.5 - a * g * g);
  }
  out[0] = F;
  if (order >= 1) out[1] = F1;
  if (order >= 2) out[2] = F2;
}

// Modes 0 and positive split x - k3 into two parts: the F terms cancel in their sum, which is why
// the positive mode carries the opposite sign of F and the slope 1 - F'. For x above k2, F is
// zero, so the excess is x - (k2 + k3) / 2 with slope 1.
void bm_fasi(double* out, const double* ea, const int32_t* nrow, int mode, int order, double x) {
  const double k2 = nrow[2], k3 = nrow[3];
  double F[3];
  // The factor 4 offsets the halving in bm_fas: with y = 2 g, the distance in units of x, the
  // exponent is ea[2] y^2. All three orders are computed here whatever the caller asked for; just
  // out[0..order] is written.
  bm_fas(F, 2, x - k2, 4 * ea[2]);
  double v = F[0], d1 = F[1], d2 = F[2];
  if (mode == 0) {
    v = (k2 - k3) / 2 + F[0];
  } else if (mode > 0) {
    v = x - (k2 + k3) / 2 - F[0];
    d1 = 1 - F[1];
    d2 = -F[2];
  }
  out[0] = v;
  if (order >= 1) out[1] = d1;
  if (order >= 2) out[2] = d2;
}

// A column is strided by n, so one call touches 3n scattered elements. The early return saves that
// walk when a slope vanishes.
void bm_col_axpy(double* X, int n, int k, double f, const double* Y, int l) {
  if (f == 0) return;
  for (int64_t a = 0; a < 3 * int64_t{n}; ++a) X[a * n + k] += f * Y[a * n + l];
}

// A pair quantity depends on the positions through R_j - R_i alone, so the rows of atom i take the
// negative of those of atom j.
void bm_col_pair(double* X, int n, int k, int j, int i, const double* v) {
  for (int c = 0; c < 3; ++c) {
    X[(3 * int64_t{j} + c) * n + k] += v[c];
    X[(3 * int64_t{i} + c) * n + k] -= v[c];
  }
}

// Needs j != i. The diagonal blocks are stored as triangles, hence c2 <= c1, while the
// off-diagonal block has nine separate elements and takes the full loop. For equal atoms the two
// would overlap.
void bm_hadd_pair(double* H, int j, int i, const double* B6, double f) {
  for (int c1 = 0; c1 < 3; ++c1)
    for (int c2 = 0; c2 <= c1; ++c2) {
      const double x = f * B6[sym(c1, c2)];
      H[tri(3 * j + c1, 3 * j + c2)] += x;
      H[tri(3 * i + c1, 3 * i + c2)] += x;
    }
  for (int c1 = 0; c1 < 3; ++c1)
    for (int c2 = 0; c2 < 3; ++c2) H[tri(3 * j + c1, 3 * i + c2)] -= f * B6[sym(c1, c2)];
}

void bm_hadd_full(double* H, int p, int q, const double* M) {
  // c1 belongs to p and c2 to q whichever atom is larger, because tri swaps the indices as needed.
  // With p == q the off-diagonal elements would be added twice.
  for (int c1 = 0; c1 < 3; ++c1)
    for (int c2 = 0; c2 < 3; ++c2) H[tri(3 * p + c1, 3 * q + c2)] += M[3 * c2 + c1];
}

void bm_gadd_pair(double* g, int j, int i, const double* v, double f) {
  for (int c = 0; c < 3; ++c) {
    g[3 * j + c] += f * v[c];
    g[3 * i + c] -= f * v[c];
  }
}

// Adds both D T^T and its transpose, so a term put into T through a column of D counts twice. This
// is why the accumulators take half of a second derivative by the sums but the whole of a mixed
// one by position and sum. The work grows as n^3, and the layout keeps the inner loop over k
// contiguous.
void bm_hsum(double* H, int n, const double* D, const double* T) {
  const int64_t m = 3 * int64_t{n};
  for (int64_t a = 0; a < m; ++a) {
    const double* Da = D + a * n;
    const double* Ta = T + a * n;
    double* Ha = H + a * (a + 1) / 2;
    for (int64_t b = 0; b <= a; ++b) {
      const double* Db = D + b * n;
      const double* Tb = T + b * n;
      double x = 0;
      for (int k = 0; k < n; ++k) x += Da[k] * Tb[k] + Ta[k] * Db[k];
      Ha[b] += x;
    }
  }
}

// s: bond orders.
void bm_sb(double* s, double* ds, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[4];
      bm_pairo(o, R, el, B, j, i, ds != nullptr ? 1 : 0);
      s[i] += o[0];
      s[j] += o[0];
      if (ds == nullptr) continue;
      // The pair's bond order enters s_j and s_i alike, so both columns receive the same gradient.
      bm_col_pair(ds, n, j, j, i, o + 1);
      bm_col_pair(ds, n, i, j, i, o + 1);
    }
}

// gs must already be complete: the other gradient routines add to it, and anything added after
// this call would never reach g.
void bm_sbx(double* g, const double* gs, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[4];
      bm_pairo(o, R, el, B, j, i, 1);
      bm_gadd_pair(g, j, i, o + 1, gs[i] + gs[j]);
    }
}

// A bond order depends on the positions but not on any sum, so its second derivative goes straight
// into H with no mixed terms. gs has to be the finished sensitivity, as in bm_sbx.
void bm_sbxx(double* H, const double* gs, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[10];
      bm_pairo(o, R, el, B, j, i, 2);
      bm_hadd_pair(H, j, i, o + 4, gs[i] + gs[j]);
    }
}

namespace {

// Column k of a derivative matrix: the pair's explicit slope and the
// dependence through the sums of j and i.
void total_column(double* dX, int n, int k, int j, int i, double f, const BmPairQ& w, const double* ds) {
  double v[3] = {f * w.R[0], f * w.R[1], f * w.R[2]};
  bm_col_pair(dX, n, k, j, i, v);
  bm_col_axpy(dX, n, k, f * w.a, ds, j);
  bm_col_axpy(dX, n, k, f * w.b, ds, i);
}

// Depends on the two elements alone, so it acts as a constant factor in every derivative.
double beta_of(const BmData* B, const int32_t* el, int j, int i) {
  const double* eb = bm_eb(B, el[j], el[i]);
  return eb[5] * eb[0];
}

}  // namespace

// so and sa: bond weights and their pi parts.
void bm_sbo(double* so, double* sa, double* dso, double* dsa, const double* s, const double* ds, const double* R,
            const int32_t* el, const BmData* B, int n) {
  const int order = dso != nullptr ? 1 : 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, order, order);
      so[i] += w.v;
      so[j] += w.v;
      if (three) {
        sa[i] += pi.v;
        sa[j] += pi.v;
      }
      if (dso == nullptr) continue;
      for (int k : {j, i}) {
        total_column(dso, n, k, j, i, 1, w, ds);
        if (three) total_column(dsa, n, k, j, i, 1, pi, ds);
      }
    }
}

// Reverse step of bm_sbo. The weight w enters both so_i and so_j, so its sensitivity is the sum of
// theirs, and likewise for pi with sa. gso must be final, so bm_sbcx, which adds to it, has to run
// earlier; gs is extended here for bm_sbx to consume.
void bm_sbox(double* g, double* gs, const double* gso, const double* gsa, const double* s, const double* R,
             const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, 1, 1);
      const double lambda = gso[i] + gso[j];
      const double mu = three ? gsa[i] + gsa[j] : 0;
      const double v[3] = {lambda * w.R[0] + mu * pi.R[0], lambda * w.R[1] + mu * pi.R[1],
                           lambda * w.R[2] + mu * pi.R[2]};
      bm_gadd_pair(g, j, i, v, 1);
      gs[j] += lambda * w.a + mu * pi.a;
      gs[i] += lambda * w.b + mu * pi.b;
    }
}

// lambda X + mu Y of two pair quantities.
BmPairQ bm_combine(double lambda, const BmPairQ& x, double mu, const BmPairQ& y) {
  BmPairQ r;
  r.v = lambda * x.v + mu * y.v;
  r.a = lambda * x.a + mu * y.a;
  r.b = lambda * x.b + mu * y.b;
  r.aa = lambda * x.aa + mu * y.aa;
  r.ab = lambda * x.ab + mu * y.ab;
  r.bb = lambda * x.bb + mu * y.bb;
  for (int c = 0; c < 3; ++c) {
    r.R[c] = lambda * x.R[c] + mu * y.R[c];
    r.Ra[c] = lambda * x.Ra[c] + mu * y.Ra[c];
    r.Rb[c] = lambda * x.Rb[c] + mu * y.Rb[c];
  }
  for (int c = 0; c < 6; ++c) r.RR[c] = lambda * x.RR[c] + mu * y.RR[c];
  return r;
}

// The Hessian rule for a pair node c reading s_j and s_i: its block, its
// mixed slopes into hs and the half terms through ds.
void bm_pair_node(double* H, double* hs, int n, int j, int i, const BmPairQ& c, const double* ds) {
  bm_hadd_pair(H, j, i, c.RR, 1);
  bm_col_pair(hs, n, j, j, i, c.Ra);
  bm_col_pair(hs, n, i, j, i, c.Rb);
  bm_col_axpy(hs, n, j, c.aa / 2, ds, j);
  bm_col_axpy(hs, n, j, c.ab / 2, ds, i);
  bm_col_axpy(hs, n, i, c.ab / 2, ds, j);
  bm_col_axpy(hs, n, i, c.bb / 2, ds, i);
}

// Adds to N, so N must be initialized. Its value and first derivatives are left as they are,
// because bm_pair_node does not read them.
void bm_chain_node(BmPairQ* N, double f1, double f2, const BmPairQ& w) {
  N->aa += f1 * w.aa + f2 * w.a * w.a;
  N->ab += f1 * w.ab + f2 * w.a * w.b;
  N->bb += f1 * w.bb + f2 * w.b * w.b;
  for (int x = 0; x < 3; ++x) {
    N->Ra[x] += f1 * w.Ra[x] + f2 * w.a * w.R[x];
    N->Rb[x] += f1 * w.Rb[x] + f2 * w.b * w.R[x];
    for (int y = 0; y <= x; ++y) N->RR[sym(x, y)] += f1 * w.RR[sym(x, y)] + f2 * w.R[x] * w.R[y];
  }
}

// Unlike bm_pairw, keeps the components apart, for terms that are not linear in them. c needs room
// for three; with a count of 1 the other two are not written.
int bm_pairblocks(BmPairQ* c, const double* R, const int32_t* el, const BmData* B, const double* s, int j, int i, int a,
                  int b) {
  const int ej = el[j], ei = el[i];
  const int32_t *nj = bm_nrow(B, ej), *ni = bm_nrow(B, ei);
  double r[3 * bw::kBlock] = {};
  bm_bwij(r, R + 3 * j, R + 3 * i, bm_ob(B, ej, ei), bm_oa(B, ej), bm_oa(B, ei), s[j], s[i], nj, ni, a, b);
  const int count = nj[1] != 0 && ni[1] != 0 ? 3 : 1;
  for (int m = 0; m < count; ++m) from_block(c + m, r + m * bw::kBlock);
  return count;
}

void bm_sboxx(double* H, double* hs, const double* gso, const double* gsa, const double* s, const double* ds,
              const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, 2, 2);
      const double lambda = gso[i] + gso[j];
      const double mu = three ? gsa[i] + gsa[j] : 0;
      bm_pair_node(H, hs, n, j, i, bm_combine(lambda, w, mu, pi), ds);
    }
}

// sb and sc: beta-weighted bond weights and the pi-weighted excess of the
// neighbours.
void bm_sbc(double* sb, double* sc, double* dsb, double* dsc, const double* so, const double* s, const double* dso,
            const double* ds, const double* R, const int32_t* el, const BmData* B, int n) {
  const int order = dsb != nullptr ? 1 : 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, order, order);
      const double beta = beta_of(B, el, j, i);
      sb[i] += beta * w.v;
      sb[j] += beta * w.v;
      if (dsb != nullptr)
        for (int k : {j, i}) total_column(dsb, n, k, j, i, beta, w, ds);
      if (!three) continue;
      double uj[2], ui[2];
      bm_fasi(uj, bm_ea(B, el[j]), bm_nrow(B, el[j]), 1, order, so[j]);
      bm_fasi(ui, bm_ea(B, el[i]), bm_nrow(B, el[i]), 1, order, so[i]);
      // Crossed on purpose: atom j collects the excess of i, and atom i that of j.
      sc[j] += pi.v * ui[0];
      sc[i] += pi.v * uj[0];
      if (dsc == nullptr) continue;
      total_column(dsc, n, j, j, i, ui[0], pi, ds);
      // Product rule: the line before moves the pi weight at fixed excess, this one moves the
      // excess through the neighbour's so at fixed weight.
      bm_col_axpy(dsc, n, j, pi.v * ui[1], dso, i);
      total_column(dsc, n, i, j, i, uj[0], pi, ds);
      bm_col_axpy(dsc, n, i, pi.v * uj[1], dso, j);
    }
}

// Reverse step of bm_sbc. It feeds both gso, through the excess, and gs, through the weights, so
// it precedes bm_sbox and bm_sbx.
void bm_sbcx(double* g, double* gso, double* gs, const double* gsb, const double* gsc, const double* so,
             const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, 1, 1);
      const double lambda = beta_of(B, el, j, i) * (gsb[i] + gsb[j]);
      double uj[2] = {0, 0}, ui[2] = {0, 0};
      if (three) {
        bm_fasi(uj, bm_ea(B, el[j]), bm_nrow(B, el[j]), 1, 1, so[j]);
        bm_fasi(ui, bm_ea(B, el[i]), bm_nrow(B, el[i]), 1, 1, so[i]);
      }
      // pi enters sc_j multiplied by u_i and sc_i multiplied by u_j, so each sensitivity is paired
      // with the other atom's excess.
      const double mu = three ? ui[0] * gsc[j] + uj[0] * gsc[i] : 0;
      const double v[3] = {lambda * w.R[0] + mu * pi.R[0], lambda * w.R[1] + mu * pi.R[1],
                           lambda * w.R[2] + mu * pi.R[2]};
      bm_gadd_pair(g, j, i, v, 1);
      gs[j] += lambda * w.a + mu * pi.a;
      gs[i] += lambda * w.b + mu * pi.b;
      if (three) {
        gso[j] += uj[1] * gsc[i] * pi.v;
        gso[i] += ui[1] * gsc[j] * pi.v;
      }
    }
}

// The pair contributes lambda w + pi (u_i gsc_j + u_j gsc_i). The first call handles w and pi at
// fixed excess; the rest adds the terms in which so_j or so_i varies. There is no so_j so_i term,
// since the two excesses are added and not multiplied.
void bm_sbcxx(double* H, double* hso, double* hs, const double* gsb, const double* gsc, const double* so,
              const double* s, const double* dso, const double* ds, const double* R, const int32_t* el, const BmData* B,
              int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w, pi;
      const bool three = bm_pairw(&w, &pi, R, el, B, s, j, i, 2, 2);
      const double lambda = beta_of(B, el, j, i) * (gsb[i] + gsb[j]);
      double uj[3] = {0, 0, 0}, ui[3] = {0, 0, 0};
      if (three) {
        bm_fasi(uj, bm_ea(B, el[j]), bm_nrow(B, el[j]), 1, 2, so[j]);
        bm_fasi(ui, bm_ea(B, el[i]), bm_nrow(B, el[i]), 1, 2, so[i]);
      }
      const double mu = three ? ui[0] * gsc[j] + uj[0] * gsc[i] : 0;
      bm_pair_node(H, hs, n, j, i, bm_combine(lambda, w, mu, pi), ds);
      if (!three) continue;
      // so_j enters through u_j with weight gsc[i], so_i through u_i with gsc[j].
      const double fj = uj[1] * gsc[i], fi = ui[1] * gsc[j];
      double v[3];
      for (int c = 0; c < 3; ++c) v[c] = fj * pi.R[c];
      // Position against so_j: a mixed term with an explicit slope, so it enters whole.
      bm_col_pair(hso, n, j, j, i, v);
      for (int c = 0; c < 3; ++c) v[c] = fi * pi.R[c];
      bm_col_pair(hso, n, i, j, i, v);
      // Sum against sum: each coefficient is split between the two accumulators. For s_j with
      // so_j, fj pi.a / 2 goes here into hs through dso and again into hso through ds; bm_hsum
      // then yields the full product in both orderings.
      bm_col_axpy(hs, n, j, fj * pi.a / 2, dso, j);
      bm_col_axpy(hs, n, j, fi * pi.a / 2, dso, i);
      bm_col_axpy(hs, n, i, fj * pi.b / 2, dso, j);
      bm_col_axpy(hs, n, i, fi * pi.b / 2, dso, i);
      bm_col_axpy(hso, n, j, fj * pi.a / 2, ds, j);
      bm_col_axpy(hso, n, j, fj * pi.b / 2, ds, i);
      // The curvature of the excess itself, so_j with so_j, at fixed pi weight; halved because
      // bm_hsum doubles it.
      bm_col_axpy(hso, n, j, pi.v * uj[2] * gsc[i] / 2, dso, j);
      bm_col_axpy(hso, n, i, fi * pi.a / 2, ds, j);
      bm_col_axpy(hso, n, i, fi * pi.b / 2, ds, i);
      bm_col_axpy(hso, n, i, pi.v * ui[2] * gsc[j] / 2, dso, i);
    }
}

// s8: eighth powers of the bond weights.
void bm_sb8(double* s8, double* ds8, const double* s, const double* ds, const double* R, const int32_t* el,
            const BmData* B, int n) {
  const int order = ds8 != nullptr ? 1 : 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, order, order);
      const double w2 = w.v * w.v, w4 = w2 * w2;
      s8[i] += w4 * w4;
      s8[j] += w4 * w4;
      if (ds8 == nullptr) continue;
      // The slope 8 w^7, by which total_column scales the total derivative of w. At w = 0.5 it is
      // 0.0625.
      const double c = 8 * w4 * w2 * w.v;
      for (int k : {j, i}) total_column(ds8, n, k, j, i, c, w, ds);
    }
}

void bm_sb8x(double* g, double* gs, const double* gs8, const double* s, const double* R, const int32_t* el,
             const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, 1, 1);
      const double w2 = w.v * w.v;
      // 8 w^7 times the sensitivities of both atoms, as the pair adds the same amount to s8_i and
      // s8_j.
      const double c = 8 * w2 * w2 * w2 * w.v * (gs8[i] + gs8[j]);
      bm_gadd_pair(g, j, i, w.R, c);
      gs[j] += c * w.a;
      gs[i] += c * w.b;
    }
}

void bm_sb8xx(double* H, double* hs, const double* gs8, const double* s, const double* ds, const double* R,
              const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, 2, 2);
      const double lambda = gs8[i] + gs8[j];
      const double w2 = w.v * w.v, w6 = w2 * w2 * w2;
      // f(w) = w^8 through the chain rule: f' w_xy + f'' w_x w_y.
      const double f1 = lambda * 8 * w6 * w.v, f2 = lambda * 56 * w6;
      // Must start from zero because bm_chain_node accumulates into it.
      BmPairQ c = {};
      bm_chain_node(&c, f1, f2, w);
      bm_pair_node(H, hs, n, j, i, c, ds);
    }
}

}  // namespace qv
