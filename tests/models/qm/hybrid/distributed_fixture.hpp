// A small molecule for the distributed hybrid-orbital kernels: five atoms
// of 4, 1, 4, 1 and 1 functions, a random symmetric Hamiltonian over the 11
// functions (diagonal spread so that no group has equal orbital energies),
// random orthonormal hybrid blocks, and four orbital groups over several
// atoms: {0, 4, 5, 6} (atoms 0, 1, 2), {1, 2, 7} (0, 2), {3, 9, 10}
// (0, 3, 4) and {8} (2; wholly occupied), with 2, 1, 1 and 1 occupied.
// Sparse atom-pair matrices are built from packed matrices over any
// pattern (entry (i, k) row by row).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test_hybrid {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

inline const Ints kOff{0, 4, 5, 9, 10, 11};
constexpr int kN = 5, kNf = 11, kG = 4;
inline const Ints kMembers{0, 4, 5, 6, 1, 2, 7, 3, 9, 10, 8};
inline const Ints kGroups{0, 4, 7, 10, 11}, kOcc{2, 1, 1, 1};
inline const Ints kAtomLists{0, 1, 2, 0, 2, 0, 3, 4, 2}, kAtomListOff{0, 3, 5, 8, 9};

// (position, group) per hybrid.
inline Ints group_map() {
  Ints map(2 * kNf);
  for (int g = 0; g < kG; ++g)
    for (int p = kGroups[g]; p < kGroups[g + 1]; ++p)
      map[2 * kMembers[p]] = p - kGroups[g], map[2 * kMembers[p] + 1] = g;
  return map;
}

// Blocks of given sizes with their pointer table.
struct Blocks {
  std::vector<Vec> b;
  std::vector<double*> p;
  Blocks() = default;
  explicit Blocks(const std::vector<int64_t>& sizes) : b(sizes.size()), p(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) b[i].assign(sizes[i], 0.0), p[i] = b[i].data();
  }
  Blocks(const Blocks& o) : b(o.b), p(o.b.size()) { relink(); }
  Blocks& operator=(const Blocks& o) {
    b = o.b, p.resize(b.size());
    relink();
    return *this;
  }
  void relink() {
    for (size_t i = 0; i < b.size(); ++i) p[i] = b[i].data();
  }
  double* const* w() { return p.data(); }
  const double* const* r() const { return p.data(); }
  void clear() {
    for (Vec& v : b) std::fill(v.begin(), v.end(), 0.0);
  }
  Vec flat() const {
    Vec f;
    for (const Vec& v : b) f.insert(f.end(), v.begin(), v.end());
    return f;
  }
  void set(const Vec& f) {
    size_t k = 0;
    for (Vec& v : b)
      for (double& x : v) x = f[k++];
  }
};

inline std::vector<int64_t> square_sizes(const Ints& off) {
  std::vector<int64_t> s;
  for (size_t i = 0; i + 1 < off.size(); ++i) s.push_back(int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]));
  return s;
}

inline std::vector<int64_t> packed_sizes(const Ints& off) {
  std::vector<int64_t> s;
  for (size_t i = 0; i + 1 < off.size(); ++i) s.push_back(packed_size(off[i + 1] - off[i]));
  return s;
}

inline Vec random_symmetric(std::mt19937& g, int n, double spread) {
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  Vec H(packed_size(n));
  for (double& x : H) x = u(g);
  for (int q = 0; q < n; ++q) H[packed_size(q) + q] = -1.0 + spread * q;
  return H;
}

// Orthonormal blocks C0 R(t) from the identity, t random.
inline Blocks random_blocks(std::mt19937& g) {
  Blocks C(square_sizes(kOff));
  for (int i = 0; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    for (int k = 0; k < m; ++k) C.b[i][k + k * m] = 1.0;
  }
  int nt = 0;
  for (int i = 0; i < kN; ++i) nt += (kOff[i + 1] - kOff[i]) * (kOff[i + 1] - kOff[i] - 1) / 2;
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec t(nt);
  for (double& x : t) x = u(g);
  qm_Ctaa_1p(C.w(), nullptr, C.r(), t.data(), nullptr, kOff.data(), kN);
  return C;
}

// A compressed-row atom pattern with its blocks.
struct Sparse {
  Ints cols, rows;
  Blocks data;
};

// Blocks of the packed P in the pattern (cols, rows).
inline Sparse sparse_from(const Vec& P, const Ints& cols, const Ints& rows) {
  Sparse S{cols, rows, {}};
  std::vector<int64_t> sizes;
  for (int i = 0; i < kN; ++i)
    for (int e = rows[i]; e < rows[i + 1]; ++e)
      sizes.push_back(int64_t{kOff[i + 1] - kOff[i]} * (kOff[cols[e] + 1] - kOff[cols[e]]));
  S.data = Blocks(sizes);
  for (int i = 0; i < kN; ++i)
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], nk = kOff[k + 1] - kOff[k];
      for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
        for (int b = 0; b < nk; ++b) S.data.b[e][a * nk + b] = P[packed_index(kOff[i] + a, kOff[k] + b)];
    }
  return S;
}

// Every pair j <= i.
inline void lower_pattern(Ints& cols, Ints& rows) {
  cols.clear(), rows.assign(1, 0);
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j <= i; ++j) cols.push_back(j);
    rows.push_back(static_cast<int32_t>(cols.size()));
  }
}

}  // namespace qv::test_hybrid
