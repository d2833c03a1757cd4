// Coordination energy terms (serial form). The Hessian of E(Q(x)) is
// assembled as the backward passes' second derivatives of the quantities
// plus, per quantity Q, dQ^T X_Q + X_Q^T dQ with X_Q half the second
// derivative of E by Q times dQ; the M matrices filled here are those X.
// Tests: tests/models/mm/force_field/coordination_terms_test.cpp.
#include "models/mm/force_field/coordination_terms.hpp"

namespace qv {

// For us = 1, us2 = 2, uss = 0.5, n = 2, s = 3 the energy is 2 + 4 + 0.5 = 6.5, gn gets 3*2 + 1 =
// 7 and gs gets -0.5. The energy is linear in s, so only n needs a second-derivative matrix.
void mm_Es(double* E, double* gn, double* gs, double* Mn, const double* n, const double* s, const double* dn,
           const int32_t* atom_type, const MmData* b, int N) {
  const int64_t K = 3 * int64_t{N};
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    const double us = mm_dcol(b, mmb::qa, r, mmc::qa_us), us2 = mm_dcol(b, mmb::qa, r, mmc::qa_us2),
                 uss = mm_dcol(b, mmb::qa, r, mmc::qa_uss);
    const double x = n[i];
    *E += us * x + us2 * x * x / 2 + uss * (x * x - s[i]);
    if (gn) {
      gn[i] += (2 * uss + us2) * x + us;
      gs[i] -= uss;
    }
    // The factor is half of the second derivative us2 + 2 uss, as the symmetrised assembly counts
    // each product twice.
    if (Mn)
      for (int64_t k = 0; k < K; ++k) Mn[k * N + i] += (us2 / 2 + uss) * dn[k * N + i];
  }
}

// Used around mm_Et: the forward call yields T and dT, mm_Et turns them into gT and MT, and the
// backward call carries these to M and S. gT must be complete before the backward call.
void mm_tt(double* T, double* dT, const double* gT, const double* MT, const double* M, const double* S,
           const double* dM, const double* dS, double* gM, double* gS, double* XM, double* XS, const int32_t* Lt,
           int N, int nLt, int sLt) {
  const int64_t K = 3 * int64_t{N};
  int o = 0, p = 0;
  // Atom i owns (L+1)^2 - 1 multipoles and L products. With L = 2, l = 1 takes components 0 to 2
  // and l = 2 takes 3 to 7, so the next atom starts at o = 8, p = 2.
  for (int i = 0; i < N; o += (Lt[i] + 1) * (Lt[i] + 1) - 1, p += Lt[i], ++i)
    for (int l = 1; l <= Lt[i]; ++l) {
      const int m0 = o + l * l - 1, nm = 2 * l + 1, q = p + l - 1;
      if (T) {
        double t = -S[q];
        for (int m = 0; m < nm; ++m) t += M[m0 + m] * M[m0 + m];
        T[q] = t;
      }
      if (dT)
        for (int64_t k = 0; k < K; ++k) {
          double t = -dS[k * sLt + q];
          for (int m = 0; m < nm; ++m) t += 2 * M[m0 + m] * dM[k * nLt + m0 + m];
          dT[k * sLt + q] = t;
        }
      if (gT) {
        for (int m = 0; m < nm; ++m) gM[m0 + m] += 2 * gT[q] * M[m0 + m];
        gS[q] -= gT[q];
      }
      if (MT)
        for (int64_t k = 0; k < K; ++k) {
          // MT is the full derivative of gT, not half of it. Half the derivative of 2 gT M is then
          // MT M + gT dM, and half that of -gT is -MT/2. This branch also reads gT, so MT needs
          // gT.
          for (int m = 0; m < nm; ++m) XM[k * nLt + m0 + m] += MT[k * sLt + q] * M[m0 + m] + gT[q] * dM[k * nLt + m0 + m];
          XS[k * sLt + q] -= MT[k * sLt + q] / 2;
        }
    }
}

void mm_Et(double* E, double* gT, double* gn, double* MT, double* Mn, const double* T, const double* n,
           const double* dT, const double* dn, const int32_t* atom_type, const int32_t* Lt, const MmData* b, int N,
           int sLt) {
  const int64_t K = 3 * int64_t{N};
  int p = 0;
  for (int i = 0; i < N; p += Lt[i], ++i) {
    // The skip still runs the loop's p += Lt[i], and an atom without degrees needs no "pa" row.
    if (Lt[i] <= 0) continue;
    const int r = mm_row1(b, mmb::pa, atom_type[i]);
    for (int l = 1; l <= Lt[i]; ++l) {
      const double u = mm_dcol(b, mmb::pa, r, mmc::pa_u1 + l - 1), us = mm_dcol(b, mmb::pa, r, mmc::pa_u1s + l - 1);
      const int q = p + l - 1;
      *E += (u + us * n[i]) * T[q];
      if (gT) {
        gT[q] += u + us * n[i];
        gn[i] += us * T[q];
      }
      if (MT)
        for (int64_t k = 0; k < K; ++k) {
          // The two matrices are scaled differently: MT takes the full mixed derivative us dn,
          // which mm_tt halves on the way back, while Mn goes straight to the assembly and is
          // halved here.
          MT[k * sLt + q] += us * dn[k * N + i];
          Mn[k * N + i] += 0.5 * us * dT[k * sLt + q];
        }
    }
  }
}

}  // namespace qv
