// Products of basis matrices with the molecular basis functions and their
// coefficient gradients.
//
// The contraction is C_{row,l} (x) 1_(2l+1) per atom and l, so every kernel
// works block by block on the radial indices with the component carried
// along: (C^T F)_((j,m),q) = sum_i C[j n + i] F_((i,m),q). The two-sided
// kernels visit each unordered pair of blocks once (block A not after B),
// half-transform the pair's part of F into arena scratch of one pair's size
// and place the result by the symmetry of the packed operands; for a pair of
// different blocks the packed density counts for its mirror too (factor 2).
// Tested in tests/molbf/fock_products_test.cpp against the dense N x M
// contraction built there and central differences of the products.
#include "molbf/fock_products.hpp"

#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One atom shell: its row, l, components g, radial functions nl, MBF counts
// nc, no, nv (k = nc + no + nv), first basis function and the first MBF of
// its core, occupied and virtual parts.
struct Shell {
  int row, l, g, nl, nc, no, nv, k;
  int64_t ao, mc, mo, mv;
  // MBF index of expanded column q = j g + m of the shell.
  int64_t mbf(int q) const {
    if (q < g * nc) return mc + q;
    if (q < g * (nc + no)) return mo + q - g * nc;
    return mv + q - g * (nc + no);
  }
};

// First s function and count of s functions of one atom.
struct SBlock {
  int row, ns;
  int64_t ao;
};

int row_of(const MbfProductSets& s, int a) { return s.rows != nullptr ? s.rows[a] : a; }

std::vector<Shell> shells(const MbfProductSets& s) {
  std::vector<Shell> list;
  int64_t totals[2] = {0, 0};  // Nc, No
  for (int a = 0; a < s.natoms; ++a) {
    const int r = row_of(s, a);
    for (int l = 0; l <= s.L[r]; ++l) {
      totals[0] += int64_t{2 * l + 1} * s.c[r][l];
      totals[1] += int64_t{2 * l + 1} * s.o[r][l];
    }
  }
  int64_t ao = 0, mc = 0, mo = totals[0], mv = totals[0] + totals[1];
  for (int a = 0; a < s.natoms; ++a) {
    const int r = row_of(s, a);
    for (int l = 0; l <= s.L[r]; ++l) {
      Shell b{};
      b.row = r, b.l = l, b.g = 2 * l + 1, b.nl = s.n[r][l];
      b.nc = s.c[r][l], b.no = s.o[r][l], b.nv = s.v != nullptr ? s.v[r][l] : 0;
      b.k = b.nc + b.no + b.nv;
      b.ao = ao, b.mc = mc, b.mo = mo, b.mv = mv;
      ao += int64_t{b.g} * b.nl;
      mc += int64_t{b.g} * b.nc, mo += int64_t{b.g} * b.no, mv += int64_t{b.g} * b.nv;
      list.push_back(b);
    }
  }
  return list;
}

std::vector<SBlock> s_blocks(const MbfProductSets& s) {
  std::vector<SBlock> list;
  int64_t ao = 0;
  for (int a = 0; a < s.natoms; ++a) {
    const int r = row_of(s, a);
    if (s.L[r] < 0) continue;
    list.push_back({r, s.n[r][0], ao});
    for (int l = 0; l <= s.L[r]; ++l) ao += int64_t{2 * l + 1} * s.n[r][l];
  }
  return list;
}

bool counted(const MbfProductSets& s) { return s.o != nullptr && s.c != nullptr && s.natoms >= 1; }

// P ((i, m) of A) x ((j, m') of B), by columns, = F_AB (C_B (x) 1): the
// pair's block of the packed F times B's expanded functions.
void half(double* P, const double* F, const Shell& A, const Shell& B, const double* CB) {
  const int64_t rows = int64_t{A.g} * A.nl;
  for (int jb = 0; jb < B.k; ++jb)
    for (int mb = 0; mb < B.g; ++mb) {
      double* col = P + rows * (int64_t{jb} * B.g + mb);
      for (int64_t p = 0; p < rows; ++p) {
        double sum = 0.0;
        for (int ib = 0; ib < B.nl; ++ib)
          sum += F[packed_index(A.ao + p, B.ao + int64_t{ib} * B.g + mb)] * CB[int64_t{jb} * B.nl + ib];
        col[p] = sum;
      }
    }
}

// Q ((i, m') of B) x ((j, m) of A) = F_AB^T (C_A (x) 1).
void half_t(double* Q, const double* F, const Shell& A, const Shell& B, const double* CA) {
  const int64_t rows = int64_t{B.g} * B.nl;
  for (int ja = 0; ja < A.k; ++ja)
    for (int ma = 0; ma < A.g; ++ma) {
      double* col = Q + rows * (int64_t{ja} * A.g + ma);
      for (int64_t p = 0; p < rows; ++p) {
        double sum = 0.0;
        for (int ia = 0; ia < A.nl; ++ia)
          sum += F[packed_index(A.ao + int64_t{ia} * A.g + ma, B.ao + p)] * CA[int64_t{ja} * A.nl + ia];
        col[p] = sum;
      }
    }
}

// (C_A (x) 1)^T P at expanded (qa, qb), P from half().
double left(const double* P, const Shell& A, const double* CA, int qa, int qb) {
  const int ja = qa / A.g, ma = qa % A.g;
  const double* col = P + int64_t{A.g} * A.nl * qb;
  double sum = 0.0;
  for (int ia = 0; ia < A.nl; ++ia) sum += CA[int64_t{ja} * A.nl + ia] * col[int64_t{ia} * A.g + ma];
  return sum;
}

// y ((i, m) of B) = sum over atoms a of F((i, m) of B, s of a) c0_row(a).
void f_c0(double* y, const double* F, const Shell& B, const std::vector<SBlock>& sb, double* const* c0) {
  const int64_t rows = int64_t{B.g} * B.nl;
  for (int64_t p = 0; p < rows; ++p) {
    double sum = 0.0;
    for (const SBlock& a : sb)
      for (int t = 0; t < a.ns; ++t) sum += F[packed_index(B.ao + p, a.ao + t)] * c0[a.row][t];
    y[p] = sum;
  }
}

}  // namespace

void mbf_Cll(double* out, const double* block, int n, int k, int l) {
  if (n <= 0 || k <= 0 || l < 0) return;
  const int g = 2 * l + 1;
  const int64_t rows = int64_t{n} * g;
  for (int64_t i = 0; i < rows * k * g; ++i) out[i] = 0.0;
  for (int j = 0; j < k; ++j)
    for (int m = 0; m < g; ++m)
      for (int i = 0; i < n; ++i) out[(int64_t{j} * g + m) * rows + int64_t{i} * g + m] = block[int64_t{j} * n + i];
}

void mbf_Yll(const double* comp, double* block, int n, int k, int l) {
  if (n <= 0 || k <= 0 || l < 0) return;
  const int g = 2 * l + 1;
  const int64_t rows = int64_t{n} * g;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int m = 0; m < g; ++m) sum += comp[(int64_t{j} * g + m) * rows + int64_t{i} * g + m];
      block[int64_t{j} * n + i] += sum;
    }
}

void mbf_CnoFn(double* out, const double* F, double** const* C, const MbfProductSets& s, int a) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  const int64_t N = list.empty() ? 0 : list.back().ao + int64_t{list.back().g} * list.back().nl;
  const int64_t M = list.empty() ? 0 : list.back().mv + int64_t{list.back().g} * list.back().nv;
  for (const Shell& b : list) {
    const double* Cb = C[b.row][b.l];
    for (int q = 0; q < b.k * b.g; ++q) {
      const int j = q / b.g, m = q % b.g;
      const int64_t out_row = b.mbf(q);
      for (int col = 0; col < a; ++col) {
        double sum = 0.0;
        for (int i = 0; i < b.nl; ++i) sum += Cb[int64_t{j} * b.nl + i] * F[N * col + b.ao + int64_t{i} * b.g + m];
        out[M * col + out_row] = sum;
      }
    }
  }
}

void mbf_FnDo(const double* D, const double* F, double** const* G, double** const*, const MbfProductSets& s, int a) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  const int64_t N = list.empty() ? 0 : list.back().ao + int64_t{list.back().g} * list.back().nl;
  const int64_t M = list.empty() ? 0 : list.back().mv + int64_t{list.back().g} * list.back().nv;
  for (const Shell& b : list) {
    double* Gb = G[b.row][b.l];
    for (int j = 0; j < b.k; ++j)
      for (int i = 0; i < b.nl; ++i) {
        double sum = 0.0;
        for (int m = 0; m < b.g; ++m) {
          const int64_t mr = b.mbf(j * b.g + m), ar = b.ao + int64_t{i} * b.g + m;
          for (int col = 0; col < a; ++col) sum += F[N * col + ar] * D[M * col + mr];
        }
        Gb[int64_t{j} * b.nl + i] += sum;
      }
  }
}

void mbf_Cn0Fn(double* out, const double* f, double* const* c0, const MbfProductSets& s) {
  if (s.natoms < 1) return;
  double sum = 0.0;
  for (const SBlock& a : s_blocks(s))
    for (int t = 0; t < a.ns; ++t) sum += c0[a.row][t] * f[a.ao + t];
  *out = sum;
}

void mbf_FnD0(const double* x, const double* f, double* const* g0, const MbfProductSets& s) {
  if (s.natoms < 1) return;
  for (const SBlock& a : s_blocks(s))
    for (int t = 0; t < a.ns; ++t) g0[a.row][t] += *x * f[a.ao + t];
}

void mbf_Cn0(double* out, double* const* c0, const MbfProductSets& s) {
  if (s.natoms < 1) return;
  int64_t N = 0;
  for (int a = 0; a < s.natoms; ++a) {
    const int r = row_of(s, a);
    for (int l = 0; l <= s.L[r]; ++l) N += int64_t{2 * l + 1} * s.n[r][l];
  }
  for (int64_t i = 0; i < N; ++i) out[i] = 0.0;
  for (const SBlock& a : s_blocks(s))
    for (int t = 0; t < a.ns; ++t) out[a.ao + t] = c0[a.row][t];
}

void mbf_CnoFnnCno(double* out, const double* F, double** const* C, double** const* C2, const MbfProductSets& s) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  for (size_t ib = 0; ib < list.size(); ++ib)
    for (size_t ia = 0; ia <= ib; ++ia) {
      const Shell &A = list[ia], &B = list[ib];
      const int ka = A.k * A.g, kb = B.k * B.g;
      if (ka == 0 || kb == 0) continue;
      const int64_t size = int64_t{A.g} * A.nl * kb;
      double* P = arena_alloc<double>(2 * size);
      double* P2 = P + size;
      half(P, F, A, B, C[B.row][B.l]);
      if (C2 != nullptr) half(P2, F, A, B, C2[B.row][B.l]);
      for (int qb = 0; qb < kb; ++qb)
        for (int qa = 0; qa < ka; ++qa) {
          const double x = C2 == nullptr ? left(P, A, C[A.row][A.l], qa, qb)
                                         : left(P2, A, C[A.row][A.l], qa, qb) + left(P, A, C2[A.row][A.l], qa, qb);
          out[packed_index(A.mbf(qa), B.mbf(qb))] = x;
        }
      arena_free(P);
    }
}

void mbf_FnnCnoDoo(const double* D, const double* F, double** const* G, double** const* C, const MbfProductSets& s,
                   double x) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  for (size_t ib = 0; ib < list.size(); ++ib)
    for (size_t ia = 0; ia <= ib; ++ia) {
      const Shell &A = list[ia], &B = list[ib];
      const int ka = A.k * A.g, kb = B.k * B.g;
      if (ka == 0 || kb == 0) continue;
      const int64_t ra = int64_t{A.g} * A.nl, rb = int64_t{B.g} * B.nl;
      double* P = arena_alloc<double>(ra * kb + rb * ka + int64_t{ka} * kb);
      double* Q = P + ra * kb;
      double* DAB = Q + rb * ka;  // (qa, qb) at qa + ka qb
      const double mirror = ia == ib ? 1.0 : 2.0;
      for (int qb = 0; qb < kb; ++qb)
        for (int qa = 0; qa < ka; ++qa) DAB[qa + int64_t{ka} * qb] = mirror * D[packed_index(A.mbf(qa), B.mbf(qb))];
      half(P, F, A, B, C[B.row][B.l]);
      half_t(Q, F, A, B, C[A.row][A.l]);
      // G_A[ja, ia] += x sum_{m, qb} P((ia, m), qb) D((ja, m), qb).
      double* GA = G[A.row][A.l];
      for (int ja = 0; ja < A.k; ++ja)
        for (int i = 0; i < A.nl; ++i) {
          double sum = 0.0;
          for (int m = 0; m < A.g; ++m)
            for (int qb = 0; qb < kb; ++qb)
              sum += P[ra * qb + int64_t{i} * A.g + m] * DAB[int64_t{ja} * A.g + m + int64_t{ka} * qb];
          GA[int64_t{ja} * A.nl + i] += x * sum;
        }
      // G_B[jb, ib] += x sum_{m', qa} Q((ib, m'), qa) D(qa, (jb, m')).
      double* GB = G[B.row][B.l];
      for (int jb = 0; jb < B.k; ++jb)
        for (int i = 0; i < B.nl; ++i) {
          double sum = 0.0;
          for (int m = 0; m < B.g; ++m)
            for (int qa = 0; qa < ka; ++qa)
              sum += Q[rb * qa + int64_t{i} * B.g + m] * DAB[qa + int64_t{ka} * (int64_t{jb} * B.g + m)];
          GB[int64_t{jb} * B.nl + i] += x * sum;
        }
      arena_free(P);
    }
}

void mbf_CnoFnnCn0(double* out, const double* F, double** const* C, double** const* C2, double* const* c0,
                   double* const* c02, const MbfProductSets& s) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  const std::vector<SBlock> sb = s_blocks(s);
  for (const Shell& b : list) {
    const int64_t rows = int64_t{b.g} * b.nl;
    if (b.k == 0 || rows == 0) continue;
    double* y = arena_alloc<double>(2 * rows);
    double* y2 = y + rows;
    f_c0(y, F, b, sb, c0);
    if (C2 != nullptr) f_c0(y2, F, b, sb, c02);
    for (int q = 0; q < b.k * b.g; ++q) {
      const int j = q / b.g, m = q % b.g;
      double sum = 0.0;
      for (int i = 0; i < b.nl; ++i) {
        const int64_t p = int64_t{i} * b.g + m;
        if (C2 == nullptr)
          sum += C[b.row][b.l][int64_t{j} * b.nl + i] * y[p];
        else
          sum += C[b.row][b.l][int64_t{j} * b.nl + i] * y2[p] + C2[b.row][b.l][int64_t{j} * b.nl + i] * y[p];
      }
      out[b.mbf(q)] = sum;
    }
    arena_free(y);
  }
}

void mbf_FnnCn0Do(const double* d, const double* F, double* const* c0, double** const* G, double** const*,
                  const MbfProductSets& s) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  const std::vector<SBlock> sb = s_blocks(s);
  for (const Shell& b : list) {
    const int64_t rows = int64_t{b.g} * b.nl;
    if (b.k == 0 || rows == 0) continue;
    double* y = arena_alloc<double>(rows);
    f_c0(y, F, b, sb, c0);
    double* Gb = G[b.row][b.l];
    for (int j = 0; j < b.k; ++j)
      for (int i = 0; i < b.nl; ++i) {
        double sum = 0.0;
        for (int m = 0; m < b.g; ++m) sum += y[int64_t{i} * b.g + m] * d[b.mbf(j * b.g + m)];
        Gb[int64_t{j} * b.nl + i] += sum;
      }
    arena_free(y);
  }
}

void mbf_FnnCnoDo(const double* d, const double* F, double* const* g0, double** const* C, const MbfProductSets& s) {
  if (!counted(s)) return;
  const std::vector<Shell> list = shells(s);
  const std::vector<SBlock> sb = s_blocks(s);
  for (const Shell& b : list) {
    const int64_t rows = int64_t{b.g} * b.nl;
    if (b.k == 0 || rows == 0) continue;
    double* z = arena_alloc<double>(rows);
    for (int i = 0; i < b.nl; ++i)
      for (int m = 0; m < b.g; ++m) {
        double sum = 0.0;
        for (int j = 0; j < b.k; ++j) sum += C[b.row][b.l][int64_t{j} * b.nl + i] * d[b.mbf(j * b.g + m)];
        z[int64_t{i} * b.g + m] = sum;
      }
    for (const SBlock& a : sb)
      for (int t = 0; t < a.ns; ++t) {
        double sum = 0.0;
        for (int64_t p = 0; p < rows; ++p) sum += F[packed_index(b.ao + p, a.ao + t)] * z[p];
        g0[a.row][t] += sum;
      }
    arena_free(z);
  }
}

void mbf_Cn0FnnCn0(double* out, const double* F, double* const* c0, const MbfProductSets& s) {
  if (s.natoms < 1) return;
  const std::vector<SBlock> sb = s_blocks(s);
  double sum = 0.0;
  for (size_t ia = 0; ia < sb.size(); ++ia)
    for (size_t ib = 0; ib <= ia; ++ib) {
      const SBlock &a = sb[ia], &b = sb[ib];
      double pair = 0.0;
      for (int u = 0; u < b.ns; ++u)
        for (int t = 0; t < a.ns; ++t) pair += c0[b.row][u] * F[packed_index(b.ao + u, a.ao + t)] * c0[a.row][t];
      sum += ib == ia ? pair : 2.0 * pair;
    }
  *out = sum;
}

void mbf_FnnCn0D00(const double* x, const double* F, double* const* c0, double* const* g0, const MbfProductSets& s) {
  if (s.natoms < 1) return;
  const std::vector<SBlock> sb = s_blocks(s);
  for (const SBlock& b : sb)
    for (int u = 0; u < b.ns; ++u) {
      double sum = 0.0;
      for (const SBlock& a : sb)
        for (int t = 0; t < a.ns; ++t) sum += F[packed_index(b.ao + u, a.ao + t)] * c0[a.row][t];
      g0[b.row][u] += *x * sum;
    }
}

}  // namespace qv
