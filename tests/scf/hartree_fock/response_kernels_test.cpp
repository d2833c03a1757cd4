// Perturbation-response kernels against plain dense loops over the
// definitions (n = 6 orbitals, 2 occupied, two perturbations, random
// orbitals and matrices), the closed forms (U = 0 gives a zero
// density, S = 1 gives -Co Co^T), count 0 touching no record, and the
// Hessian pair kernels updating only the lower triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

// Orbitals 0 and 1 are occupied and 2 to 5 virtual, so column no + a of C is virtual orbital a.
// The kernels take the same split through n and no.
constexpr int n = 6, no = 2, nv = n - no, count = 2;
// Sizes in doubles per perturbation: np = 21 for a packed 6 x 6 triangle, po = 3 for a packed
// occupied block, nvo = 8 for a full virtual by occupied block.
constexpr int64_t np = n * (n + 1) / 2, po = no * (no + 1) / 2, nvo = nv * no;

using Dense = std::vector<double>;  // full, column by column

// Fixed data, the same on every run; the phase a tells the matrices apart. The sine alone would
// give C rank 2, since sin(x + y) splits into two products; the cosine of k squared breaks that.
double wave(int k, double a) { return std::sin(0.71 * k + a) + 0.1 * std::cos(1.3 * k * k + a); }

// The seed 7 p + q differs for each pair q <= p as long as m <= 7, so a swapped element shows up
// as a wrong value.
Dense symmetric(int m, double a) {
  Dense M(m * m);
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) M[p + q * m] = M[q + p * m] = wave(7 * p + q, a);
  return M;
}
// Lower triangle row by row: (p, q) with q <= p lands at p (p + 1) / 2 + q, so (2, 1) is entry 4.
// Off-diagonal elements are stored once, without a factor.
std::vector<double> packed(const Dense& M, int m) {
  std::vector<double> P;
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) P.push_back(M[p + q * m]);
  return P;
}
// (A^T B)(a, b): column a of A dotted with column b of B (n rows).
double xty(const Dense& A, int a, const Dense& B, int b) {
  double s = 0.0;
  for (int r = 0; r < n; ++r) s += A[r + a * n] * B[r + b * n];
  return s;
}
Dense times(const Dense& M, const Dense& C) {  // M (n x n) C (n x n)
  Dense T(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) T[i + j * n] += M[i + k * n] * C[k + j * n];
  return T;
}

// Keeps each input twice, dense in memory for the expected values and as a record for the kernels.
// C is not orthonormal, so the checks hold for the bare formulas and cannot lean on C^T S C = 1.
class ResponseKernels : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    C.resize(n * n);
    for (int k = 0; k < n * n; ++k) C[k] = wave(k, 0.3);
    for (int k = 0; k < n; ++k) e.push_back(-1.0 + 0.4 * k);
    disk_write("C", 0, C.data(), 8 * n * n);
    disk_write("e", 0, e.data(), 8 * n);
    for (int i = 0; i < count; ++i) {
      F.push_back(symmetric(n, 1.0 + i));
      Sao.push_back(symmetric(n, 2.5 + i));
      F1.push_back(symmetric(n, 4.0 + i));
      put("F", i * np, packed(F[i], n));
      put("Sao", i * np, packed(Sao[i], n));
      put("F1", i * np, packed(F1[i], n));
    }
  }
  // The position counts doubles, not bytes. Only a write at 0 allocates, with room for all
  // perturbations, so perturbation 0 has to be put first.
  void put(const char* r, int64_t at, const std::vector<double>& v) {
    if (at == 0) disk_alloc(r, 8 * count * np);
    disk_write(r, 8 * at, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  std::vector<double> get(const char* r, int64_t at, int64_t size) {
    std::vector<double> v(size);
    disk_read(r, 8 * at, v.data(), 8 * size);
    return v;
  }
  Dense C;
  std::vector<double> e;
  std::vector<Dense> F, Sao, F1;
};

TEST_F(ResponseKernels, RightHandSidesAndOccupiedBlocks) {
  // Offsets and strides leave gaps on purpose: Y blocks sit at 3..10 and 12..19, W and S blocks at
  // 5..7 and 10..12. A kernel that assumed contiguous blocks would miss them.
  const int64_t offY = 3, offW = 5, strY = nvo + 1, strW = po + 2;
  for (const char* r : {"Y", "W", "S"}) disk_alloc(r, 8 * 64);
  scfF0nnx("Y", "W", "S", "F", "Sao", "C", "e", offY, offW, strY, strW, n, no, count);
  std::vector<std::vector<double>> Y0(count), W0(count);
  for (int i = 0; i < count; ++i) {
    const Dense FC = times(F[i], C), SC = times(Sao[i], C);
    const auto Y = get("Y", offY + i * strY, nvo), W = get("W", offW + i * strW, po), S = get("S", offW + i * strW, po);
    // Kept because scfF1nnx adds to these same records; its share is checked as the change from
    // here.
    Y0[i] = Y;
    W0[i] = W;
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a)
        EXPECT_NEAR(Y[a + j * nv], xty(C, no + a, FC, j) - xty(C, no + a, SC, j) * e[j], 1e-12);
    for (int p = 0; p < no; ++p)
      for (int q = 0; q <= p; ++q) {
        EXPECT_NEAR(S[p * (p + 1) / 2 + q], xty(C, p, SC, q), 1e-12);
        // The mean of the two orbital energies keeps W symmetric, so its packed triangle is
        // enough; Y above uses the occupied energy e[j] alone.
        EXPECT_NEAR(W[p * (p + 1) / 2 + q], xty(C, p, FC, q) - 0.5 * (e[p] + e[q]) * xty(C, p, SC, q), 1e-12);
      }
  }
  // Must follow scfF0nnx, whose results it builds on. Y gains the whole F1 term, W only half of
  // it.
  scfF1nnx("Y", "W", "F1", "C", offY, offW, strY, strW, n, no, count);
  for (int i = 0; i < count; ++i) {
    const Dense F1C = times(F1[i], C);
    const auto Y = get("Y", offY + i * strY, nvo), W = get("W", offW + i * strW, po);
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a) EXPECT_NEAR(Y[a + j * nv], Y0[i][a + j * nv] + xty(C, no + a, F1C, j), 1e-12);
    for (int p = 0; p < no; ++p)
      for (int q = 0; q <= p; ++q)
        EXPECT_NEAR(W[p * (p + 1) / 2 + q], W0[i][p * (p + 1) / 2 + q] + 0.5 * xty(C, p, F1C, q), 1e-12);
  }
}

TEST_F(ResponseKernels, DensitiesAndResponseProducts) {
  disk_alloc("U", 8 * count * nvo);
  std::vector<double> U(count * nvo);
  for (int k = 0; k < count * nvo; ++k) U[k] = wave(k, 5.0);
  disk_write("U", 0, U.data(), 8 * count * nvo);
  disk_alloc("D", 8 * count * np);
  scfDnnx("D", "C", "U", 0, nvo, n, no, count);
  disk_alloc("G", 8 * count * nvo);
  scfFnnx("G", "U", "F1", "C", "e", 0, nvo, n, no, count);
  for (int i = 0; i < count; ++i) {
    const auto D = get("D", i * np, np), G = get("G", i * nvo, nvo);
    const double* u = U.data() + i * nvo;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) {
        // Both orders of each virtual-occupied product enter, which makes D symmetric. The
        // diagonal is not halved: for p = q the two products are equal and count twice.
        double want = 0.0;
        for (int a = 0; a < nv; ++a)
          for (int j = 0; j < no; ++j)
            want += u[a + j * nv] * (C[p + (no + a) * n] * C[q + j * n] + C[p + j * n] * C[q + (no + a) * n]);
        EXPECT_NEAR(D[p * (p + 1) / 2 + q], want, 1e-12);
      }
    const Dense F1C = times(F1[i], C);
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a)
        EXPECT_NEAR(G[a + j * nv], xty(C, no + a, F1C, j) + (e[no + a] - e[j]) * u[a + j * nv], 1e-12);
  }
  // U = 0: a zero density; S = 1: -Co Co^T.
  disk_write("U", 0, std::vector<double>(count * nvo, 0.0).data(), 8 * count * nvo);
  // D still holds the density of the nonzero U, so the exact zeros below also show that the kernel
  // overwrites its output.
  scfDnnx("D", "C", "U", 0, nvo, n, no, count);
  EXPECT_EQ(get("D", 0, count * np), std::vector<double>(count * np, 0.0));
  // The 2 x 2 unit matrix packed as (0,0), (1,0), (1,1).
  const std::vector<double> unit = {1.0, 0.0, 1.0};
  disk_alloc("So", 8 * count * po);
  for (int i = 0; i < count; ++i) disk_write("So", 8 * i * po, unit.data(), 8 * po);
  scfS0nnx("D", "C", "So", 0, po, n, no, count);
  // Reads the second perturbation, which starts at double 21, so the stride between densities is
  // checked too.
  const auto D = get("D", np, np);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q)
      EXPECT_NEAR(D[p * (p + 1) / 2 + q], -(C[p] * C[q] + C[p + n] * C[q + n]), 1e-12);
}

TEST_F(ResponseKernels, HessianPairTermsAndEmptyCounts) {
  // count 0: none of these records exists, nothing is read or written.
  scfF0nnx("y", "w", "s", "f", "sao", "c", "e0", 0, 0, 1, 1, n, no, 0);
  scfF1nnx("y", "w", "f1", "c", 0, 0, 1, 1, n, no, 0);
  scfS0nnx("d", "c", "s", 0, 1, n, no, 0);
  scfDnnx("d", "c", "u", 0, 1, n, no, 0);
  scfFnnx("g", "u", "f1", "c", "e0", 0, 1, n, no, 0);
  scfSooxWooy("h", "s", "w", 0, 1, no, 2.0, 0);
  scfDvoxFvoy("h", "x", "y", 0, 1, nv, 2.0, no, 0);
  const int m = 3;
  // H starts at 1 rather than 0, so the final check shows that both kernels add to what is there.
  std::vector<double> H(m * (m + 1) / 2, 1.0), S(m * po), W(m * po), X(m * nvo), Y(m * nvo);
  for (int k = 0; k < m * po; ++k) S[k] = wave(k, 1.1), W[k] = wave(k, 2.2);
  for (int k = 0; k < m * nvo; ++k) X[k] = wave(k, 3.3), Y[k] = wave(k, 4.4);
  disk_write("H", 0, H.data(), 8 * 6);
  for (const auto& [r, v] : {std::pair{"S", &S}, {"W", &W}, {"X", &X}, {"Y", &Y}})
    disk_write(r, 0, v->data(), 8 * static_cast<int64_t>(v->size()));
  // Both calls update the same H: this one subtracts its factor times the traces, the next adds
  // its factor times the dot products. The factors 2.0 and 0.5 differ, so exchanging them would
  // show.
  scfSooxWooy("H", "S", "W", 0, po, no, 2.0, m);
  scfDvoxFvoy("H", "X", "Y", 0, nvo, nv, 0.5, no, m);
  const auto got = get("H", 0, 6);
  // The packed entry s[1] stands for both (1,0) and (0,1), hence its factor 2.
  auto tr = [&](int k, int l) {  // full trace of packed 2 x 2 blocks
    const double *s = &S[k * po], *w = &W[l * po];
    return s[0] * w[0] + 2.0 * s[1] * w[1] + s[2] * w[2];
  };
  auto dt = [&](int k, int l) {
    double t = 0.0;
    for (int x = 0; x < nvo; ++x) t += X[k * nvo + x] * Y[l * nvo + x];
    return t;
  };
  // Each pair sums both orders (k, l) and (l, k), also on the diagonal, where k = l gives 1 - 4
  // tr(k, k) + dt(k, k).
  for (int k = 0; k < m; ++k)
    for (int l = 0; l <= k; ++l)
      EXPECT_NEAR(got[k * (k + 1) / 2 + l], 1.0 - 2.0 * (tr(k, l) + tr(l, k)) + 0.5 * (dt(l, k) + dt(k, l)), 1e-12);
}

}  // namespace
}  // namespace qv
