// Sparse two-centre J and K: the walk of every pair (i, j), j != i, with the
// entry kernels of the stored form; two-density products as sums of the
// one-density kernels, which are linear in each density.
// Tests: tests/models/qm/fock/direct_sparse_jk_test.cpp.
#include "models/qm/fock/sparse_jk_n.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/fock/entry_kernels.hpp"

namespace qv {

namespace {

// Inputs, function offsets and work arrays of one routine call. The arrays are reused from pair to
// pair, so a pointer into one of them holds only until that array is sized again.
struct Pairs {
  const double* X;
  const int32_t* Z;
  const char* b;
  std::vector<int32_t> off0, off1;
  std::vector<double> T, P, Q, W;
  Pairs(const double* x, const int32_t* z, const char* qmdata, int n, const char* routine)
      : X(x), Z(z), b(qmdata), off0(n + 1), off1(n + 1) {
    qmk::function_offsets(off0.data(), off1.data(), Z, b, n, routine);
  }
  // Length of the first part of a mixed pair block, set-0 functions of i by set-1 functions of j,
  // and so the offset of the second part. With 4 and 6 functions the second part starts at double
  // 24. The product is formed in 64 bits.
  int64_t second(int i, int j) const { return int64_t{off0[i + 1] - off0[i]} * (off1[j + 1] - off1[j]); }
  static double* sized(std::vector<double>& v, int64_t length) {
    // Clears values left by the previous pair. The minimum of one double keeps the pointer usable
    // when a block has no elements.
    v.assign(static_cast<size_t>(std::max<int64_t>(1, length)), 0.0);
    return v.data();
  }
  // Every pair (i, j), j != i, of the list: use(i, j, entry).
  template <class Use>
  void walk(const int32_t* cols, const int32_t* rs, int n, Use use) {
    // The entry number e goes along because the K tables are indexed by it; the J callers index by
    // atom and ignore it.
    for (int i = 0; i < n; ++i)
      for (int e = rs[i]; e < rs[i + 1]; ++e)
        if (cols[e] != i) use(i, cols[e], e);
  }
  // Computes the pair's tensor into T and returns T's storage, which the next call overwrites, so
  // it must be contracted before the walk moves on.
  double* tensor(int i, int j, int term, int sign) {
    double* t = sized(T, qmk::entry_doubles(Z, b, i, j, term));
    qmk::tensor_entry(t, X, Z, b, nullptr, nullptr, i, j, term, sign);
    return t;
  }
  // Contracts the density product p with the tensor derivatives. Term and sign must be those used
  // for the matching Fock matrix (-1 for J, 1 for K), or the gradient belongs to another energy.
  void gradient(double* G, const double* p, int i, int j, int term, int sign) {
    qmk::gradient_entry(G, p, X, Z, b, nullptr, nullptr, i, j, term, sign);
  }
};

}  // namespace

void qm_FJ0s(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n) {
  // Returns before Pairs sizes its offset vectors by n + 1, which a negative n would turn into a
  // bad length.
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_FJ0s");
  w.walk(cols, rs, n, [&](int i, int j, int) {
    qmk::fj_entry(F, D, w.tensor(i, j, 0, -1), w.off0.data(), w.off1.data(), i, j, 0, w.W);
  });
}

void qm_FJ1s(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n, int direction) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_FJ1s");
  // Mode 0 means term 0 in the entry kernels, so a direction of 0 must become -1.
  const int mode = direction < 1 ? -1 : 1;
  w.walk(cols, rs, n, [&](int i, int j, int) {
    qmk::fj_entry(F, D, w.tensor(i, j, 1, -1), w.off0.data(), w.off1.data(), i, j, mode, w.W);
  });
}

void qm_RxJ0s(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
              const char* qmdata, const int32_t* cols, const int32_t* rs, int n) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_RxJ0s");
  w.walk(cols, rs, n, [&](int i, int j, int) {
    // The density product has the length of the pair's tensor, element for element, which lets the
    // gradient kernel contract the two.
    double* p = Pairs::sized(w.P, qmk::entry_doubles(Z, qmdata, i, j, 0));
    qmk::dj_entry(D, D2, p, w.off0.data(), w.off1.data(), i, j, 0, w.W);
    w.gradient(G, p, i, j, 0, -1);
  });
}

void qm_RxJ1s(double* G, const double* const* M, const double* const* D, const double* const* M2,
              const double* const* D2, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
              const int32_t* rs, int n) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_RxJ1s");
  w.walk(cols, rs, n, [&](int i, int j, int) {
    const int64_t len = qmk::entry_doubles(Z, qmdata, i, j, 1);
    double* p = Pairs::sized(w.P, len);
    // D2 alone decides, so M2 must be given with it; M2 without D2 is ignored.
    if (D2) {  // 2 (M2 D + M D2)
      double* q = Pairs::sized(w.Q, len);
      // Each set-0 density meets the mixed density of the other pair. With M2 = M and D2 = D both
      // calls give the one-density product and the sum is twice that. Q keeps the second product
      // apart until it is added.
      qmk::dj_entry(D, M2, p, w.off0.data(), w.off1.data(), i, j, 1, w.W);
      qmk::dj_entry(D2, M, q, w.off0.data(), w.off1.data(), i, j, 1, w.W);
      for (int64_t k = 0; k < len; ++k) p[k] += q[k];
    } else {
      qmk::dj_entry(D, M, p, w.off0.data(), w.off1.data(), i, j, 1, w.W);
    }
    w.gradient(G, p, i, j, 1, -1);
  });
}

void qm_FK0(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_FK0");
  w.walk(cols, rs, n, [&](int i, int j, int e) {
    // A term-0 entry is a single block, so both second-part pointers are null.
    qmk::fk_entry(F[e], nullptr, D[e], nullptr, w.tensor(i, j, 0, 1), w.off0.data(), w.off1.data(), i, j, 0, w.W);
  });
}

void qm_FK1(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n, int direction) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_FK1");
  const int mode = direction < 1 ? -1 : 1;
  w.walk(cols, rs, n, [&](int i, int j, int e) {
    // Only the mixed matrix has a second part: the Fock matrix for mode 1, the density for mode
    // -1. The set-0 matrix gets null in its place.
    double* Fji = mode > 0 ? F[e] + w.second(i, j) : nullptr;
    const double* Dji = mode < 0 ? D[e] + w.second(i, j) : nullptr;
    qmk::fk_entry(F[e], Fji, D[e], Dji, w.tensor(i, j, 1, 1), w.off0.data(), w.off1.data(), i, j, mode, w.W);
  });
}

void qm_RxK0(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
             const char* qmdata, double x, const int32_t* cols, const int32_t* rs, int n) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_RxK0");
  w.walk(cols, rs, n, [&](int i, int j, int e) {
    double* p = Pairs::sized(w.P, qmk::entry_doubles(Z, qmdata, i, j, 0));
    // D2 may be a null table, so it is tested before its entry e is read.
    qmk::dk_entry(D[e], D2 ? D2[e] : nullptr, nullptr, nullptr, p, w.off0.data(), w.off1.data(), i, j, 0, x, w.W);
    w.gradient(G, p, i, j, 0, 1);
  });
}

void qm_RxK1(double* G, const double* const* M, const double* const* D, const double* const* M2,
             const double* const* D2, const double* X, double x, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n) {
  if (n <= 0) return;
  Pairs w(X, Z, qmdata, n, "qm_RxK1");
  w.walk(cols, rs, n, [&](int i, int j, int e) {
    double* p = Pairs::sized(w.P, qmk::entry_doubles(Z, qmdata, i, j, 1));
    const int64_t s = w.second(i, j);
    if (D2) {  // (D2, M) + (D, M2)
      // Both products collect in the same p, cleared once above, so no second array is needed as
      // in qm_RxJ1s. The set-0 density goes in as one block, the mixed one as its two parts.
      qmk::dk_entry(D2[e], nullptr, M[e], M[e] + s, p, w.off0.data(), w.off1.data(), i, j, 1, x, w.W);
      qmk::dk_entry(D[e], nullptr, M2[e], M2[e] + s, p, w.off0.data(), w.off1.data(), i, j, 1, x, w.W);
    } else {
      qmk::dk_entry(D[e], nullptr, M[e], M[e] + s, p, w.off0.data(), w.off1.data(), i, j, 1, x, w.W);
    }
    w.gradient(G, p, i, j, 1, 1);
  });
}

}  // namespace qv
