// A dense repulsion tensor with the full eightfold symmetry over the
// combined functions of a small molecule, the streams written from it, and
// which index combinations the streams hold (from the block kinds of the
// stream tables, by the labels of the four functions).
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "models/qm/fock/stream_blocks.hpp"

namespace qv::test {

struct Molecule3 {
  // Atoms: set-0 blocks of 1, 4, 4 functions; set-1 blocks of 4, 4, 0.
  static constexpr int N = 3;
  int32_t off[7] = {0, 1, 5, 9, 13, 17, 17};
  int n = 17;
  std::vector<double> V;  // n^4, (a b | c d) at a + n (b + n (c + n d))
  explicit Molecule3(unsigned seed) : V(size_t(n) * n * n * n) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int d = 0; d < n; ++d)
      for (int c = 0; c <= d; ++c)
        for (int b = 0; b < n; ++b)
          for (int a = 0; a <= b; ++a) {
            if (qmf::pk(b, a) > qmf::pk(d, c)) continue;
            const double x = u(g);
            const int p[8][4] = {{a, b, c, d}, {b, a, c, d}, {a, b, d, c}, {b, a, d, c},
                                 {c, d, a, b}, {d, c, a, b}, {c, d, b, a}, {d, c, b, a}};
            for (const auto& q : p) at(q[0], q[1], q[2], q[3]) = x;
          }
  }
  double& at(int a, int b, int c, int d) { return V[a + size_t(n) * (b + size_t(n) * (c + size_t(n) * d))]; }
  int atom(int f) const {
    for (int i = 0; i < N; ++i)
      if ((f >= off[i] && f < off[i + 1]) || (f >= off[N + i] && f < off[N + i + 1])) return i;
    return -1;
  }
  int set(int f) const { return f >= off[N] ? 1 : 0; }
  // Written from V in the order of the walk.
  std::vector<double> stream(qmf::Stream s, int option) {
    std::vector<double> R(size_t(qmf::walk(s, off, N, option, [](const qmf::Block&, int64_t) {})) + 1, 0.0);
    std::vector<double> B(size_t(n) * n * n * n);
    qmf::walk(s, off, N, option, [&](const qmf::Block& b, int64_t p) {
      for (int w = 0; w < b.w.n; ++w)
        for (int z = 0; z < b.z.n; ++z)
          for (int y = 0; y < b.y.n; ++y)
            for (int x = 0; x < b.x.n; ++x)
              B[x + b.x.n * (y + b.y.n * (z + b.z.n * w))] = at(b.x.first + x, b.y.first + y, b.z.first + z, b.w.first + w);
      qmf::unpack(b, R.data() + p, B.data(), 0);
    });
    return R;
  }
  // A pair of functions on one atom; plain when of one set as well.
  bool one_atom(int a, int b) const { return atom(a) == atom(b); }
  // Held by term 0 (and term 1 when asked) of the streams.
  bool held(int a, int b, int c, int d, int option, bool term1) const {
    const bool set0 = set(a) + set(b) + set(c) + set(d) == 0;
    if (one_atom(a, b) && one_atom(c, d) && (term1 || set0)) return true;
    if ((option & 4) && set0) {
      auto hybrid = [&](int p, int q, int r, int s) {
        return atom(p) != atom(q) && one_atom(r, s) && (atom(r) == atom(p) || atom(r) == atom(q));
      };
      return hybrid(a, b, c, d) || hybrid(c, d, a, b);
    }
    return false;
  }
};

}  // namespace qv::test
