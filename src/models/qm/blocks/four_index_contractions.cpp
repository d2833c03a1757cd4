// Four-index block contractions with densities: l outermost, i innermost,
// so that the inner loop is a contiguous scaled addition or a dot product
// of length n_i. Tests: tests/models/qm/blocks/four_index_contractions_test.cpp.
#include "models/qm/blocks/four_index_contractions.hpp"

namespace qv {

// Contracts a dense four-index block with a density, or adds the product of two density blocks
// into such a block. If the density carries j, one factor is fixed per row and the row is added
// scaled; if it carries i, the row collapses to a dot product. Each fill is the adjoint of the
// contraction with the same suffix: the sum of V P equals x times the sum of F M. Nothing is
// cleared, so the caller sets the start values and can accumulate over several blocks.
void qm_VijklDjl(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        const double s = D[j + nj * l];
        // Start of the contiguous i row: with ni = 2, nj = 3, nk = 2 and j = k = l = 1 it is 2 *
        // (1 + 3 * (1 + 2)) = 20.
        const double* v = V + ni * (j + nj * (k + nk * l));
        double* f = F + ni * k;
        for (int i = 0; i < ni; ++i) f[i] += s * v[i];
      }
}

void qm_VijklDik(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        const double* v = V + ni * (j + nj * (k + nk * l));
        const double* d = D + ni * k;
        // The sum runs over i alone; the sum over k builds up in F, since the same F(j,l) is met
        // again for every k.
        double s = 0;
        for (int i = 0; i < ni; ++i) s += v[i] * d[i];
        F[j + nj * l] += s;
      }
}

void qm_VijklDil(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        const double* v = V + ni * (j + nj * (k + nk * l));
        // The density column follows l, so it stays the same while k and j run, and the sum over l
        // builds up in F(j,k).
        const double* d = D + ni * l;
        double s = 0;
        for (int i = 0; i < ni; ++i) s += v[i] * d[i];
        F[j + nj * k] += s;
      }
}

void qm_VijklDjk(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        const double s = D[j + nj * k];
        const double* v = V + ni * (j + nj * (k + nk * l));
        // The target column follows l, so all k and j rows of one l add into the same ni values.
        double* f = F + ni * l;
        for (int i = 0; i < ni; ++i) f[i] += s * v[i];
      }
}

void qm_PijklDjl(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        // The scale x joins the factor that is fixed along the row, which keeps the inner loop to
        // one multiplication per element.
        const double s = x * D[j + nj * l];
        double* p = P + ni * (j + nj * (k + nk * l));
        const double* m = M + ni * k;
        for (int i = 0; i < ni; ++i) p[i] += s * m[i];
      }
}

void qm_PijklDik(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        // M supplies the fixed factor here and D the row, the reverse of qm_PijklDjl, because D
        // carries i.
        const double s = x * M[j + nj * l];
        double* p = P + ni * (j + nj * (k + nk * l));
        const double* d = D + ni * k;
        for (int i = 0; i < ni; ++i) p[i] += s * d[i];
      }
}

void qm_PijklDil(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        // M is indexed by j and k with leading dimension nj, D by i and l with leading dimension
        // ni.
        const double s = x * M[j + nj * k];
        double* p = P + ni * (j + nj * (k + nk * l));
        const double* d = D + ni * l;
        for (int i = 0; i < ni; ++i) p[i] += s * d[i];
      }
}

void qm_PijklDjk(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x) {
  if (nk < 1) return;
  for (int l = 0; l < nl; ++l)
    for (int k = 0; k < nk; ++k)
      for (int j = 0; j < nj; ++j) {
        const double s = x * D[j + nj * k];
        double* p = P + ni * (j + nj * (k + nk * l));
        // M has ni rows and nl columns here, the shape of the F that qm_VijklDjk fills.
        const double* m = M + ni * l;
        for (int i = 0; i < ni; ++i) p[i] += s * m[i];
      }
}

}  // namespace qv
