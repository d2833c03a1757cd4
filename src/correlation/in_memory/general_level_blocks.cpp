// The general-level spin-orbital coupling blocks over string change lists.
//
// Determinant (I, A): the creators of the particles in descending order,
// then the annihilators of the holes in ascending order, on the reference.
// An element's sign is (-1) to the positions of the orbitals taken out (in
// the strings they leave) and put in (in the strings they enter); a pair
// put in adds 1 (its second member enters after the first), and the
// occupied one-electron block has one factor -1 more. Each pair of blocks
// between two levels walks the determinants of the lower level once, so a
// block and its transpose visit the same terms: the gather form adds into
// the lower level, the scatter form into the higher.
// Test: tests/correlation/in_memory/general_level_blocks_test.cpp (against
// the fixed-level blocks at levels 1 and 2, pairs of transposes, symmetry),
// and the CI energies of tests/decks/correlation against psi4.
#include "correlation/in_memory/general_level_blocks.hpp"

#include <cstdint>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

inline int64_t level_size(int No, int Nv, int m) { return so_binomial(No, m) * so_binomial(Nv, m); }

// Hole and particle change lists of the walked level m; free in stack order.
struct Walk {
  StringChanges holes, particles;
  int64_t nv_low, nv_high;  // particle strides of the walked and the other level
};

Walk walk(int No, int Nv, int m, int hole_out, int hole_in, int part_out, int part_in, int other) {
  Walk w{};
  w.holes = so_changes(No, m, hole_out, hole_in);
  w.particles = so_changes(Nv, m, part_out, part_in);
  w.nv_low = so_binomial(Nv, m);
  w.nv_high = so_binomial(Nv, other);
  return w;
}

void release(Walk& w) { arena_free(w.holes.block); }

// Calls f(low index, high index, value) for every coupled pair; value(h, p)
// gives the element (without the signs) of a hole and a particle change.
template <class V, class F>
void couple(const Walk& w, V value, F f) {
  for (int64_t I = 0; I < w.holes.strings; ++I)
    for (int64_t hc = w.holes.first[I]; hc < w.holes.first[I + 1]; ++hc) {
      const StringChange& h = w.holes.change[hc];
      for (int64_t A = 0; A < w.particles.strings; ++A) {
        const int64_t low = I * w.nv_low + A;
        for (int64_t pc = w.particles.first[A]; pc < w.particles.first[A + 1]; ++pc) {
          const StringChange& p = w.particles.change[pc];
          const double v = h.sign * p.sign * value(h, p);
          f(low, h.rank * w.nv_high + p.rank, v);
        }
      }
    }
}

int64_t pairs(int n) { return static_cast<int64_t>(n) * (n - 1) / 2; }

// The hole and particle change lists of one kind between levels n - 1 (or
// n - 2) and n; gather adds into the lower level.
template <class V>
void cross(double* Y, const double* X, int No, int Nv, int n, int low, int ho, int hi, int po, int pi, V value,
           bool gather) {
  if (n > No || n > Nv || low < 0) return;
  Walk w = walk(No, Nv, low, ho, hi, po, pi, n);
  if (gather)
    couple(w, value, [Y, X](int64_t l, int64_t h, double v) { Y[l] += v * X[h]; });
  else
    couple(w, value, [Y, X](int64_t l, int64_t h, double v) { Y[h] += v * X[l]; });
  release(w);
}

// Same-level blocks: gather over the changes of the target's strings.
template <class V>
void same(double* Y, const double* X, int No, int Nv, int n, int ho, int hi, int po, int pi, V value) {
  if (n > No || n > Nv) return;
  Walk w = walk(No, Nv, n, ho, hi, po, pi, n);
  couple(w, value, [Y, X](int64_t l, int64_t h, double v) { Y[l] += v * X[h]; });
  release(w);
}

}  // namespace

void sCI1Nov(double* Y, const double* Fov, const double* X, int No, int Nv, int n) {
  cross(
      Y, X, No, Nv, n, n - 1, 0, 1, 0, 1,
      [Fov, Nv](const StringChange& h, const StringChange& p) { return Fov[int64_t{h.in[0]} * Nv + p.in[0]]; }, true);
}

void sCIN1ov(double* Y, const double* Fov, const double* X, int No, int Nv, int n) {
  cross(
      Y, X, No, Nv, n, n - 1, 0, 1, 0, 1,
      [Fov, Nv](const StringChange& h, const StringChange& p) { return Fov[int64_t{h.in[0]} * Nv + p.in[0]]; }, false);
}

namespace {

// U(ij;ka) at (k Nv + a) Poo + pair(i,j): hole k out, holes i < j in.
struct Ooov {
  const double* U;
  int Nv;
  int64_t Poo;
  double operator()(const StringChange& h, const StringChange& p) const {
    return U[(int64_t{h.out[0]} * Nv + p.in[0]) * Poo + im_pair(h.in[0], h.in[1])];
  }
};

// V(ic;ab) at (i Nv + c) Pvv + pair(a,b): particle c out, a < b in.
struct Ovvv {
  const double* V;
  int Nv;
  int64_t Pvv;
  double operator()(const StringChange& h, const StringChange& p) const {
    return V[(int64_t{h.in[0]} * Nv + p.out[0]) * Pvv + im_pair(p.in[0], p.in[1])];
  }
};

}  // namespace

void sCI1Nooov(double* Y, const double* ooov, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 1, 2, 0, 1, Ooov{ooov, Nv, pairs(No)}, true);
}

void sCIN1ooov(double* Y, const double* ooov, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 1, 2, 0, 1, Ooov{ooov, Nv, pairs(No)}, false);
}

void sCI1Novvv(double* Y, const double* ovvv, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 0, 1, 1, 2, Ovvv{ovvv, Nv, pairs(Nv)}, true);
}

void sCIN1ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 0, 1, 1, 2, Ovvv{ovvv, Nv, pairs(Nv)}, false);
}

void sCI2Noovv(double* Y, const double* oovv, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  const int64_t Pvv = pairs(Nv);
  cross(
      Y, X, No, Nv, n, n - 2, 0, 2, 0, 2,
      [oovv, Pvv](const StringChange& h, const StringChange& p) {
        return oovv[im_pair(h.in[0], h.in[1]) * Pvv + im_pair(p.in[0], p.in[1])];
      },
      true);
}

void sCIN2oovv(double* Y, const double* oovv, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  const int64_t Pvv = pairs(Nv);
  cross(
      Y, X, No, Nv, n, n - 2, 0, 2, 0, 2,
      [oovv, Pvv](const StringChange& h, const StringChange& p) {
        return oovv[im_pair(h.in[0], h.in[1]) * Pvv + im_pair(p.in[0], p.in[1])];
      },
      false);
}

void sCINNoo(double* Y, const double* Foo, const double* X, int No, int Nv, int n) {
  if (n == 0) return;
  same(Y, X, No, Nv, n, 1, 1, 0, 0,
       [Foo](const StringChange& h, const StringChange&) { return -Foo[packed_index(h.in[0], h.out[0])]; });
}

void sCINNvv(double* Y, const double* Fvv, const double* X, int No, int Nv, int n) {
  if (n == 0) return;
  same(Y, X, No, Nv, n, 0, 0, 1, 1,
       [Fvv](const StringChange&, const StringChange& p) { return Fvv[packed_index(p.in[0], p.out[0])]; });
}

void sCINNoooo(double* Y, const double* oooo, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  same(Y, X, No, Nv, n, 2, 2, 0, 0, [oooo](const StringChange& h, const StringChange&) {
    return oooo[packed_index(im_pair(h.out[0], h.out[1]), im_pair(h.in[0], h.in[1]))];
  });
}

void sCINNvvvv(double* Y, const double* vvvv, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  same(Y, X, No, Nv, n, 0, 0, 2, 2, [vvvv](const StringChange&, const StringChange& p) {
    return vvvv[packed_index(im_pair(p.out[0], p.out[1]), im_pair(p.in[0], p.in[1]))];
  });
}

void sCINNovov(double* Y, const double* ovov, const double* X, int No, int Nv, int n) {
  if (n == 0) return;
  same(Y, X, No, Nv, n, 1, 1, 1, 1, [ovov, Nv](const StringChange& h, const StringChange& p) {
    return ovov[packed_index(int64_t{h.out[0]} * Nv + p.out[0], int64_t{h.in[0]} * Nv + p.in[0])];
  });
}

void sT1ov(double* T1, const double* R1, const double* eo, const double* ev, int No, int Nv) {
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) T1[int64_t{i} * Nv + a] += R1[int64_t{i} * Nv + a] / (eo[i] - ev[a]);
}

void sT2N(double* T, const double* R, const double* Foo, const double* Fvv, int No, int Nv, int n, double e) {
  if (n > No || n > Nv) return;
  if (n == 0) {
    T[0] -= R[0] / (-e);
    return;
  }
  const int64_t nh = so_binomial(No, n), np = so_binomial(Nv, n);
  double* d = arena_alloc<double>(nh + np);
  double* dv = d + nh;
  int32_t* holes = so_strings(No, n);
  int32_t* parts = so_strings(Nv, n);
  for (int64_t s = 0; s < nh; ++s) {
    double x = 0.0;
    for (int r = 0; r < n; ++r) x += Foo[packed_index(holes[s * n + r], holes[s * n + r])];
    d[s] = x;
  }
  for (int64_t s = 0; s < np; ++s) {
    double x = 0.0;
    for (int r = 0; r < n; ++r) x += Fvv[packed_index(parts[s * n + r], parts[s * n + r])];
    dv[s] = x;
  }
  for (int64_t I = 0; I < nh; ++I)
    for (int64_t A = 0; A < np; ++A) T[I * np + A] -= R[I * np + A] / (dv[A] - d[I] - e);
  arena_free(d);
}

}  // namespace qv
