// Atomic and pair energy terms.
//
// A pair (B < A, visited from the row of A) is evaluated as one pair block
// with x_B first: core-core screening -cq_A cq_B (fv0 correction form; off
// when the "eb" row has mv = 0), directional terms -cq_W fqb(c, a, o) of the
// "ub" rows of (W, Z), the bond shape selected by "eb" m (-1 the stretch;
// bit 2 the peaked form with o + mean "fa" op, else the polynomial
// exponential; bit 1 scales the exponent by the harmonic mean of "fa" ap;
// bit 4 adds a cut exponential) and the coupling
// s(r) [c_A (n_A - w s_A s2) + c_B (n_B - w s_B s2)].
// Two-sided columns: A takes the first (i) column when (t_A >= t_B) agrees
// with (first key type > second key type); equal types give it to B.
// Tests: tests/models/mm/force_field/pair_energy_terms_test.cpp.
#include "models/mm/force_field/pair_energy_terms.hpp"

#include <cmath>

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/energy_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int eb_b0 = 0, eb_ci = 3, eb_w = 5, eb_a = 6, eb_o = 7, eb_ce = 8, eb_ae = 9, eb_mv = 10, eb_m = 11;
constexpr int ub_c = 0, ub_a = 2, ub_o = 3;
constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};

double hmean(double a, double b) { return 2 * a * b / (a + b); }

void add_block(double* to, const double* from, double x, int order) {
  const int n = order <= 0 ? 1 : order == 1 ? 4 : 10;
  for (int k = 0; k < n; ++k) to[k] += x * from[k];
}

}  // namespace

void mm_f3q(double* out, int order, double q, double u2, double u3) {
  const double k = u3 / u2;
  const double x = k * q;
  const double e1 = std::expm1(x);
  // t2 = exp(x) - 1 - x and t3 = t2 - x^2/2, by their series where they cancel.
  double t2, t3;
  if (std::fabs(x) < 1e-2) {
    t3 = 0;
    double term = x * x * x / 6;
    for (int n = 4; n < 14 && term != 0; ++n) {
      t3 += term;
      term *= x / n;
    }
    t2 = x * x / 2 + t3;
  } else {
    t2 = e1 - x;
    t3 = t2 - x * x / 2;
  }
  out[0] = u2 / (k * k) * t3;
  if (order >= 1) out[1] = u2 / k * t2;
  if (order >= 2) out[2] = u2 * e1;
}

void mm_E0a(double* E, const int32_t* atom_type, const MmData* b, int N) {
  for (int i = 0; i < N; ++i) {
    const int t = atom_type[i];
    const int ea = mm_row1(b, mmb::ea, t);
    if (ea >= 0) *E += mm_dcol(b, mmb::ea, ea, 0);
    const int qa = mm_row1(b, mmb::qa, t);
    if (qa < 0) continue;
    const double q0 = mm_dcol(b, mmb::qa, qa, mmc::qa_q), u1 = mm_dcol(b, mmb::qa, qa, mmc::qa_u1),
                 u2 = mm_dcol(b, mmb::qa, qa, mmc::qa_u2), u3 = mm_dcol(b, mmb::qa, qa, mmc::qa_u3);
    *E -= u1 * q0 + u2 * q0 * q0 / 2;
    if (u3 != 0) {
      double F[3];
      mm_f3q(F, 0, q0, u2, u3);
      *E -= F[0];
    }
  }
}

void mm_Eq(double* E, double* v, double* h, const double* q, const int32_t* atom_type, const MmData* b, int N) {
  for (int i = 0; i < N; ++i) {
    const int qa = mm_row1(b, mmb::qa, atom_type[i]);
    const double u2 = mm_dcol(b, mmb::qa, qa, mmc::qa_u2), u3 = mm_dcol(b, mmb::qa, qa, mmc::qa_u3);
    if (u3 == 0) continue;
    double F[3];
    mm_f3q(F, 2, q[i], u2, u3);
    if (E) *E += F[0];
    if (v) v[i] += F[1];
    if (h) h[i] += F[2] / 2;
  }
}

void mm_pair_terms(double* E, double* g, double* H, double* gn, double* Xn, const double* n, const MmSystem& s, int A,
                   int B, int v, bool coupling) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int64_t N = s.N;
  const int order = H ? 2 : g ? 1 : 0;
  const int tA = s.atom_type[A];
  const int tB = s.atom_type[B];
  const double* xa = x + 3 * B;
  const double* xb = x + 3 * A;
  const int faA = mm_row1(b, mmb::fa, tA), faB = mm_row1(b, mmb::fa, tB);
  const int qaA = mm_row1(b, mmb::qa, tA), qaB = mm_row1(b, mmb::qa, tB);
  const double R = mm_rc(b, tA, tB);
  const double aAB = hmean(mm_dcol(b, mmb::qa, qaA, mmc::qa_a), mm_dcol(b, mmb::qa, qaB, mmc::qa_a));
  const double cqA = mm_dcol(b, mmb::qa, qaA, mmc::qa_cq), cqB = mm_dcol(b, mmb::qa, qaB, mmc::qa_cq);
  const int L = mm_pair_slot(b, tA, tB, v);
  const int eb = b->index[mmb::eb][L];
  double blk[10] = {}, f[10];
  if (eb < 0 || mm_icol(b, mmb::eb, eb, eb_mv) != 0) {
    mm_fv0(f, xa, xb, 0, order, 0.5 * (mm_dcol(b, mmb::qa, qaA, mmc::qa_b) + mm_dcol(b, mmb::qa, qaB, mmc::qa_b)),
           aAB, R);
    add_block(blk, f, -cqA * cqB, order);
  }
  // "ub" of (B, A) with cq_B, of (A, B) with cq_A.
  for (int side = 0; side < 2; ++side) {
    const int tW = side == 0 ? tB : tA, tZ = side == 0 ? tA : tB;
    const int ub = b->index[mmb::ub][2 * L + (tW > tZ ? 1 : 0)];
    if (ub < 0) continue;
    mm_fqb(f, xa, xb, order, mm_dcol(b, mmb::ub, ub, ub_c), 0, mm_dcol(b, mmb::ub, ub, ub_a),
           mm_dcol(b, mmb::ub, ub, ub_o), R);
    add_block(blk, f, side == 0 ? -cqB : -cqA, order);
  }
  if (eb >= 0) {
    const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::eb, eb));
    const int m = mm_icol(b, mmb::eb, eb, eb_m);
    const double hap = hmean(mm_dcol(b, mmb::fa, faA, mmc::fa_ap), mm_dcol(b, mmb::fa, faB, mmc::fa_ap));
    if (m == -1) {
      mm_feb1(f, xa, xb, order, row[eb_b0], row[eb_b0 + 1], row[eb_o]);
      add_block(blk, f, 1, order);
    } else if (m > 0) {
      if (m & 2) {
        const double a = (m & 1) ? row[eb_a] * hap : row[eb_a];
        const double o = 0.5 * (mm_dcol(b, mmb::fa, faA, mmc::fa_op) + mm_dcol(b, mmb::fa, faB, mmc::fa_op)) + row[eb_o];
        mm_fqb(f, xa, xb, order, row[eb_b0], row[eb_b0 + 1], a, o, R);
        add_block(blk, f, 1, order);
      } else {
        mm_feb0(blk, xa, xb, row + eb_b0, order, (m & 1) ? row[eb_a] * hap : aAB, R);
      }
      if (m & 4) {
        const double hae = hmean(mm_dcol(b, mmb::fa, faA, mmc::fa_ae), mm_dcol(b, mmb::fa, faB, mmc::fa_ae));
        mm_fe0b(blk, xa, xb, order,
                row[eb_ce] * mm_dcol(b, mmb::fa, faA, mmc::fa_ce) * mm_dcol(b, mmb::fa, faB, mmc::fa_ce),
                row[eb_ae] * hae, R);
      }
    }
  }
  if (eb >= 0 && coupling) {
    // Coupling to the overlap sums.
    const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::eb, eb));
    const int32_t* key = mm_key(b, mmb::eb, eb);
    const bool A_first = (tA >= tB) == (b->types[key[0]].t > b->types[key[2]].t);
    const double cA = A_first ? row[eb_ci] : row[eb_ci + 1], cB = A_first ? row[eb_ci + 1] : row[eb_ci];
    double sr[10];
    mm_fqb(sr, xa, xb, order, 1, 0, row[eb_a], row[eb_o], R);
    const double w = row[eb_w];
    double cn = cA * n[A] + cB * n[B];
    double t[10] = {};
    add_block(t, sr, cn, order);
    if (w != 0) {
      const int sb = b->index[mmb::sb][L];
      if (sb < 0) stopf(" mm: atoms %d and %d: an \"eb\" row with w needs an \"sb\" row\n", B + 1, A + 1);
      const int sk = mm_icol(b, mmb::sb, sb, mmc::sb_k);
      double s2[10] = {};
      if (sk == 0)
        s2[0] = 1;
      else if (sk == 1)
        mm_fqb(s2, xa, xb, order, 1, 0, mm_dcol(b, mmb::sb, sb, mmc::sb_a), mm_dcol(b, mmb::sb, sb, mmc::sb_o), R);
      else
        stopf(" mm: atoms %d and %d: \"sb\" k = %d with an \"eb\" w, only 0 or 1\n", B + 1, A + 1, sk);
      const int32_t* skey = mm_key(b, mmb::sb, sb);
      const bool A_si = (tA >= tB) == (b->types[skey[0]].t > b->types[skey[2]].t);
      const double sA = mm_dcol(b, mmb::sb, sb, A_si ? mmc::sb_si : mmc::sb_sj),
                   sB = mm_dcol(b, mmb::sb, sb, A_si ? mmc::sb_sj : mmc::sb_si);
      const double K = -w * (cA * sA + cB * sB);
      // K s s2 with the product rule.
      t[0] += K * sr[0] * s2[0];
      if (order >= 1)
        for (int c = 0; c < 3; ++c) t[1 + c] += K * (sr[1 + c] * s2[0] + sr[0] * s2[1 + c]);
      if (order >= 2)
        for (int e = 0; e < 6; ++e)
          t[4 + e] += K * (sr[4 + e] * s2[0] + sr[0] * s2[4 + e] + sr[1 + kI[e]] * s2[1 + kJ[e]] +
                           s2[1 + kI[e]] * sr[1 + kJ[e]]);
    }
    add_block(blk, t, 1, order);
    if (gn) {
      gn[A] += cA * sr[0];
      gn[B] += cB * sr[0];
    }
    if (Xn)
      for (int c = 0; c < 3; ++c) {
        Xn[(3 * B + c) * N + A] += cA * sr[1 + c];
        Xn[(3 * A + c) * N + A] -= cA * sr[1 + c];
        Xn[(3 * B + c) * N + B] += cB * sr[1 + c];
        Xn[(3 * A + c) * N + B] -= cB * sr[1 + c];
      }
  }
  if (E) *E += blk[0];
  if (g)
    for (int c = 0; c < 3; ++c) {
      g[3 * B + c] += blk[1 + c];
      g[3 * A + c] -= blk[1 + c];
    }
  if (H) {
    mm_add6c(H, blk + 4, B, B, 1);
    mm_add6c(H, blk + 4, A, A, 1);
    mm_add6c(H, blk + 4, A, B, -1);
  }
}

void mm_E0b(double* E, double* g, double* H, double* gn, double* Xn, const double* n, const MmSystem& s) {
  for (int A = 0; A < s.N; ++A)
    mm_pairs(s, A, [&](int B, int v) { mm_pair_terms(E, g, H, gn, Xn, n, s, A, B, v, true); });
}

}  // namespace qv
