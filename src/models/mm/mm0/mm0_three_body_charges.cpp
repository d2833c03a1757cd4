// Three-body shifts of the MM0 charge parameters. The first end of a tuple
// is the arm with the smaller (partner type, bond code), the later partner
// on a tie, which is the order the signed row columns dus and dqs refer to.
// uc weights: (cos c, sin c sin(pi/4 + d), sin c cos(pi/4 + d)), a unit
// vector (c = 2 pi cus, d = 2 pi dus); qc weights: (cos d, sin d - cos d/2,
// -sin d - cos d/2), summing to zero (d = 2 pi dqs).
//
// Tests: tests/models/mm/mm0/mm0_three_body_charges_test.cpp.
#include "models/mm/mm0/mm0_three_body_charges.hpp"

#include <cmath>

#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_tuples.hpp"

namespace qv {

namespace {

constexpr double kTwoPi = 6.283185307179586, kQuarterPi = 0.7853981633974483;

struct Factor {
  double e, g[9], B[6][9];
};

// The factor of a tuple with the derivative orders asked (1 gradient, 2 Hessian).
void factor(Factor& f, int d, int I, int J, int K, const Mm0Arm& aJ, const Mm0Arm& aK, const double* t,
            const double* xyz, const double* rows, const int32_t* types) {
  auto r0 = [&](int a) { return rows[int64_t{types[a]} * mm0col::kColumns + mm0col::kR0]; };
  mm0_fijk(&f.e, d >= 1 ? f.g : nullptr, f.g + 3, f.g + 6, d >= 2 ? f.B[0] : nullptr, f.B[1], aJ.row[mm0bond::kAoo],
           aK.row[mm0bond::kAoo], aJ.row[mm0bond::kRoo], aK.row[mm0bond::kRoo], 0.5 * (r0(I) + r0(J)),
           0.5 * (r0(K) + r0(I)), f.B[2], f.B[3], f.B[4], f.B[5], xyz + 3 * J, xyz + 3 * K, xyz + 3 * I, t);
}

// g, H += m times the factor's blocks; atoms J, K, I.
void add_weighted(double* g, double* H, const Factor& f, const int* atoms, double m) {
  if (g != nullptr)
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < 3; ++k) g[3 * atoms[a] + k] += m * f.g[3 * a + k];
  if (H != nullptr) {
    const double* blocks[6] = {f.B[0], f.B[1], f.B[2], f.B[3], f.B[4], f.B[5]};
    mm0_scatter(H, blocks, atoms, 3, m);
  }
}

// D[x][column] += w dF/dx over the coordinates x of the tuple.
void add_column(double* D, const Factor& f, const int* atoms, int column, double w, int N) {
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) D[(3 * int64_t{atoms[a]} + k) * N + column] += w * f.g[3 * a + k];
}

bool first_is_J(const int32_t* types, int J, int K, int kJ, int kK) {
  return types[J] < types[K] || (types[J] == types[K] && kJ < kK);
}

}  // namespace

void mm_w0ijk(double* first, double* second, double* vertex, double x) {
  const double s = std::sin(kTwoPi * x), c = std::cos(kTwoPi * x);
  *first = s - 0.5 * c;
  *second = -0.5 * c - s;
  *vertex = c;
}

void mm0_U0r3(double* g, double* H, const double* s, double* u, double* D, const double* A, const double* xyz,
              const int32_t* types, const int32_t* partners, const int32_t* codes, const unsigned char* block, int W,
              int N, int C, int section) {
  const double* rows = mm0_atom_rows(block);
  const int d = H != nullptr ? 2 : (g != nullptr || D != nullptr) ? 1 : 0;
  Factor f;
  mm0_for_triples(block, section + 1, types, partners, codes, W, N,
                  [&](int I, int J, int K, const Mm0Arm& aJ, const Mm0Arm& aK, int kJ, int kK, const double* t) {
                    const double c = kTwoPi * t[9], dd = kTwoPi * t[8];
                    const double wI = std::cos(c), wa = std::sin(c) * std::sin(kQuarterPi + dd),
                                 wb = std::sin(c) * std::cos(kQuarterPi + dd);
                    const bool Jfirst = first_is_J(types, J, K, kJ, kK);
                    const double wJ = Jfirst ? wa : wb, wK = Jfirst ? wb : wa;
                    factor(f, d, I, J, K, aJ, aK, t, xyz, rows, types);
                    const int atoms[3] = {J, K, I};
                    const double w[3] = {wJ, wK, wI};
                    if (u != nullptr)
                      for (int a = 0; a < 3; ++a) u[atoms[a]] += w[a] * f.e;
                    if (s != nullptr && (g != nullptr || H != nullptr))
                      add_weighted(g, H, f, atoms, s[J] * wJ + s[K] * wK + s[I] * wI);
                    if (D == nullptr) return;
                    if (A == nullptr || C <= 0) {
                      for (int a = 0; a < 3; ++a) add_column(D, f, atoms, atoms[a], w[a], N);
                      return;
                    }
                    for (int j = 0; j < C; ++j)
                      add_column(D + int64_t{j} * 3 * N * N, f, atoms, I, A[int64_t{j} * N + I], N);
                  });
}

void mm0_Q0r3(double* g, double* H, const double* s, double* q0, double* D, const double* xyz, const int32_t* types,
              const int32_t* partners, const int32_t* codes, const double* K, const unsigned char* block, int W,
              int N) {
  const double* rows = mm0_atom_rows(block);
  const int d = H != nullptr ? 2 : (g != nullptr || D != nullptr) ? 1 : 0;
  Factor f;
  mm0_for_triples(block, 3, types, partners, codes, W, N,
                  [&](int I, int J, int Kk, const Mm0Arm& aJ, const Mm0Arm& aK, int kJ, int kK, const double* t) {
                    const bool Jfirst = first_is_J(types, J, Kk, kJ, kK);
                    const int first = Jfirst ? J : Kk, second = Jfirst ? Kk : J;
                    if (K[I] > t[11] || K[first] > t[10] || K[second] > t[12]) return;
                    double wa, wb, wI;
                    mm_w0ijk(&wa, &wb, &wI, t[8]);
                    const double wJ = Jfirst ? wa : wb, wK = Jfirst ? wb : wa;
                    factor(f, d, I, J, Kk, aJ, aK, t, xyz, rows, types);
                    const int atoms[3] = {J, Kk, I};
                    const double w[3] = {wJ, wK, wI};
                    if (q0 != nullptr)
                      for (int a = 0; a < 3; ++a) q0[atoms[a]] += w[a] * f.e;
                    if (s != nullptr && (g != nullptr || H != nullptr))
                      add_weighted(g, H, f, atoms, s[J] * wJ + s[Kk] * wK + s[I] * wI);
                    if (D != nullptr)
                      for (int a = 0; a < 3; ++a) add_column(D, f, atoms, atoms[a], w[a], N);
                  });
}

}  // namespace qv
