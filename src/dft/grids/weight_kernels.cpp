// d(w f)/dR = w df/dR + f dw/dR and
// d2(w f)/dR dS = w d2f + dw_S df_R + df_S dw_R + f d2w, scattered from the
// point's atom list into whole-molecule gradients and packed Hessians.
// Tests: tests/dft/grids/xc_kernels_test.cpp.
#include "dft/grids/weight_kernels.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {


}  // namespace

void grid_e1w(double* grad, const int32_t* list, const double* de, int n, double w) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) grad[3 * int64_t{list[i]} + c] += w * de[3 * i + c];
}

void grid_we1(double* grad, const int32_t* list, const double* dw, const double* de, int n, double w, double f) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const double t = w * de[3 * i + c] + f * dw[3 * i + c];
      grad[3 * int64_t{list[i]} + c] += t;
    }
}

void grid_d1(double* out, const int32_t* list, const double* blocks, int g, int n) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      if (g == 0) {
        out[3 * int64_t{list[i]} + c] = blocks[24 * int64_t{i} + 8 * c];
      } else {
        for (int k = 0; k < 4; ++k) out[12 * int64_t{list[i]} + 4 * c + k] = blocks[24 * int64_t{i} + 8 * c + k];
      }
    }
}

namespace {

// Every pair of listed coordinates (r = 3 i + c, s = 3 j + d, j <= i) whose
// atom coordinates R >= S address the packed lower triangle: add(R, S, r, s).
template <class Add>
void listed_pairs(const int32_t* list, int n, Add add) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) {
          const int64_t R = 3 * int64_t{list[i]} + c, S = 3 * int64_t{list[j]} + d;
          if (R >= S) add(R, S, 3 * int64_t{i} + c, 3 * int64_t{j} + d);
        }
}

// Adds term(r, S) to the packed lower triangle for every listed coordinate
// r = 3 i + c (atom coordinate R) against every atom coordinate S <= R, then
// term(s, R) for every listed s (atom coordinate S) against every R >= S.
template <class Term>
void add_listed_by_all(double* hess, const int32_t* list, int n, int64_t M, Term term) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const int64_t R = 3 * int64_t{list[i]} + c;
      for (int64_t S = 0; S <= R; ++S) hess[packed_size(R) + S] += term(3 * int64_t{i} + c, S);
    }
  for (int64_t R = 0; R < M; ++R)
    for (int j = 0; j < n; ++j)
      for (int d = 0; d < 3; ++d) {
        const int64_t S = 3 * int64_t{list[j]} + d;
        if (S <= R) hess[packed_size(R) + S] += term(3 * int64_t{j} + d, R);
      }
}

}  // namespace

void grid_e2w(double* hess, const int32_t* list, const double* d2e, int n, double w) {
  const int64_t m = 3 * int64_t{n};
  listed_pairs(list, n, [&](int64_t R, int64_t S, int64_t r, int64_t s) { hess[packed_size(R) + S] += w * d2e[r * m + s]; });
}

void grid_we2(double* hess, const int32_t* list, const double* d2w, const double* d2e, const double* dw,
              const double* de, double w, double f, int n) {
  const int64_t m = 3 * int64_t{n};
  listed_pairs(list, n, [&](int64_t R, int64_t S, int64_t r, int64_t s) {
    hess[packed_size(R) + S] += w * d2e[r * m + s] + dw[s] * de[r] + de[s] * dw[r] + f * d2w[r * m + s];
  });
}

void grid_we2n(double* hess, const int32_t* list, const double* d2W, const double* d2e, const double* dW,
               const double* de, double w, double f, int n, int N) {
  const int64_t M = 3 * int64_t{N};
  if (n > 0) {
    grid_e2w(hess, list, d2e, n, w);
    add_listed_by_all(hess, list, n, M, [&](int64_t r, int64_t S) { return de[r] * dW[S]; });
  }
  for (int64_t R = 0; R < M; ++R)
    for (int64_t S = 0; S <= R; ++S) hess[packed_size(R) + S] += f * d2W[R * M + S];
}

void grid_w2en(double* hess, const int32_t* list, const double* d2w, const double* dw, const double* gE, int n,
               double f) {
  const int64_t m = 3 * int64_t{n};
  listed_pairs(list, n, [&](int64_t R, int64_t S, int64_t r, int64_t s) {
    hess[packed_size(R) + S] += dw[s] * gE[R] + gE[S] * dw[r] + f * d2w[r * m + s];
  });
}

void grid_w2enn(double* hess, const double* d2W, const double* dW, const double* gE, int N, double f) {
  const int64_t M = 3 * int64_t{N};
  for (int64_t R = 0; R < M; ++R)
    for (int64_t S = 0; S <= R; ++S) hess[packed_size(R) + S] += dW[S] * gE[R] + gE[S] * dW[R] + f * d2W[R * M + S];
}

void grid_e11w(double* hess, const int32_t* list, const double* M, int n, int N, double s) {
  if (n < 1) return;
  const int64_t m = 3 * int64_t{n};
  add_listed_by_all(hess, list, n, 3 * int64_t{N}, [&](int64_t r, int64_t S) { return s * M[S * m + r]; });
}

}  // namespace qv
