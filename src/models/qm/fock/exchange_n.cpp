// K over stored tensors. Rows of the three patterns are walked together
// (each sorted by column) and a block is formed only where all three hold
// (i, j). Unpacked tensors as in coulomb_n.cpp: term 0 (ab|cd) with a, b
// on the column atom j and c, d on the row atom i; term 1 part A
// (a'b|cd) with a', b on j and c, d on i, part B with i and j exchanged.
// The (j, i) block of a mixed matrix is the second half of a pair entry
// (|mode| 1) or is searched in row j from a cursor kept per row.
// Tests: tests/models/qm/fock/exchange_n_test.cpp.
#include "models/qm/fock/exchange_n.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/entry_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

struct Sizes {
  const int32_t* off0;
  const int32_t* off1;
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1 ? off1[a + 1] - off1[a] : 0; }  // term 0 may pass none
};

// Every (i, j) held by all three patterns, with the three entry indices.
template <class Use>
void merge(const int32_t* c1, const int32_t* r1, const int32_t* c2, const int32_t* r2, const int32_t* c3,
           const int32_t* r3, int n, Use use) {
  for (int i = 0; i < n; ++i) {
    int f = r1[i], s = r2[i], t = r3[i];
    while (f < r1[i + 1] && s < r2[i + 1] && t < r3[i + 1]) {
      if (c1[f] > c2[s]) {
        ++s;
      } else if (c1[f] < c2[s]) {
        ++f;
      } else if (c3[t] < c1[f]) {
        ++t;
      } else if (c3[t] > c1[f]) {
        ++f;
      } else {
        use(i, c1[f], f, s, t);
        ++f;
        ++s;
        ++t;
      }
    }
  }
}

// Entry (j, i) of a pattern, searched from the row's cursor.
struct Mirror {
  const char* routine;
  const int32_t* cols;
  const int32_t* rs;
  std::vector<int32_t> cursor;
  Mirror(const char* name, const int32_t* c, const int32_t* r, int n)
      : routine(name), cols(c), rs(r), cursor(r, r + n) {}
  int find(int j, int i) {
    for (int q = cursor[j]; q < rs[j + 1]; ++q)
      if (cols[q] == i) {
        cursor[j] = q;
        return q;
      }
    stopf("%s: no mixed block j,i=%d,%d\n", routine, j, i);
  }
};

void unpack0(double* T, double* W, const Sizes& s, int i, int j, int dir) {
  if (i == j)
    qm_moviiii(T, W, 0, 0, 0, 0, s.n(i), s.n(i), s.n(i), s.n(i), dir);
  else
    qm_moviijj(T, W, s.n(j), 1, 0, 0, 0, 0, s.n(j), s.n(j), s.n(i), s.n(i), dir);
}

void unpack1(double* T, double* W, const Sizes& s, int x, int y, int dir) {
  qm_movijjj(T, W, s.m(x), s.n(x), 1, 0, 0, 0, 0, s.m(x), s.n(x), s.n(y), s.n(y), dir);
}

int64_t part_a(const Sizes& s, int i, int j) { return int64_t{s.m(j)} * s.n(j) * packed_size(s.n(i)); }

int64_t work(const Sizes& s, int i, int j) {
  const int64_t N = std::max(s.n(i), s.n(j)), M = std::max({s.m(i), s.m(j), s.n(i), s.n(j)});
  return M * N * N * N;
}

}  // namespace

namespace qmk {

void fk_entry(double* Ff, double* Fji, const double* Dd, const double* Dji, double* T, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, std::vector<double>& W) {
  const Sizes s{off0, off1};
  W.assign(work(s, i, j), 0.0);
  const int ni = s.n(i), nj = s.n(j);
  if (mode == 0) {
    unpack0(T, W.data(), s, i, j, 1);
    // W(a, b, c, d) = W[a + nj (b + nj (c + ni d))]; F(i, j)(c, a) += W D(d, b).
    for (int d_ = 0; d_ < ni; ++d_)
      for (int c = 0; c < ni; ++c)
        for (int b = 0; b < nj; ++b)
          for (int a = 0; a < nj; ++a) {
            const double w = W[a + nj * (b + int64_t{nj} * (c + int64_t{ni} * d_))];
            if (i == j)
              Ff[a * ni + c] += w * Dd[b * ni + d_];
            else
              Ff[c * nj + a] += w * Dd[d_ * nj + b];
          }
    return;
  }
  const int mi = s.m(i), mj = s.m(j);
  if (mode > 0) {
    // G(x, y)(c, a') += sum W(a', b, c, d) D(d, b): part A into G(i, j) with
    // D(i, j)(d, b); part B into G(j, i) with the transpose of D(i, j).
    auto part = [&](double* G, int x, int y, bool transposed) {
      const int mx = s.m(x), nx = s.n(x), ny = s.n(y);
      for (int d_ = 0; d_ < ny; ++d_)
        for (int c = 0; c < ny; ++c)
          for (int b = 0; b < nx; ++b)
            for (int a = 0; a < mx; ++a) {
              const double w = W[a + mx * (b + int64_t{nx} * (c + int64_t{ny} * d_))];
              const double dv = i == j ? Dd[d_ * ni + b] : transposed ? Dd[b * nj + d_] : Dd[d_ * nj + b];
              G[c * mx + a] += w * dv;
            }
    };
    unpack1(T, W.data(), s, j, i, 1);
    part(Ff, j, i, false);
    if (i == j) return;
    unpack1(T + part_a(s, i, j), W.data(), s, i, j, 1);
    part(Fji, i, j, true);
    return;
  }
  // mode < 0: into the set-0 block (i, j) from the mixed density.
  unpack1(T, W.data(), s, j, i, 1);
  if (i == j) {
    std::vector<double> K(ni * ni, 0.0);
    for (int d_ = 0; d_ < ni; ++d_)
      for (int c = 0; c < ni; ++c)
        for (int b = 0; b < ni; ++b)
          for (int a = 0; a < mi; ++a)
            K[d_ * ni + b] += W[a + mi * (b + int64_t{ni} * (c + int64_t{ni} * d_))] * Dd[c * mi + a];
    for (int p = 0; p < ni; ++p)
      for (int q = 0; q < ni; ++q) Ff[p * ni + q] += K[p * ni + q] + K[q * ni + p];
    return;
  }
  for (int d_ = 0; d_ < ni; ++d_)
    for (int c = 0; c < ni; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < mj; ++a)
          Ff[d_ * nj + b] += W[a + mj * (b + int64_t{nj} * (c + int64_t{ni} * d_))] * Dd[c * mj + a];
  unpack1(T + part_a(s, i, j), W.data(), s, i, j, 1);
  const double* Mji = Dji;
  for (int d_ = 0; d_ < nj; ++d_)
    for (int c = 0; c < nj; ++c)
      for (int b = 0; b < ni; ++b)
        for (int a = 0; a < mi; ++a)
          Ff[b * nj + d_] += W[a + mi * (b + int64_t{ni} * (c + int64_t{nj} * d_))] * Mji[c * mi + a];
}

void dk_entry(const double* De, const double* Se, const double* Sq, const double* Sji, double* P, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, double x, std::vector<double>& W) {
  const Sizes s{off0, off1};
  W.assign(work(s, i, j), 0.0);
  const int ni = s.n(i), nj = s.n(j);
  if (mode == 0) {
    unpack0(P, W.data(), s, i, j, 1);
    const double* A = De;
    const double* B = Se ? Se : De;
    // Elements X(c, a) of the entry's block: c of i, a of j (both of i on the diagonal).
    auto at = [&](const double* X, int c, int a) { return X[i == j ? a * ni + c : c * nj + a]; };
    const double f = (i == j ? 0.25 : 0.5) * x * (Se ? 0.5 : 1.0);
    for (int d_ = 0; d_ < ni; ++d_)
      for (int c = 0; c < ni; ++c)
        for (int b = 0; b < nj; ++b)
          for (int a = 0; a < nj; ++a) {
            double v = at(A, c, a) * at(B, d_, b) + at(A, d_, a) * at(B, c, b);
            if (Se) v += at(B, c, a) * at(A, d_, b) + at(B, d_, a) * at(A, c, b);
            W[a + nj * (b + int64_t{nj} * (c + int64_t{ni} * d_))] += f * v;
          }
    unpack0(P, W.data(), s, i, j, 0);
    return;
  }
  // x (D(c, b) M(d, a') + D(d, b) M(c, a')), c, d of y, a', b of z.
  auto part = [&](double* T, int z, int y, const double* M, bool transposed) {
    const int mz = s.m(z), nz = s.n(z), ny = s.n(y);
    unpack1(T, W.data(), s, z, y, 1);
    auto dv = [&](int c, int b) {
      return i == j ? De[c * ni + b] : transposed ? De[b * nj + c] : De[c * nj + b];
    };
    for (int d_ = 0; d_ < ny; ++d_)
      for (int c = 0; c < ny; ++c)
        for (int b = 0; b < nz; ++b)
          for (int a = 0; a < mz; ++a)
            W[a + mz * (b + int64_t{nz} * (c + int64_t{ny} * d_))] +=
                x * (dv(c, b) * M[d_ * mz + a] + dv(d_, b) * M[c * mz + a]);
    unpack1(T, W.data(), s, z, y, 0);
  };
  part(P, j, i, Sq, false);
  if (i == j) return;
  part(P + part_a(s, i, j), i, j, Sji, true);
}

}  // namespace qmk

void qm_FKn(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* off1,
            const int32_t* Fcols, const int32_t* Dcols, const int32_t* Rcols, const int32_t* Frs, const int32_t* Drs,
            const int32_t* Rrs, int mode, int n) {
  if (n <= 0) return;
  const Sizes s{off0, off1};
  const bool flag = mode == 1 || mode == -1;
  // The mixed matrix: the result for mode > 0, the density for mode < 0.
  Mirror mirror("qm_FKn", mode > 0 ? Fcols : Dcols, mode > 0 ? Frs : Drs, mode != 0 && !flag ? n : 0);
  std::vector<double> W;
  merge(Fcols, Frs, Dcols, Drs, Rcols, Rrs, n, [&](int i, int j, int f, int d, int r) {
    double* Fji = nullptr;
    const double* Dji = nullptr;
    if (i != j && mode > 0) Fji = flag ? F[f] + int64_t{s.n(i)} * s.m(j) : F[mirror.find(j, i)];
    if (i != j && mode < 0) Dji = flag ? D[d] + int64_t{s.n(i)} * s.m(j) : D[mirror.find(j, i)];
    qmk::fk_entry(F[f], Fji, D[d], Dji, const_cast<double*>(R[r]), off0, off1, i, j, mode, W);
  });
}

void qm_DKn(const double* const* D, const double* const* second, double* const* P, const int32_t* off0,
            const int32_t* off1, const int32_t* Dcols, double x, const int32_t* Scols, const int32_t* Pcols,
            const int32_t* Drs, const int32_t* Srs, const int32_t* Prs, int mode, int n) {
  if (n <= 0) return;
  const Sizes s{off0, off1};
  const bool flag = mode == 1 || mode == -1;
  if (!Scols) {
    Scols = Dcols;
    Srs = Drs;
  }
  Mirror mirror("qm_DKn", Scols, Srs, mode != 0 && !flag ? n : 0);
  std::vector<double> W;
  merge(Dcols, Drs, Scols, Srs, Pcols, Prs, n, [&](int i, int j, int e, int q, int r) {
    const double* Se = second && mode == 0 ? second[e] : nullptr;
    const double* Sq = second && mode != 0 ? second[q] : nullptr;
    const double* Sji = nullptr;
    if (mode != 0 && i != j) Sji = flag ? second[q] + int64_t{s.n(i)} * s.m(j) : second[mirror.find(j, i)];
    qmk::dk_entry(D[e], Se, Sq, Sji, P[r], off0, off1, i, j, mode, x, W);
  });
}

}  // namespace qv
