// Cut-off switch and penalty, field and dipole terms. In the shell of
// width d inside the cut-off, x = (2/d) t - 1 with t = r - (R_i + R_k - d)
// runs from -1 to 1 and f(x) = tanh(sqrt(3) x / (1 - x^2)); blocks are
// switched off by s = (1 - f)/2, penalised with p = (1 + f)/2. The dipole
// operator of an atom is its one-centre moment blocks plus, for term 0,
// its position on the diagonal.
// Tests: tests/models/qm/fock/cutoff_dipole_n_test.cpp.
#include "models/qm/fock/cutoff_dipole_n.hpp"

#include <cmath>
#include <vector>

#include "models/qm/blocks/one_centre_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

using namespace qmp;

// Switches off or penalises atom-pair blocks near the cut-off distance, differentiates those
// terms, and couples one-centre blocks to a single field vector. qm_On and qm_Oxn walk the same
// row pattern and skip pairs below the shell, so value and gradient cover the same pairs, apart
// from (i, i), which has no direction. qm_Hrn and qm_Hrn0 both apply the operator built by
// dipole_blocks through field_block; their tables are indexed by entry and by atom. qm_HrxDn0
// gives the matching position derivative for term 0.
double distance(const double* X, int i, int k, double* u) {
  double r2 = 0, v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = X[3 * k + c] - X[3 * i + c];
    r2 += v[c] * v[c];
  }
  const double r = std::sqrt(r2);
  // The division is done only on request: qm_On may reach (i, i) with r = 0 and passes null, while
  // qm_Oxn skips that pair before asking for u.
  if (u)
    for (int c = 0; c < 3; ++c) u[c] = v[c] / r;
  return r;
}

// The three dipole blocks of atom i (rows x cols each) for the term.
std::vector<double> dipole_blocks(const double* X, const int32_t* Z, const char* b, int i, int term, int* size) {
  const int t = type_of(b, Z[i]), L0 = lset(b, t, 0), L1 = lset(b, t, 1);
  // L0 = 1 and L1 = 2 give 4 x 9 blocks, 108 doubles in all; L1 = -1 gives m = 0, so the result is
  // empty and field_block does nothing.
  const int n0 = (L0 + 1) * (L0 + 1), m = term == 0 ? n0 : (L1 + 1) * (L1 + 1);
  *size = n0 * m;
  std::vector<double> Rb(3 * n0 * m, 0.0);
  if (term == 0) {
    qm_Hrii(Rb.data(), reinterpret_cast<const double*>(row(b, kind::qa, t)), L0, L0, 0);
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < n0; ++p) Rb[c * n0 * n0 + p * n0 + p] += X[3 * i + c];
  } else if (L1 >= 0) {
    qm_Hrii(Rb.data(), reinterpret_cast<const double*>(row(b, kind::q1a, t)), L1, L0, 1);
  }
  return Rb;
}

void field_block(double* H, double* field, const double* X, const int32_t* Z, const char* b, int i, int term,
                 int mode) {
  int m;
  const auto Rb = dipole_blocks(X, Z, b, i, term, &m);
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < m; ++q) {
      // Both directions carry the same minus sign, so the dot of a density with the field blocks
      // equals E . mu. With E_x = 0.01, an element of 2 and density 1, H gets -0.02 and mu_x gets
      // -2.
      if (mode == 0)
        H[q] -= field[c] * Rb[c * m + q];
      else
        field[c] -= H[q] * Rb[c * m + q];
    }
}

}  // namespace

void qm_On(double* const* F, const double* const* B, double* energy, const double* X, const double* R,
           const int32_t* off, double d, double w, const int32_t* cols, const int32_t* rs, int n, int mode) {
  if (energy) *energy = 0.0;
  // With R_i + R_k = 10 and d = 2, c is 1; r = 9 gives t = 1, x = 0, f = 0, and both switch and
  // penalty weights are 0.5.
  const double c = d > 0 ? 2.0 / d : 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      const double t = distance(X, i, k, nullptr) - (R[i] + R[k] - d);
      // Below the shell the switch is 1 and the penalty 0, so leaving the block alone joins on
      // continuously at t = 0.
      if (t <= 0) continue;
      double f;
      f01exp(&f, 0, c * t - 1);
      const int size = (off[i + 1] - off[i]) * (off[k + 1] - off[k]);
      if (mode > 0) {
        // The block is scaled in place, so a second call on the same F would switch it twice.
        for (int q = 0; q < size; ++q) F[j][q] *= 0.5 * (1 - f);
        continue;
      }
      const double p = 0.5 * (1 + f);
      double sq = 0;
      for (int q = 0; q < size; ++q) {
        F[j][q] += w * p * (B ? B[j][q] : 1.0);
        if (B) sq += B[j][q] * B[j][q];
      }
      // An off-diagonal entry stands for both orders of its pair and takes the full w; (i, i)
      // takes half. This matches the Fock term w p B above. With null B the energy stays 0.
      if (energy) *energy += (k == i ? 0.5 * w : w) * p * sq;
    }
}

void qm_Oxn(double* G, const double* const* A, const double* const* B, const double* X, const double* R,
            const int32_t* off, double d, double w, const int32_t* cols, const int32_t* rs, int n, int mode) {
  if (d <= 0) return;
  const double c = 2.0 / d;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) continue;
      double u[3];
      const double t = distance(X, i, k, u) - (R[i] + R[k] - d);
      if (t <= 0) continue;
      const int size = (off[i + 1] - off[i]) * (off[k + 1] - off[k]);
      double q = 0;
      for (int e = 0; e < size; ++e) q += A[j][e] * B[j][e];
      // Doubled for the two orders of the pair; in the penalty branch this cancels the w/2,
      // leaving w p'(r) times the dot of A and B.
      q *= 2;
      double f[2];
      f01exp(f, 1, c * t - 1);
      double g;
      if (mode > 0) {
        const double s = 0.5 * (1 - f[0]);
        // Must come before the division by s squared, which blows up as the switch closes at the
        // outer edge.
        if (s <= 1e-10) continue;
        g = q * w * (-c * f[1] / 2) / (s * s);
      } else {
        g = q * (w / 2) * (c * f[1] / 2);
      }
      // u points from i to k, so dr/dX_k = u and dr/dX_i = -u; the equal and opposite updates keep
      // the summed gradient at zero.
      for (int e = 0; e < 3; ++e) {
        G[3 * k + e] += g * u[e];
        G[3 * i + e] -= g * u[e];
      }
    }
}

int qm_Hrn(double* const* table, double* field, const double* X, const int32_t* Z, const char* qmdata,
           const int32_t* cols, const int32_t* rs, int term, int n, int mode) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      if (cols[j] == i) field_block(table[j], field, X, Z, qmdata, i, term, mode);
  return n;
}

void qm_Hrn0(double* const* table, double* field, const double* X, const int32_t* Z, const char* qmdata, int term,
             int n, int mode) {
  for (int i = 0; i < n; ++i) field_block(table[i], field, X, Z, qmdata, i, term, mode);
}

// Only the position part of the term-0 operator moves with the atom, so the derivative needs just
// the trace N of each density block. Results are added to out.
void qm_HrxDn0(double* out, const double* const* D, const double* E, const int32_t* Z, const char* qmdata, int n) {
  for (int i = 0; i < n; ++i) {
    const int L0 = lset(qmdata, type_of(qmdata, Z[i]), 0), n0 = (L0 + 1) * (L0 + 1);
    double N = 0;
    for (int p = 0; p < n0; ++p) N += D[i][p * n0 + p];
    if (E) {
      for (int c = 0; c < 3; ++c) out[3 * i + c] -= N * E[c];
    } else {
      // Offsets 0, 4 and 8 are the diagonal of the atom's 3 x 3 block; the other six elements are
      // not touched.
      for (int c = 0; c < 3; ++c) out[9 * i + 4 * c] -= N;
    }
  }
}

}  // namespace qv
