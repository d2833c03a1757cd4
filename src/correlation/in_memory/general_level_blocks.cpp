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

// Hole and particle change lists of the walked level m (the run's kept ones
// while a keep is open, else made here and freed in stack order).
struct Walk {
  StringChanges holes, particles;
  int64_t nv_low, nv_high;  // particle strides of the walked and the other level
};

Walk walk(int No, int Nv, int m, int hole_out, int hole_in, int part_out, int part_in, int other) {
  Walk w{};
  w.holes = so_changes_kept(No, m, hole_out, hole_in);
  w.particles = so_changes_kept(Nv, m, part_out, part_in);
  w.nv_low = so_binomial(Nv, m);
  w.nv_high = so_binomial(Nv, other);
  return w;
}

// Calls f(low index, high index, value) for every coupled pair. The element
// (without the signs) of a hole and a particle change is value.row(h)[at[pc]],
// at[pc] = value.at(change pc): the row found once per hole change, the
// place once per call, the same array element as one index of both.
template <class V, class F>
void couple(const Walk& w, const V& value, const int64_t* at, F f) {
  for (int64_t I = 0; I < w.holes.strings; ++I)
    for (int64_t hc = w.holes.first[I]; hc < w.holes.first[I + 1]; ++hc) {
      const StringChange& h = w.holes.change[hc];
      const double* row = value.row(h);
      for (int64_t A = 0; A < w.particles.strings; ++A) {
        const int64_t low = I * w.nv_low + A;
        for (int64_t pc = w.particles.first[A]; pc < w.particles.first[A + 1]; ++pc) {
          const StringChange& p = w.particles.change[pc];
          const double v = h.sign * p.sign * row[at[pc]];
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
  const int64_t changes = w.particles.first[w.particles.strings];
  int64_t* at = arena_alloc<int64_t>(changes > 0 ? changes : 1);
  for (int64_t pc = 0; pc < changes; ++pc) at[pc] = value.at(w.particles.change[pc]);
  if (gather)
    couple(w, value, at, [Y, X](int64_t l, int64_t h, double v) { Y[l] += v * X[h]; });
  else
    couple(w, value, at, [Y, X](int64_t l, int64_t h, double v) { Y[h] += v * X[l]; });
  arena_free(so_first_made({&w.holes, &w.particles}, at));
}

// Same-level blocks, gathering over the changes of the target's strings.
// Where the particle strings stay (an element of the hole change alone): the
// walk of couple with the element and its sign found once per hole change
// rather than once per particle string. The particle change of a string that
// stays is itself with sign 1, so each term and each element's order of
// terms are those of couple.
template <class V>
void same_holes(double* Y, const double* X, int No, int Nv, int n, int ho, int hi, V value) {
  if (n > No || n > Nv) return;
  const StringChanges holes = so_changes_kept(No, n, ho, hi);
  const int64_t nv = so_binomial(Nv, n);
  for (int64_t I = 0; I < holes.strings; ++I) {
    double* y = Y + I * nv;
    for (int64_t hc = holes.first[I]; hc < holes.first[I + 1]; ++hc) {
      const StringChange& h = holes.change[hc];
      const double v = h.sign * value(h);
      const double* x = X + h.rank * nv;
      for (int64_t A = 0; A < nv; ++A) y[A] += v * x[A];
    }
  }
  if (holes.block != nullptr) arena_free(holes.block);
}

// Same-level blocks whose hole strings stay (an element of the particle
// change alone): the signed elements of the particle changes found once
// per call rather than once per hole string, the terms as those of couple.
template <class V>
void same_particles(double* Y, const double* X, int No, int Nv, int n, int po, int pi, V value) {
  if (n > No || n > Nv) return;
  const StringChanges parts = so_changes_kept(Nv, n, po, pi);
  const int64_t nh = so_binomial(No, n), nv = parts.strings, changes = parts.first[nv];
  double* t = arena_alloc<double>(changes > 0 ? changes : 1);
  for (int64_t pc = 0; pc < changes; ++pc) t[pc] = parts.change[pc].sign * value(parts.change[pc]);
  for (int64_t I = 0; I < nh; ++I) {
    double* y = Y + I * nv;
    const double* x = X + I * nv;
    for (int64_t A = 0; A < nv; ++A)
      for (int64_t pc = parts.first[A]; pc < parts.first[A + 1]; ++pc) y[A] += t[pc] * x[parts.change[pc].rank];
  }
  arena_free(so_first_made({&parts}, t));
}

// The elements of the blocks between levels, each as its row (of the hole
// change) and its place (of the particle change).
// f(i,a) at i Nv + a: hole i in, particle a in.
struct Ov {
  const double* F;
  int Nv;
  const double* row(const StringChange& h) const { return F + int64_t{h.in[0]} * Nv; }
  int64_t at(const StringChange& p) const { return p.in[0]; }
};

// U(ij;ka) at (k Nv + a) Poo + pair(i,j): hole k out, holes i < j in.
struct Ooov {
  const double* U;
  int Nv;
  int64_t Poo;
  const double* row(const StringChange& h) const {
    return U + int64_t{h.out[0]} * Nv * Poo + im_pair(h.in[0], h.in[1]);
  }
  int64_t at(const StringChange& p) const { return p.in[0] * Poo; }
};

// V(ic;ab) at (i Nv + c) Pvv + pair(a,b): particle c out, a < b in.
struct Ovvv {
  const double* V;
  int Nv;
  int64_t Pvv;
  const double* row(const StringChange& h) const { return V + int64_t{h.in[0]} * Nv * Pvv; }
  int64_t at(const StringChange& p) const { return p.out[0] * Pvv + im_pair(p.in[0], p.in[1]); }
};

// <ij||ab> at pair(i,j) Pvv + pair(a,b): holes i < j in, particles a < b in.
struct Oovv {
  const double* W;
  int64_t Pvv;
  const double* row(const StringChange& h) const { return W + im_pair(h.in[0], h.in[1]) * Pvv; }
  int64_t at(const StringChange& p) const { return im_pair(p.in[0], p.in[1]); }
};

}  // namespace

void sCI1Nov(double* Y, const double* Fov, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 0, 1, 0, 1, Ov{Fov, Nv}, true);
}

void sCIN1ov(double* Y, const double* Fov, const double* X, int No, int Nv, int n) {
  cross(Y, X, No, Nv, n, n - 1, 0, 1, 0, 1, Ov{Fov, Nv}, false);
}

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
  cross(Y, X, No, Nv, n, n - 2, 0, 2, 0, 2, Oovv{oovv, pairs(Nv)}, true);
}

void sCIN2oovv(double* Y, const double* oovv, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  cross(Y, X, No, Nv, n, n - 2, 0, 2, 0, 2, Oovv{oovv, pairs(Nv)}, false);
}

void sCINNoo(double* Y, const double* Foo, const double* X, int No, int Nv, int n) {
  if (n == 0) return;
  same_holes(Y, X, No, Nv, n, 1, 1, [Foo](const StringChange& h) { return -Foo[packed_index(h.in[0], h.out[0])]; });
}

void sCINNvv(double* Y, const double* Fvv, const double* X, int No, int Nv, int n) {
  if (n == 0) return;
  same_particles(Y, X, No, Nv, n, 1, 1, [Fvv](const StringChange& p) { return Fvv[packed_index(p.in[0], p.out[0])]; });
}

void sCINNoooo(double* Y, const double* oooo, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  same_holes(Y, X, No, Nv, n, 2, 2, [oooo](const StringChange& h) {
    return oooo[packed_index(im_pair(h.out[0], h.out[1]), im_pair(h.in[0], h.in[1]))];
  });
}

void sCINNvvvv(double* Y, const double* vvvv, const double* X, int No, int Nv, int n) {
  if (n <= 1) return;
  same_particles(Y, X, No, Nv, n, 2, 2, [vvvv](const StringChange& p) {
    return vvvv[packed_index(im_pair(p.out[0], p.out[1]), im_pair(p.in[0], p.in[1]))];
  });
}

void sCINNovov(double* Y, const double* ovov, const double* X, int No, int Nv, int n) {
  if (n == 0 || n > No || n > Nv) return;
  // The walk of couple over rows of the elements by hole change (k out, l in)
  // at ((k No + l) Nv + c) Nv + d for particle c out, d in, found once per
  // call: each term is the same element times the same sign, in the same order.
  const StringChanges holes = so_changes_kept(No, n, 1, 1);
  const StringChanges parts = so_changes_kept(Nv, n, 1, 1);
  const int64_t vv = int64_t{Nv} * Nv, nv = parts.strings, changes = parts.first[nv];
  double* e = arena_alloc<double>(int64_t{No} * No * vv);
  int32_t* at = arena_alloc<int32_t>(changes > 0 ? changes : 1);
  for (int k = 0; k < No; ++k)
    for (int l = 0; l < No; ++l)
      for (int c = 0; c < Nv; ++c)
        for (int d = 0; d < Nv; ++d)
          e[((int64_t{k} * No + l) * Nv + c) * Nv + d] = ovov[packed_index(int64_t{k} * Nv + c, int64_t{l} * Nv + d)];
  for (int64_t pc = 0; pc < changes; ++pc) at[pc] = parts.change[pc].out[0] * Nv + parts.change[pc].in[0];
  for (int64_t I = 0; I < holes.strings; ++I) {
    double* y = Y + I * nv;
    for (int64_t hc = holes.first[I]; hc < holes.first[I + 1]; ++hc) {
      const StringChange& h = holes.change[hc];
      const double* row = e + (int64_t{h.out[0]} * No + h.in[0]) * vv;
      const double* x = X + h.rank * nv;
      for (int64_t A = 0; A < nv; ++A)
        for (int64_t pc = parts.first[A]; pc < parts.first[A + 1]; ++pc) {
          const StringChange& p = parts.change[pc];
          const double v = h.sign * p.sign * row[at[pc]];
          y[A] += v * x[p.rank];
        }
    }
  }
  arena_free(so_first_made({&holes, &parts}, e));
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
