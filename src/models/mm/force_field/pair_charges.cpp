// Pair charge transfers, serial form.
//
// A pair (j < i) with a "qb" row is oriented as in the distributed form: A
// plays the key's first type (columns ..i), B the second (columns ..j), s =
// +1 when A is j. With k != 0 the transfer from i to j is t = s C f(r),
//   C = q + qi eA + qj eB + qii eA^2 + qjj eB^2 + qij eA eB
//       + sum_c q<c>i T_A,c + sum_c q<c>j T_B,c,
// eX = n_X - w sigma_X S(r) (the pair's own "sb" overlap removed when w != 0;
// S = 1 for "sb" k = 0, the peaked factor for k = 1). The charge-dependent
// transfer is f s (g - hi q_A + hj q_B) (f = 1 for k = 0). Explicit
// functions of the pair depend on x_j - x_i only: by x_i they change sign.
// Tests: tests/models/mm/force_field/charges_test.cpp.
#include "models/mm/force_field/pair_charges.hpp"

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/charge_walk.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int qb_qi = 2, qb_qj = 3, qb_qii = 4, qb_qjj = 5, qb_qij = 6, qb_q1i = 7, qb_q1j = 10, qb_hi = 16,
              qb_hj = 17, qb_g = 18;
constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};

// The pair's radial factor with unit amplitude (10 doubles; k = 0: 1).
void radial(double* f, const MmSystem& s, const MmChargePair& p, int order) {
  const MmData* b = s.block;
  if (p.k == 0) {
    f[0] = 1;
    for (int c = 1; c < 10; ++c) f[c] = 0;
    return;
  }
  mm_fkb(f, s.coordinates + 3 * p.j, s.coordinates + 3 * p.i, order, p.k, mm_dcol(b, mmb::qb, p.row, mmc::qb_a),
         mm_dcol(b, mmb::qb, p.row, mmc::qb_o), mm_rc(b, s.atom_type[p.i], s.atom_type[p.j]));
}

// Adds x B (packed, by x_j) to the (j, j), (i, i) and -x B to the (i, j) block.
void add_pair(double* H, const double* B, int j, int i, double x) {
  mm_add6c(H, B, j, j, x);
  mm_add6c(H, B, i, i, x);
  mm_add6c(H, B, i, j, -x);
}

}  // namespace

void mm_Q0b(double* q, double* dq, double* g, double* H, const double* v, double* gn, double* gT, double* Mn,
            double* MT, const double* n, const double* T, const double* dn, const double* dT, const int32_t* Lt,
            const MmSystem& s) {
  const MmData* b = s.block;
  const int64_t N = s.N, K = 3 * N;
  const int order = H ? 2 : (dq || g) ? 1 : 0;
  int32_t* P = arena_alloc<int32_t>(N + 1);
  P[0] = 0;
  for (int a = 0; a < s.N; ++a) P[a + 1] = P[a] + Lt[a];
  const int64_t sLt = P[N];
  for (int i = 0; i < s.N; ++i)
    mm_charge_pairs(s, i, [&](const MmChargePair& p) {
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::qb, p.row));
      if (q) {
        q[p.j] += row[mmc::qb_qb];
        q[p.i] += row[mmc::qb_qb];
      }
      if (p.k == 0) {
        if (q) {
          q[p.j] += p.sign * row[mmc::qb_q];
          q[p.i] -= p.sign * row[mmc::qb_q];
        }
        return;
      }
      const int A = p.sign > 0 ? p.j : p.i, B = p.sign > 0 ? p.i : p.j;
      double f[10];
      radial(f, s, p, order);
      // The pair's own overlap S with its weights, when w != 0.
      const double w = row[mmc::qb_w];
      double S[10] = {};
      double sgA = 0, sgB = 0;
      if (w != 0) {
        const int ti = s.atom_type[p.i], tj = s.atom_type[p.j];
        // The "sb" row of the same pair slot.
        const int sb = b->index[mmb::sb][mm_pair_slot(b, ti, tj, p.v)];
        if (sb < 0) stopf(" mm: atoms %d and %d: a \"qb\" row with w needs an \"sb\" row\n", p.j + 1, p.i + 1);
        const int sk = mm_icol(b, mmb::sb, sb, mmc::sb_k);
        if (sk == 0) {
          S[0] = 1;
        } else if (sk == 1) {
          mm_fqb(S, s.coordinates + 3 * p.j, s.coordinates + 3 * p.i, order, 1, 0, mm_dcol(b, mmb::sb, sb, mmc::sb_a),
                 mm_dcol(b, mmb::sb, sb, mmc::sb_o), mm_rc(b, ti, tj));
        } else {
          stopf(" mm: atoms %d and %d: \"sb\" k = %d with a \"qb\" w, only 0 or 1\n", p.j + 1, p.i + 1, sk);
        }
        const double si = mm_dcol(b, mmb::sb, sb, mmc::sb_si), sj = mm_dcol(b, mmb::sb, sb, mmc::sb_sj);
        const int first = b->types[mm_key(b, mmb::sb, sb)[0]].t;
        const bool j_first = ti == tj || tj == first;
        const double wj = j_first ? si : sj, wi = j_first ? sj : si;
        sgA = A == p.j ? wj : wi;
        sgB = A == p.j ? wi : wj;
      }
      const double eA = n[A] - w * sgA * S[0], eB = n[B] - w * sgB * S[0];
      const double qi = row[qb_qi], qj = row[qb_qj], qii = row[qb_qii], qjj = row[qb_qjj], qij = row[qb_qij];
      double C = row[mmc::qb_q] + qi * eA + qj * eB + qii * eA * eA + qjj * eB * eB + qij * eA * eB;
      for (int c = 0; c < Lt[A]; ++c) C += row[qb_q1i + c] * T[P[A] + c];
      for (int c = 0; c < Lt[B]; ++c) C += row[qb_q1j + c] * T[P[B] + c];
      const double CA = qi + 2 * qii * eA + qij * eB, CB = qj + 2 * qjj * eB + qij * eA;
      const double CAA = 2 * qii, CBB = 2 * qjj, CAB = qij;
      const double sg = p.sign;
      // Explicit gradients by x_j of eA, eB and t (at fixed n, T).
      double deA[3], deB[3], dt[3];
      for (int c = 0; c < 3; ++c) {
        deA[c] = -w * sgA * S[1 + c];
        deB[c] = -w * sgB * S[1 + c];
        dt[c] = sg * (C * f[1 + c] + f[0] * (CA * deA[c] + CB * deB[c]));
      }
      if (q) {
        const double t = sg * C * f[0];
        q[p.j] += t;
        q[p.i] -= t;
      }
      if (dq) {
        for (int64_t k = 0; k < K; ++k) {
          double d = CA * dn[k * N + A] + CB * dn[k * N + B];
          for (int c = 0; c < Lt[A]; ++c) d += row[qb_q1i + c] * dT[k * sLt + P[A] + c];
          for (int c = 0; c < Lt[B]; ++c) d += row[qb_q1j + c] * dT[k * sLt + P[B] + c];
          d *= sg * f[0];
          dq[k * N + p.j] += d;
          dq[k * N + p.i] -= d;
        }
        for (int c = 0; c < 3; ++c) {
          dq[(3 * p.j + c) * N + p.j] += dt[c];
          dq[(3 * p.j + c) * N + p.i] -= dt[c];
          dq[(3 * p.i + c) * N + p.j] -= dt[c];
          dq[(3 * p.i + c) * N + p.i] += dt[c];
        }
      }
      if (!v) return;
      const double D = v[p.j] - v[p.i];
      if (gn) {
        gn[A] += D * sg * f[0] * CA;
        gn[B] += D * sg * f[0] * CB;
      }
      if (gT) {
        for (int c = 0; c < Lt[A]; ++c) gT[P[A] + c] += D * sg * f[0] * row[qb_q1i + c];
        for (int c = 0; c < Lt[B]; ++c) gT[P[B] + c] += D * sg * f[0] * row[qb_q1j + c];
      }
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * p.j + c] += D * dt[c];
          g[3 * p.i + c] -= D * dt[c];
        }
      if (Mn) {
        // Explicit mixed derivatives d2/(dx dn_X) on the pair's atoms.
        for (int c = 0; c < 3; ++c) {
          const double mA = D * sg * (CA * f[1 + c] + f[0] * (CAA * deA[c] + CAB * deB[c]));
          const double mB = D * sg * (CB * f[1 + c] + f[0] * (CAB * deA[c] + CBB * deB[c]));
          Mn[(3 * p.j + c) * N + A] += mA;
          Mn[(3 * p.i + c) * N + A] -= mA;
          Mn[(3 * p.j + c) * N + B] += mB;
          Mn[(3 * p.i + c) * N + B] -= mB;
        }
        const double h = 0.5 * D * sg * f[0];
        for (int64_t k = 0; k < K; ++k) {
          Mn[k * N + A] += h * (CAA * dn[k * N + A] + CAB * dn[k * N + B]);
          Mn[k * N + B] += h * (CAB * dn[k * N + A] + CBB * dn[k * N + B]);
        }
      }
      if (MT)
        for (int c = 0; c < 3; ++c) {
          for (int ch = 0; ch < Lt[A]; ++ch) {
            const double m = 2 * D * sg * row[qb_q1i + ch] * f[1 + c];
            MT[(3 * p.j + c) * sLt + P[A] + ch] += m;
            MT[(3 * p.i + c) * sLt + P[A] + ch] -= m;
          }
          for (int ch = 0; ch < Lt[B]; ++ch) {
            const double m = 2 * D * sg * row[qb_q1j + ch] * f[1 + c];
            MT[(3 * p.j + c) * sLt + P[B] + ch] += m;
            MT[(3 * p.i + c) * sLt + P[B] + ch] -= m;
          }
        }
      if (H) {
        double Bk[6];
        for (int e = 0; e < 6; ++e) {
          const int x = kI[e], y = kJ[e];
          const double ce_x = CA * deA[x] + CB * deB[x], ce_y = CA * deA[y] + CB * deB[y];
          const double cee = CAA * deA[x] * deA[y] + CBB * deB[x] * deB[y] + CAB * (deA[x] * deB[y] + deB[x] * deA[y]);
          const double e2 = -w * (CA * sgA + CB * sgB) * S[4 + e];
          Bk[e] = sg * (C * f[4 + e] + f[1 + x] * ce_y + ce_x * f[1 + y] + f[0] * (cee + e2));
        }
        add_pair(H, Bk, p.j, p.i, D);
      }
    });
  arena_free(P);
}

void mm_QQb(double* q1, double* dq1, double* g, double* H, const double* v, double* vq, double* Mq, const double* q,
            const double* dq, const MmSystem& s) {
  const MmData* b = s.block;
  const int64_t N = s.N, K = 3 * N;
  const int order = H ? 2 : (dq1 || g) ? 1 : 0;
  for (int i = 0; i < s.N; ++i)
    mm_charge_pairs(s, i, [&](const MmChargePair& p) {
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::qb, p.row));
      const int A = p.sign > 0 ? p.j : p.i, B = p.sign > 0 ? p.i : p.j;
      const double hi = row[qb_hi], hj = row[qb_hj], sg = p.sign;
      const double P = sg * (row[qb_g] - hi * q[A] + hj * q[B]);
      double f[10];
      radial(f, s, p, order);
      if (q1) {
        q1[p.j] += f[0] * P;
        q1[p.i] -= f[0] * P;
      }
      if (dq1) {
        for (int64_t k = 0; k < K; ++k) {
          const double d = f[0] * sg * (-hi * dq[k * N + A] + hj * dq[k * N + B]);
          dq1[k * N + p.j] += d;
          dq1[k * N + p.i] -= d;
        }
        for (int c = 0; c < 3; ++c) {
          const double d = P * f[1 + c];
          dq1[(3 * p.j + c) * N + p.j] += d;
          dq1[(3 * p.j + c) * N + p.i] -= d;
          dq1[(3 * p.i + c) * N + p.j] -= d;
          dq1[(3 * p.i + c) * N + p.i] += d;
        }
      }
      if (!v) return;
      const double D = v[p.j] - v[p.i];
      if (vq) {
        vq[A] -= D * f[0] * sg * hi;
        vq[B] += D * f[0] * sg * hj;
      }
      if (Mq)
        for (int c = 0; c < 3; ++c) {
          const double mA = -D * sg * hi * f[1 + c], mB = D * sg * hj * f[1 + c];
          Mq[(3 * p.j + c) * N + A] += mA;
          Mq[(3 * p.i + c) * N + A] -= mA;
          Mq[(3 * p.j + c) * N + B] += mB;
          Mq[(3 * p.i + c) * N + B] -= mB;
        }
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * p.j + c] += D * P * f[1 + c];
          g[3 * p.i + c] -= D * P * f[1 + c];
        }
      if (H) add_pair(H, f + 4, p.j, p.i, D * P);
    });
}

}  // namespace qv
