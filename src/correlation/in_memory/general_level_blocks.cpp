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
// the lower level, the scatter form into the higher. The same-level blocks
// and the gathers sum four elements side by side, each element's terms in
// the walk's order (the plain walk's bits).
// Test: tests/correlation/in_memory/general_level_blocks_test.cpp (against
// the fixed-level blocks at levels 1 and 2, pairs of transposes, symmetry,
// the plain walks' bits), and the CI energies of tests/decks/correlation
// against psi4.
#include "correlation/in_memory/general_level_blocks.hpp"

#include <cstdint>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/lane_walks.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "numlib/numerics/vector_lanes.hpp"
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
// The particle strings from A0 on (those before it summed by the lanes).
template <class V, class F>
void couple(const Walk& w, const V& value, const int64_t* at, F f, int64_t A0 = 0) {
  for (int64_t I = 0; I < w.holes.strings; ++I)
    for (int64_t hc = w.holes.first[I]; hc < w.holes.first[I + 1]; ++hc) {
      const StringChange& h = w.holes.change[hc];
      const double* row = value.row(h);
      for (int64_t A = A0; A < w.particles.strings; ++A) {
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

// The gather walk of couple for the particle strings four at a time, each
// change's three of string A + l at (A / 4) 4 per + 4 k + l (change k), the
// row of each hole change found before.
struct GatherLanes {
  const Walk& w;
  std::vector<const double*> rows;  // value.row of each hole change
  std::vector<int64_t> at4;
  std::vector<int32_t> rank4;
  std::vector<double> sign4;
  int64_t per;
};

// Y[I nv_low + A] += the terms of couple for A < strings / 4 * 4: element A
// of string I adds, change after change of I, the terms of its per particle
// changes in their order, four elements side by side in one vector, so that
// no one sum's additions wait on another's. The products by the signs are
// exact: each term, and each sum, is the scalar walk's.
QV_LANE_CLONES void gather_walk(double* Y, const double* X, const GatherLanes& g) {
  const Walk& w = g.w;
  const int64_t per = g.per, A4 = w.particles.strings / 4 * 4;
  for (int64_t I = 0; I < w.holes.strings; ++I) {
    double* y = Y + I * w.nv_low;
    const int64_t h0 = w.holes.first[I], h1 = w.holes.first[I + 1];
    for (int64_t A = 0; A < A4; A += 4) {
      const int64_t* at = g.at4.data() + A * per;
      const int32_t* to = g.rank4.data() + A * per;
      const double* ps = g.sign4.data() + A * per;
      v4 s;
      load(s, y + A);
      for (int64_t hc = h0; hc < h1; ++hc) {
        const StringChange& h = w.holes.change[hc];
        const double sign = h.sign;
        lane_terms(s, sign, ps, g.rows[hc], at, X + h.rank * w.nv_high, to, per);
      }
      store(y + A, s);
    }
  }
}

// The lanes' part of the gather walk: the strings it summed (0 where the
// strings change in unequal numbers of ways).
template <class V>
int64_t gather_lanes(double* Y, const double* X, const Walk& w, const V& value, const int64_t* at) {
  const int64_t nv = w.particles.strings, per = nv > 0 ? w.particles.first[1] : 0;
  for (int64_t A = 0; A < nv; ++A)
    if (w.particles.first[A + 1] - w.particles.first[A] != per) return 0;
  const int64_t A4 = nv / 4 * 4;
  if (A4 == 0 || per == 0) return 0;
  GatherLanes g{w, {}, {}, {}, {}, per};
  const int64_t hcs = w.holes.first[w.holes.strings];
  g.rows.resize(hcs);
  for (int64_t hc = 0; hc < hcs; ++hc) g.rows[hc] = value.row(w.holes.change[hc]);
  g.at4.resize(A4 * per);
  g.rank4.resize(A4 * per);
  g.sign4.resize(A4 * per);
  for (int64_t A = 0; A < A4; ++A)
    for (int64_t k = 0; k < per; ++k) {
      const int64_t to = A / 4 * 4 * per + 4 * k + A % 4, from = A * per + k;
      g.at4[to] = at[from];
      g.rank4[to] = static_cast<int32_t>(w.particles.change[from].rank);
      g.sign4[to] = w.particles.change[from].sign;
    }
  gather_walk(Y, X, g);
  return A4;
}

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
  if (gather) {
    const int64_t A4 = gather_lanes(Y, X, w, value, at);
    couple(
        w, value, at, [Y, X](int64_t l, int64_t h, double v) { Y[l] += v * X[h]; }, A4);
  } else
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
  // Each element of string I adds, change after change, the terms of the
  // changes of I: the elements of a run side by side.
  std::vector<double> v(holes.first[holes.strings]);
  for (int64_t hc = 0; hc < holes.first[holes.strings]; ++hc) v[hc] = holes.change[hc].sign * value(holes.change[hc]);
  holes_walk(Y, X, holes, v.data(), nv);
  if (holes.block != nullptr) arena_free(holes.block);
}

// Y += the same-particles walk for the strings A < nv / 4 * 4 of every hole
// string: element A adds the terms of its per changes in their order (the
// signed element t4, the string reached rank4, change k of string A + l at
// (A / 4) 4 per + 4 k + l), four elements side by side in one vector.
QV_LANE_CLONES void particles_walk(double* Y, const double* X, const double* t4, const int32_t* rank4, int64_t nh,
                                   int64_t nv, int64_t per) {
  const int64_t A4 = nv / 4 * 4;
  for (int64_t I = 0; I < nh; ++I) {
    double* y = Y + I * nv;
    const double* x = X + I * nv;
    for (int64_t A = 0; A < A4; A += 4) {
      const double* t = t4 + A * per;
      const int32_t* to = rank4 + A * per;
      v4 s;
      load(s, y + A);
      for (int64_t k = 0; k < 4 * per; k += 4) {
        v4 p;
        load(p, t + k);
        const v4 xv = {x[to[k]], x[to[k + 1]], x[to[k + 2]], x[to[k + 3]]};
        s = s + p * xv;
      }
      store(y + A, s);
    }
  }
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
  const int64_t per = nv > 0 ? parts.first[1] : 0;
  bool even = true;
  for (int64_t A = 0; A < nv; ++A) even = even && parts.first[A + 1] - parts.first[A] == per;
  const int64_t A4 = even ? nv / 4 * 4 : 0;
  if (A4 > 0) {
    std::vector<double> t4(A4 * per);
    std::vector<int32_t> rank4(A4 * per);
    for (int64_t A = 0; A < A4; ++A)
      for (int64_t k = 0; k < per; ++k) {
        const int64_t to = A / 4 * 4 * per + 4 * k + A % 4, from = A * per + k;
        t4[to] = t[from];
        rank4[to] = static_cast<int32_t>(parts.change[from].rank);
      }
    particles_walk(Y, X, t4.data(), rank4.data(), nh, nv, per);
  }
  for (int64_t I = 0; I < nh; ++I) {
    double* y = Y + I * nv;
    const double* x = X + I * nv;
    for (int64_t A = A4; A < nv; ++A)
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
  // The strings four at a time where every string changes in as many ways
  // (n out, Nv - n + 1 in).
  const OvovLanes lanes = ovov_lanes(parts, e, No, Nv);
  const int64_t A4 = lanes.A4;
  ovov_lanes_add(Y, X, holes, e, lanes);
  for (int64_t I = 0; I < holes.strings; ++I) {
    double* y = Y + I * nv;
    for (int64_t hc = holes.first[I]; hc < holes.first[I + 1]; ++hc) {
      const StringChange& h = holes.change[hc];
      const double* row = e + (int64_t{h.out[0]} * No + h.in[0]) * vv;
      const double* x = X + h.rank * nv;
      for (int64_t A = A4; A < nv; ++A)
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
