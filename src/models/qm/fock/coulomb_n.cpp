// J over stored tensors. Every entry is unpacked into one full work array
// W(a, b, c, d) (first index fastest): term 0 (ab|cd) with a, b on the
// column atom j and c, d on the row atom i (all on i for (i, i)); term 1
// (a'b|cd) with a' in set 1 and b in set 0 of one atom, c, d in set 0 of
// the other: part A (j; i) from the entry's start, part B (i; j) after it.
// Tests: tests/models/qm/fock/coulomb_n_test.cpp.
#include "models/qm/fock/coulomb_n.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/entry_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

struct Sizes {
  const int32_t* off0;
  const int32_t* off1;
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1[a + 1] - off1[a]; }
};

// Unpack (dir 1) or pack (dir 0) a term-0 entry.
void mov0(double* T, double* W, const Sizes& s, int i, int j, int dir) {
  if (i == j)
    qm_moviiii(T, W, 0, 0, 0, 0, s.n(i), s.n(i), s.n(i), s.n(i), dir);
  else
    qm_moviijj(T, W, s.n(j), 1, 0, 0, 0, 0, s.n(j), s.n(j), s.n(i), s.n(i), dir);
}

// (x1 x0|y0 y0).
void mov1(double* T, double* W, const Sizes& s, int x, int y, int dir) {
  qm_movijjj(T, W, s.m(x), s.n(x), 1, 0, 0, 0, 0, s.m(x), s.n(x), s.n(y), s.n(y), dir);
}

int64_t part_a(const Sizes& s, int i, int j) { return int64_t{s.m(j)} * s.n(j) * packed_size(s.n(i)); }

// F_x(c, d) += f sum W(a', b, c, d) M_y(b, a') over the block (x1 x0|y0 y0) of
// atom x; to set 0 of y (W over a', b of x).
void j_from_mixed(double* F, const double* W, const double* M, int mx, int nx, int ny, double f) {
  const int ab = mx * nx;
  for (int cd = 0; cd < ny * ny; ++cd) {
    double v = 0;
    for (int b = 0; b < nx; ++b)
      for (int a = 0; a < mx; ++a) v += W[a + mx * b + int64_t{ab} * cd] * M[b * mx + a];
    // W index cd = c + ny d; F row-major (c, d) at c ny + d.
    const int c = cd % ny, d = cd / ny;
    F[c * ny + d] += f * v;
  }
}

// G_x(b, a') += sum W(a', b, c, d) D_y(c, d).
void mixed_from_j(double* G, const double* W, const double* D, int mx, int nx, int ny) {
  const int ab = mx * nx;
  for (int b = 0; b < nx; ++b)
    for (int a = 0; a < mx; ++a) {
      double v = 0;
      for (int d = 0; d < ny; ++d)
        for (int c = 0; c < ny; ++c) v += W[a + mx * b + int64_t{ab} * (c + ny * d)] * D[c * ny + d];
      G[b * mx + a] += v;
    }
}

}  // namespace

namespace qmk {

void fj_entry(double* const* F, const double* const* D, double* T, const int32_t* off0, const int32_t* off1, int i,
              int j, int mode, std::vector<double>& W) {
  const Sizes s{off0, off1};
  const int ni = s.n(i), nj = s.n(j);
  if (mode == 0) {
    W.assign(int64_t{ni} * ni * nj * nj, 0.0);
    mov0(T, W.data(), s, i, j, 1);
    // W(ab, cd): ab over j (nj^2, fastest), cd over i.
    for (int cd = 0; cd < ni * ni; ++cd) {
      const int c = cd % ni, d = cd / ni;
      for (int ab = 0; ab < nj * nj; ++ab) {
        const int a = ab % nj, b = ab / nj;
        const double w = W[ab + int64_t{nj} * nj * cd];
        F[j][a * nj + b] += w * D[i][c * ni + d];
        if (j != i) F[i][c * ni + d] += w * D[j][a * nj + b];
      }
    }
    return;
  }
  const int mi = s.m(i), mj = s.m(j);
  W.assign(int64_t{std::max(mi, mj)} * std::max(ni, nj) * std::max(ni, nj) * std::max(ni, nj), 0.0);
  mov1(T, W.data(), s, j, i, 1);  // part A (or the one-centre block)
  if (mode < 0)
    j_from_mixed(F[i], W.data(), D[j], mj, nj, ni, 2.0);
  else
    mixed_from_j(F[j], W.data(), D[i], mj, nj, ni);
  if (j == i) return;
  mov1(T + part_a(s, i, j), W.data(), s, i, j, 1);
  if (mode < 0)
    j_from_mixed(F[j], W.data(), D[i], mi, ni, nj, 2.0);
  else
    mixed_from_j(F[i], W.data(), D[j], mi, ni, nj);
}

void dj_entry(const double* const* D, const double* const* second, double* P, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, std::vector<double>& W) {
  const Sizes s{off0, off1};
  const int ni = s.n(i), nj = s.n(j);
  if (mode == 0) {
    W.assign(int64_t{ni} * ni * nj * nj, 0.0);
    const double* D2j = second ? second[j] : nullptr;
    const double* D2i = second ? second[i] : nullptr;
    const double f = (j == i ? 0.5 : 1.0) * (second ? 0.5 : 1.0);
    for (int cd = 0; cd < ni * ni; ++cd) {
      const int c = cd % ni, d = cd / ni;
      for (int ab = 0; ab < nj * nj; ++ab) {
        const int a = ab % nj, b = ab / nj;
        const double v = second ? D2j[a * nj + b] * D[i][c * ni + d] + D[j][a * nj + b] * D2i[c * ni + d]
                                : D[j][a * nj + b] * D[i][c * ni + d];
        W[ab + int64_t{nj} * nj * cd] = f * v;
      }
    }
    mov0(P, W.data(), s, i, j, 0);
    return;
  }
  const double* const* M = second;
  auto part = [&](double* T, int x, int y) {  // 2 M_x(b, a') D_y(c, d)
    const int mx = s.m(x), nx = s.n(x), ny = s.n(y);
    W.assign(int64_t{mx} * nx * ny * ny, 0.0);
    for (int cd = 0; cd < ny * ny; ++cd) {
      const int c = cd % ny, d = cd / ny;
      for (int b = 0; b < nx; ++b)
        for (int a = 0; a < mx; ++a) W[a + mx * b + int64_t{mx} * nx * cd] = 2.0 * M[x][b * mx + a] * D[y][c * ny + d];
    }
    mov1(T, W.data(), s, x, y, 0);
  };
  part(P, j, i);
  if (j != i) part(P + part_a(s, i, j), i, j);
}

}  // namespace qmk

void qm_FJn(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* off1,
            const int32_t* cols, const int32_t* rs, int mode, int n) {
  if (n <= 0) return;
  std::vector<double> W;
  for (int i = 0; i < n; ++i)
    for (int k = rs[i]; k < rs[i + 1]; ++k)
      qmk::fj_entry(F, D, const_cast<double*>(R[k]), off0, off1, i, cols[k], mode, W);
}

void qm_DJn(const double* const* D, const double* const* second, double* const* P, const int32_t* off0,
            const int32_t* off1, const int32_t* cols, const int32_t* rs, int mode, int n) {
  if (n <= 0) return;
  std::vector<double> W;
  for (int i = 0; i < n; ++i)
    for (int k = rs[i]; k < rs[i + 1]; ++k) qmk::dj_entry(D, second, P[k], off0, off1, i, cols[k], mode, W);
}

}  // namespace qv
