// The restricted CC02 densities, residuals, Jacobian product and its transpose as they were
// written by hand before their loop nests were generated (gen/rci_kernels_cc02.cpp,
// gen/rci_products_cc02.cpp): the reference route
// of the bitwise test in restricted_kernels_test.cpp, kept as it stood.
#pragma once

#include <cassert>
#include <span>
#include <utility>

#include "correlation/cc02/cc02_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {

using namespace qv::cc02;

// Integrals <pq|rs> over orbitals numbered core, active occupied, virtual,
// each read from the first stored block of an equivalent index order: the
// router of the hand-written Jacobian products (the generator's table makes
// the same choice).
class StoredIntegrals {
 public:
  // Routes start with a null block, which store() reads as "this pattern is still free". first_
  // holds the global number at which each class begins, so c = 2 and o = 3 give first_ = {0, 2,
  // 5}.
  StoredIntegrals(Index c, Index o, Index v) : first_{0, c, c + o}, count_{c, o, v} {
    for (auto& r : route_) r = Route{nullptr, 0};
  }
  // Registers one block under each class pattern it can serve by the symmetry of real integrals.
  // classes must hold four letters, and any letter other than 'c' and 'o' counts as virtual. The
  // pointer is kept, not the data, so the block must outlive the lookups.
  void store(const char* classes, const double* block) {
    int k[4];
    for (int x = 0; x < 4; ++x) k[x] = classes[x] == 'c' ? 0 : classes[x] == 'o' ? 1 : 2;
    // The eight index orders that give the same <pq|rs>.
    static const int kOrders[8][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1},
                                      {1, 0, 3, 2}, {3, 0, 1, 2}, {1, 2, 3, 0}, {3, 2, 1, 0}};
    for (int perm = 0; perm < 8; ++perm) {
      // The block read with order perm serves the pattern whose position
      // kOrders[perm][x] holds the block's class x.
      int pattern[4];
      // For "vooo" and perm 1, with order {2, 1, 0, 3}, the v lands in position 2 and the pattern
      // becomes o,o,v,o. A lookup of <oo|vo> then takes the block's first index from position 2.
      for (int x = 0; x < 4; ++x) pattern[kOrders[perm][x]] = k[x];
      Route& r = route_[code(pattern)];
      // The first claim wins. "oooo" gives the same pattern under all eight orders and so keeps
      // perm 0, the direct read. A null block leaves the entry free, which is harmless as long as
      // nobody looks that pattern up, as when a class is empty.
      if (!r.block) r = Route{block, perm};
    }
  }
  // Takes global orbital numbers in [0, c + o + v), splits each into a class and an index within
  // the class, and reads the routed block. The pattern must have been registered with store()
  // first; the assert is the only check of that.
  double operator()(Index p, Index q, Index r, Index s) const {
    const Index g[4] = {p, q, r, s};
    int k[4];
    Index l[4];
    for (int x = 0; x < 4; ++x) {
      k[x] = g[x] < first_[1] ? 0 : g[x] < first_[2] ? 1 : 2;
      l[x] = g[x] - first_[k[x]];
    }
    const Route& route = route_[code(k)];
    assert(route.block);
    static const int kOrders[8][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1},
                                      {1, 0, 3, 2}, {3, 0, 1, 2}, {1, 2, 3, 0}, {3, 2, 1, 0}};
    const int* order = kOrders[route.perm];
    Index at = 0;
    // Horner's rule from the last index down, so the block's first index runs fastest. With c = 2,
    // o = 3, v = 4, the call (6, 3, 2, 4) has classes v,o,o,o and local indices 1,1,0,2; at goes
    // 2, 6, 19, 77, inside the 108 elements of vooo.
    for (int x = 3; x >= 0; --x) at = at * count_[k[order[x]]] + l[order[x]];
    return route.block[at];
  }

 private:
  struct Route {
    const double* block;
    int perm;
  };
  // Reads the four classes as base-3 digits, the first being the lowest, so the result lies in
  // 0..80 and fits route_. The pattern v,o,o,o gives 2 + 3 * (1 + 3 * (1 + 3 * 1)) = 41.
  static int code(const int* k) { return k[0] + 3 * (k[1] + 3 * (k[2] + 3 * k[3])); }
  Index first_[3], count_[3];
  Route route_[81];
};

// Builds the densities by adding into P, so P must hold zeros, or values meant to be kept, on
// entry. One-particle entries carry half the coefficient that the matching integral has in the
// energy, while two-particle entries carry the full one: dcc(m, m) gets 1 against the 2 * hcc(m,
// m) in reference_rci_G_CC02, but pcccc gets the same 2 and -1 as there.
inline void reference_rci_D_CC02(const Cc02MoBlocks<double>& P, std::span<const double> T,
                                 const Cc02Vector<const double>& Z, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  // 0.
  double* w[3];
  const Index size[3] = {o * o, v * v, v * o};
  // The three intermediates share one arena allocation, so the single arena_free(store) at the end
  // releases them together. They are assigned in full below and need no clearing.
  double* store = arena_carve(w, 3, [&](int k) { return size[k]; });
  const Out2 W1{w[0], o}, W2{w[1], v}, W3{w[2], v};
  const Out2 dcc{P.h_cc.data(), c}, doc{P.h_oc.data(), o}, dvc{P.h_vc.data(), v}, doo{P.h_oo.data(), o},
      dvo{P.h_vo.data(), v}, dvv{P.h_vv.data(), v};
  const Out4 pcccc{P.V_cccc.data(), c, c, c}, poccc{P.V_occc.data(), o, c, c}, pvccc{P.V_vccc.data(), v, c, c},
      pococ{P.V_ococ.data(), o, c, o};
  const Out4 poocc{P.V_oocc.data(), o, o, c}, pvcoc{P.V_vcoc.data(), v, c, o}, pvocc{P.V_vocc.data(), v, o, c},
      pvcvc{P.V_vcvc.data(), v, c, v};
  const Out4 pvvcc{P.V_vvcc.data(), v, v, c}, poooc{P.V_oooc.data(), o, o, o}, pvooc{P.V_vooc.data(), v, o, o},
      povoc{P.V_ovoc.data(), o, v, o};
  const Out4 poooo{P.V_oooo.data(), o, o, o}, pvooo{P.V_vooo.data(), v, o, o}, pvovo{P.V_vovo.data(), v, o, v},
      pvvoo{P.V_vvoo.data(), v, v, o};
  const Out4 pvvvo{P.V_vvvo.data(), v, v, v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};

  // 1. Closed-shell reference.
  for (Index m = 0; m < c; ++m) dcc(m, m) += 1;
  for (Index i = 0; i < o; ++i) doo(i, i) += 1;
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      // Where m == n both updates hit the same element, which ends with 2 - 1 = 1: the repulsion
      // of the two electrons in one orbital, with no separate case needed.
      pcccc(m, n, m, n) += 2;
      pcccc(m, m, n, n) -= 1;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      // The factors are twice those of the core-core and active-active loops because this loop
      // meets each mixed pair once, while those loops meet a pair as (m, n) and again as (n, m).
      pococ(i, m, i, m) += 4;
      poocc(i, i, m, m) -= 2;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      poooo(i, j, i, j) += 2;
      poooo(i, i, j, j) -= 1;
    }

  // 2. Core rotation multipliers.
  for (Index m = 0; m < c; ++m) {
    for (Index i = 0; i < o; ++i) doc(i, m) += zoc(i, m);
    for (Index a = 0; a < v; ++a) dvc(a, m) += zvc(a, m);
  }

  // 3. One-particle intermediates.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index k = 0; k < o; ++k)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += t(a, b, j, k) * (-8 * z2(a, b, i, k) + 4 * z2(b, a, i, k));
      // W1 is kept apart from doo because doo already holds the reference diagonal. Step 4 must
      // couple only the response part to the closed shell; the coupling of the reference with
      // itself was added in step 1 and would be counted twice.
      W1(i, j) = s;
      doo(i, j) += s;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      // Index a comes from the multipliers and b from the amplitudes, so W2 is not symmetric in
      // general, just as W1 is not. Both go into the density as they are, without averaging over
      // the two orders.
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index e = 0; e < v; ++e) s += t(b, e, i, j) * (8 * z2(a, e, i, j) - 4 * z2(e, a, i, j));
      W2(a, b) = s;
      dvv(a, b) += s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // Starts from the multiplier itself and adds its contraction with 2t - t~, the transpose of
      // the Fock terms in the orbital condition of reference_rci_G_CC02. With zero amplitudes W3
      // is just zvo.
      double s = zvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e) s += (2 * t(a, e, i, j) - t(e, a, i, j)) * zvo(e, j);
      W3(a, i) = s;
      dvo(a, i) += s;
    }

  // 4. Coulomb and exchange couplings with the reference.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      const double x = W1(i, j);
      for (Index n = 0; n < c; ++n) {
        // A Fock element is h + 2 J - K per occupied orbital, and x is half the weight of h, so J
        // gets 2 * 2x = 4x and K gets -2x. The same pair of factors recurs through the whole step.
        pococ(i, n, j, n) += 4 * x;
        poocc(i, j, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
        // For k == j both lines reach poooo(i, j, j, j), which then gains 4x - 2x = 2x. The
        // updates must therefore accumulate and cannot be turned into assignments.
        poooo(i, k, j, k) += 4 * x;
        poooo(i, j, k, k) -= 2 * x;
      }
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      const double x = zoc(i, m);
      for (Index n = 0; n < c; ++n) {
        poccc(i, n, m, n) += 4 * x;
        poccc(i, m, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
        // The stored block has its core index last, so the summed orbital k takes the first and
        // third positions here, whereas in poccc it takes the second and fourth. Swapping the two
        // electrons leaves the integral unchanged.
        poooc(k, i, k, m) += 4 * x;
        poooc(k, k, i, m) -= 2 * x;
      }
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      const double x = zvc(a, m);
      for (Index n = 0; n < c; ++n) {
        pvccc(a, n, m, n) += 4 * x;
        pvccc(a, m, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
        povoc(k, a, k, m) += 4 * x;
        pvooc(a, k, k, m) -= 2 * x;
      }
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      const double x = W3(a, i);
      for (Index n = 0; n < c; ++n) {
        pvcoc(a, n, i, n) += 4 * x;
        pvocc(a, i, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
        pvooo(a, k, i, k) += 4 * x;
        // The exchange weight goes to <ak|ki>, while reference_rci_G_CC02 reads the equal integral
        // <ai|kk>. Contracted with symmetric integrals the two placements agree, but the density
        // arrays differ element by element, so moving it would break an elementwise comparison.
        pvooo(a, k, k, i) -= 2 * x;
      }
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      const double x = W2(a, b);
      for (Index n = 0; n < c; ++n) {
        pvcvc(a, n, b, n) += 4 * x;
        pvvcc(a, b, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
        pvovo(a, k, b, k) += 4 * x;
        pvvoo(a, b, k, k) -= 2 * x;
      }
    }

  // 5. Amplitude and multiplier terms.
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          // Transpose of the -Vvooo * (2t - t~) term of the orbital condition, weighted by 2 *
          // zvo; this doubling turns the factors -2 and 1 into -4 and 2.
          double s = 0;
          for (Index e = 0; e < v; ++e) s += (-4 * t(a, e, j, k) + 2 * t(e, a, j, k)) * zvo(e, i);
          pvooo(a, i, j, k) += s;
        }
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Transpose of the Vvvvo term of the orbital condition with the same weight 2 * zvo, so
          // 2t - t~ appears as 4t - 2t~. The amplitude's summed occupied index j is the one the
          // multiplier carries.
          double s = 0;
          for (Index j = 0; j < o; ++j) s += (4 * t(a, b, j, i) - 2 * t(b, a, j, i)) * zvo(e, j);
          pvvvo(a, b, e, i) += s;
        }
  // The part 2t - t~ is the coefficient of Vvvoo in the pair energy. The part 8z - 4z~ is the
  // multiplier's weight on the bare integral in the doubles residual, twice the seed M z used in
  // reference_rci_YX_CC02.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a)
          pvvoo(a, b, i, j) += 2 * t(a, b, i, j) - t(b, a, i, j) + 8 * z2(a, b, i, j) - 4 * z2(b, a, i, j);

  // 6.
  arena_free(store);
}

// Computes the energies, the Fock blocks and the residuals in that order, since each residual
// needs Fock elements built before it. The outputs are assigned, not accumulated, so their old
// contents do not matter. The occupied-virtual Fock block is scratch, while the core-active and
// core-virtual ones are themselves the residuals G.oc and G.vc.
inline void reference_rci_G_CC02(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                                 std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                                 const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Voocc{mo.V_oocc.data(), o, o, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvocc{mo.V_vocc.data(), v, o, c},
      Vvcvc{mo.V_vcvc.data(), v, c, v};
  const In4 Vvvcc{mo.V_vvcc.data(), v, v, c}, Voooc{mo.V_oooc.data(), o, o, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Vovoc{mo.V_ovoc.data(), o, v, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v},
      Vvvoo{mo.V_vvoo.data(), v, v, o};
  const In4 Vvvvo{mo.V_vvvo.data(), v, v, v}, t{T.data(), v, v, o};

  // 1. Reference energy.
  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += 2 * hcc(m, m);
  for (Index i = 0; i < o; ++i) e0 += 2 * hoo(i, i);
  // Ordered pairs are summed, so each distinct pair counts twice and the diagonal gives 2V - V =
  // V, the repulsion within one doubly occupied orbital.
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) e0 += 2 * Vcccc(m, n, m, n) - Vcccc(m, m, n, n);
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) e0 += 4 * Vococ(i, m, i, m) - 2 * Voocc(i, i, m, m);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) e0 += 2 * Voooo(i, j, i, j) - Voooo(i, i, j, j);
  *E0 = e0;

  // 2. Pair energy.
  double e2 = 0;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) e2 += Vvvoo(a, b, i, j) * (2 * t(a, b, i, j) - t(b, a, i, j));
  *E2 = e2;

  // 3. Fock blocks: one-electron element, core sum, active occupied sum.
  const Out2 fcc{F.cc.data(), c}, foo{F.oo.data(), o}, fvv{F.vv.data(), v}, goc{G.oc.data(), o}, gvc{G.vc.data(), v};
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      double f = hcc(m, n);
      for (Index l = 0; l < c; ++l) f += 2 * Vcccc(m, l, n, l) - Vcccc(l, m, n, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vococ(k, m, k, n) - Voocc(k, k, m, n);
      fcc(m, n) = f;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double f = hoo(i, j);
      // The exchange element is read as <ji|ll>, equal to <ij|ll> by exchange of the electrons.
      // The order of the indices matters only for which stored element is touched, and hence for
      // the last bits of the result.
      for (Index l = 0; l < c; ++l) f += 2 * Vococ(i, l, j, l) - Voocc(j, i, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Voooo(i, k, j, k) - Voooo(i, j, k, k);
      foo(i, j) = f;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double f = hvv(a, b);
      for (Index l = 0; l < c; ++l) f += 2 * Vvcvc(a, l, b, l) - Vvvcc(a, b, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vvovo(a, k, b, k) - Vvvoo(a, b, k, k);
      fvv(a, b) = f;
    }
  // Asks for at least one element, so that an empty occupied or virtual class does not lead to a
  // request of size zero. The loops over fvo then do not run at all.
  double* fvo_store = arena_alloc<double>(v * o > 0 ? v * o : 1);
  const Out2 fvo{fvo_store, v};
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index l = 0; l < c; ++l) f += 2 * Vvcoc(a, l, i, l) - Vvocc(a, i, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vvooo(a, k, i, k) - Vvooo(a, i, k, k);
      fvo(a, i) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double f = hoc(i, m);
      for (Index l = 0; l < c; ++l) f += 2 * Voccc(i, l, m, l) - Voccc(i, m, l, l);
      // Here too the summed orbital moves to the first and third positions, because the stored
      // oooc block wants the core index m last.
      for (Index k = 0; k < o; ++k) f += 2 * Voooc(k, i, k, m) - Voooc(k, k, i, m);
      goc(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index l = 0; l < c; ++l) f += 2 * Vvccc(a, l, m, l) - Vvccc(a, m, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vovoc(k, a, k, m) - Vvooc(a, k, k, m);
      gvc(a, m) = f;
    }

  // 4. Orbital condition.
  const Out2 gvo{G.vo.data(), v};
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // Each g(a, i) sums over fvo(e, k) for all e and k, so the whole block has to be finished
      // before this loop starts; the two loop nests cannot be merged.
      double g = fvo(a, i);
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e) g += (2 * t(a, e, i, k) - t(e, a, i, k)) * fvo(e, k);
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) g -= Vvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e)
          for (Index d = 0; d < v; ++d) g += (2 * t(d, e, i, k) - t(e, d, i, k)) * Vvvvo(d, e, a, k);
      gvo(a, i) = g;
    }

  // 5. Doubles residual.
  const Out4 g2{G.vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Linear in t: the bare integral plus Fock blocks acting on one index at a time. The
          // full fvv and foo are used, off-diagonal elements included, so the orbitals need not be
          // canonical.
          double g = Vvvoo(a, b, i, j);
          for (Index e = 0; e < v; ++e) g += fvv(a, e) * t(e, b, i, j) + fvv(b, e) * t(a, e, i, j);
          // The two products are added first and then subtracted as one number. Splitting this
          // into two subtractions is equal on paper but can round differently, which a bitwise
          // comparison would notice.
          for (Index k = 0; k < o; ++k) g -= foo(i, k) * t(a, b, k, j) + foo(j, k) * t(a, b, i, k);
          g2(a, b, i, j) = g;
        }
  arena_free(fvo_store);
}

// Forms the right-hand side, the derivative of E0 + E2 at half scale: a core-virtual rotation
// changes E0 by 4 f_am per unit, and the row starts from 2 f_am. Y is assigned in full. The Fock
// elements needed are rebuilt from the integrals, so no earlier call is required.
inline void reference_rci_Y_CC02(const Cc02Vector<double>& Y, std::span<const double> T,
                                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hvc{mo.h_vc.data(), v}, hvo{mo.h_vo.data(), v};
  const In4 Vvccc{mo.V_vccc.data(), v, c, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvocc{mo.V_vocc.data(), v, o, c},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Vovoc{mo.V_ovoc.data(), o, v, o}, Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvooo{mo.V_vooo.data(), v, o, o},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 t{T.data(), v, v, o};
  const Out2 yoc{Y.oc.data(), o}, yvc{Y.vc.data(), v}, yvo{Y.vo.data(), v};

  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      // No Fock term appears because core and active orbitals are both doubly occupied, and mixing
      // them leaves E0 unchanged. Only the pair energy responds, as its occupied indices run over
      // the active orbitals alone.
      double y = 0;
      for (Index k = 0; k < o; ++k)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) y -= Vvvoc(a, b, k, m) * (2 * t(a, b, k, i) - t(b, a, k, i));
      yoc(i, m) = y;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index l = 0; l < c; ++l) f += 2 * Vvccc(a, l, m, l) - Vvccc(a, m, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vovoc(k, a, k, m) - Vvooc(a, k, k, m);
      double y = 2 * f;
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index b = 0; b < v; ++b) y -= t(a, b, k, l) * (2 * Vvooc(b, k, l, m) - Vvooc(b, l, k, m));
      yvc(a, m) = y;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index l = 0; l < c; ++l) f += 2 * Vvcoc(a, l, i, l) - Vvocc(a, i, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vvooo(a, k, i, k) - Vvooo(a, i, k, k);
      // The contractions that follow are those of the orbital condition in reference_rci_G_CC02
      // with summation indices renamed. Only the Fock part differs: 2 f here, against f plus its
      // product with the amplitudes there.
      double y = 2 * f;
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) y -= Vvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
      for (Index k = 0; k < o; ++k)
        for (Index d = 0; d < v; ++d)
          for (Index e = 0; e < v; ++e) y += (2 * t(e, d, i, k) - t(d, e, i, k)) * Vvvvo(e, d, a, k);
      yvo(a, i) = y;
    }
  // The amplitude derivative of E2 is 2V - V~. The inverse metric at the end of
  // reference_rci_YX_CC02 maps it to (2 * (2V - V~) + (2V~ - V)) / 6 = V / 2, and the half scale
  // of the other rows leaves V / 4. The flat loop relies on both arrays sharing one layout.
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] = 0.25 * mo.V_vvoo[p];
}

// Adds the derivative of the residuals of reference_rci_G_CC02 along X to S. It works forward:
// Fock blocks, their changes, rotated integrals, then the product rule on each residual. S must
// not overlap X, since the rotation parts of X are still read through K while S is being written.
inline void reference_rci_GX_CC02(const Cc02Vector<double>& S, std::span<const double> T,
                                  const Cc02Vector<const double>& X, const Cc02MoBlocks<const double>& mo,
                                  const Cc02Counts& count) {
  // C, O and V are the first global numbers of the three classes. V is also the number of occupied
  // orbitals, which is why sums over core and active together run to k < V.
  const Index c = count.Nc, o = count.No, v = count.Nv, n = c + o + v, C = 0, O = c, V = c + o;
  StoredIntegrals I(c, o, v);
  // names and blocks must stay in step. Three classes give 6 unordered pairs for one electron and
  // 6 * 7 / 2 = 21 unordered pairs of those, so these 21 blocks cover all 81 class patterns.
  const char* names[21] = {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc",
                           "ovoc", "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"};
  const double* blocks[21] = {mo.V_cccc.data(), mo.V_occc.data(), mo.V_vccc.data(), mo.V_ococ.data(), mo.V_oocc.data(),
                              mo.V_vcoc.data(), mo.V_vocc.data(), mo.V_vcvc.data(), mo.V_vvcc.data(), mo.V_oooc.data(),
                              mo.V_vooc.data(), mo.V_ovoc.data(), mo.V_vovc.data(), mo.V_vvoc.data(), mo.V_vvvc.data(),
                              mo.V_oooo.data(), mo.V_vooo.data(), mo.V_vovo.data(), mo.V_vvoo.data(), mo.V_vvvo.data(),
                              mo.V_vvvv.data()};
  for (int b = 0; b < 21; ++b) I.store(names[b], blocks[b]);

  double* p[11];
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  const Out2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  const Out2 dfoo{p[6], o}, dfvv{p[7], v}, dfvo{p[8], v};
  const Out4 dVvooo{p[9], v, o, o}, dVvvvo{p[10], v, v, v};
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In2 xoc{X.oc.data(), o}, xvc{X.vc.data(), v}, xvo{X.vo.data(), v};
  const In4 t{T.data(), v, v, o}, x2{X.vvoo.data(), v, v, o};

  auto cls = [&](Index q) { return q < O ? 0 : q < V ? 1 : 2; };
  // h and f over any two orbitals, from the stored lower-class-second blocks.
  auto h = [&](Index q, Index r) -> double {
    // Puts the higher class first, since only those blocks are stored, and relies on h being
    // symmetric. The arguments are copies, so the swap does not reach the caller.
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return hcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? hoc(q - O, r - C) : hoo(q - O, r - O);
    return kr == 0 ? hvc(q - V, r - C) : kr == 1 ? hvo(q - V, r - O) : hvv(q - V, r - V);
  };
  auto f = [&](Index q, Index r) -> double {
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return fcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? foc(q - O, r - C) : foo(q - O, r - O);
    return kr == 0 ? fvc(q - V, r - C) : kr == 1 ? fvo(q - V, r - O) : fvv(q - V, r - V);
  };
  // K(q,r) over any two orbitals.
  auto K = [&](Index q, Index r) -> double {
    // K is antisymmetric and vanishes within a class. With c = 2, K(2, 0) is xoc(0, 0) and K(0, 2)
    // is its negative.
    const int kq = cls(q), kr = cls(r);
    if (kq == 1 && kr == 0) return xoc(q - O, r - C);
    if (kq == 0 && kr == 1) return -xoc(r - O, q - C);
    if (kq == 2 && kr == 0) return xvc(q - V, r - C);
    if (kq == 0 && kr == 2) return -xvc(r - V, q - C);
    if (kq == 2 && kr == 1) return xvo(q - V, r - O);
    if (kq == 1 && kr == 2) return -xvo(r - V, q - O);
    return 0;
  };

  // 1. Fock blocks.
  auto fock = [&](Index q, Index r) {
    double x = h(q, r);
    // Runs over core and active occupied orbitals in one sweep, where reference_rci_G_CC02 has a
    // separate loop for each. f may be called only after the six blocks below are filled.
    for (Index k = 0; k < V; ++k) x += 2 * I(q, k, r, k) - I(q, k, k, r);
    return x;
  };
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < c; ++a) fcc(a, b) = fock(C + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) foo(a, b) = fock(O + a, O + b);
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) fvv(a, b) = fock(V + a, V + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < o; ++a) foc(a, b) = fock(O + a, C + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < v; ++a) fvc(a, b) = fock(V + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) fvo(a, b) = fock(V + a, O + b);

  // 2. First-order changes of the Fock matrix.
  auto df = [&](Index q, Index r) {
    double x = 0;
    // The first part rotates the two outer indices of f. The sum runs over the full orbital space
    // because K couples q and r to both other classes.
    for (Index u = 0; u < n; ++u) x += K(u, q) * f(u, r) + K(u, r) * f(q, u);
    // The second part is the change of the occupied orbitals inside the Fock sum. Only
    // occupied-virtual rotations enter, because a core-active rotation leaves the closed-shell
    // density as it is. The two Coulomb terms are equal and merge into the factor 4; the two
    // exchange terms stay separate.
    for (Index k = 0; k < V; ++k)
      for (Index a = V; a < n; ++a) {
        const double xa = K(a, k);
        if (xa != 0) x += xa * (4 * I(q, k, r, a) - I(q, k, a, r) - I(q, a, k, r));
      }
    return x;
  };
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) dfoo(a, b) = df(O + a, O + b);
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) dfvv(a, b) = df(V + a, V + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) dfvo(a, b) = df(V + a, O + b);

  // 3. Rotated integral blocks d<ci|kl> and d<dc|ak>.
  auto dI = [&](Index q, Index r, Index s, Index w) {
    // Replaces one index at a time by its rotated orbital and sums the four results. The zero
    // tests skip integral lookups for u in the same class as the index being rotated.
    double x = 0;
    for (Index u = 0; u < n; ++u) {
      const double k0 = K(u, q), k1 = K(u, r), k2 = K(u, s), k3 = K(u, w);
      if (k0 != 0) x += k0 * I(u, r, s, w);
      if (k1 != 0) x += k1 * I(q, u, s, w);
      if (k2 != 0) x += k2 * I(q, r, u, w);
      if (k3 != 0) x += k3 * I(q, r, s, u);
    }
    return x;
  };
  // These blocks do not depend on the external index of the contraction in which they are used, so
  // they are built once here instead of again for each a in step 4.
  for (Index l = 0; l < o; ++l)
    for (Index k = 0; k < o; ++k)
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) dVvooo(e, i, k, l) = dI(V + e, O + i, O + k, O + l);
  for (Index k = 0; k < o; ++k)
    for (Index a = 0; a < v; ++a)
      for (Index e = 0; e < v; ++e)
        for (Index d = 0; d < v; ++d) dVvvvo(d, e, a, k) = dI(V + d, V + e, V + a, O + k);

  // 4. Outputs.
  const Out2 soc{S.oc.data(), o}, svc{S.vc.data(), v}, svo{S.vo.data(), v};
  const Out4 s2{S.vvoo.data(), v, v, o};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) soc(i, m) += df(O + i, C + m);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) svc(a, m) += df(V + a, C + m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // Product rule on the orbital condition: each contraction yields one term with the changed
      // integral or Fock element times t, and one with the unchanged element times x2.
      double s = dfvo(a, i);
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e) {
          s += (2 * t(a, e, i, k) - t(e, a, i, k)) * dfvo(e, k);
          s += (2 * x2(a, e, i, k) - x2(e, a, i, k)) * fvo(e, k);
        }
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) {
            s -= dVvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
            s -= I(V + e, O + i, O + k, O + l) * (2 * x2(e, a, k, l) - x2(a, e, k, l));
          }
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e)
          for (Index d = 0; d < v; ++d) {
            s += (2 * t(d, e, i, k) - t(e, d, i, k)) * dVvvvo(d, e, a, k);
            s += (2 * x2(d, e, i, k) - x2(e, d, i, k)) * I(V + d, V + e, V + a, O + k);
          }
      svo(a, i) += s;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // The rotations enter through dI, dfvv and dfoo, and the doubles direction through fvv
          // and foo times x2. If X has no rotation part, just the latter two remain.
          double s = dI(V + a, V + b, O + i, O + j);
          for (Index e = 0; e < v; ++e) {
            s += dfvv(a, e) * t(e, b, i, j) + dfvv(b, e) * t(a, e, i, j);
            s += fvv(a, e) * x2(e, b, i, j) + fvv(b, e) * x2(a, e, i, j);
          }
          for (Index k = 0; k < o; ++k) {
            s -= dfoo(i, k) * t(a, b, k, j) + dfoo(j, k) * t(a, b, i, k);
            s -= foo(i, k) * x2(a, b, k, j) + foo(j, k) * x2(a, b, i, k);
          }
          s2(a, b, i, j) += s;
        }
  arena_free(store);
}

inline void reference_rci_YX_CC02(const Cc02Vector<double>& S, std::span<const double> T,
                                  const Cc02Vector<const double>& Z, const Cc02MoBlocks<const double>& mo,
                                  const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv, n = c + o + v, C = 0, O = c, V = c + o;
  StoredIntegrals I(c, o, v);
  const char* names[21] = {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc",
                           "ovoc", "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"};
  const double* blocks[21] = {mo.V_cccc.data(), mo.V_occc.data(), mo.V_vccc.data(), mo.V_ococ.data(), mo.V_oocc.data(),
                              mo.V_vcoc.data(), mo.V_vocc.data(), mo.V_vcvc.data(), mo.V_vvcc.data(), mo.V_oooc.data(),
                              mo.V_vooc.data(), mo.V_ovoc.data(), mo.V_vovc.data(), mo.V_vvoc.data(), mo.V_vvvc.data(),
                              mo.V_oooo.data(), mo.V_vooo.data(), mo.V_vovo.data(), mo.V_vvoo.data(), mo.V_vvvo.data(),
                              mo.V_vvvv.data()};
  for (int b = 0; b < 21; ++b) I.store(names[b], blocks[b]);

  double* p[13];
  const Index d2 = v * v * o * o;
  const Index size[13] = {c * c, o * o, v * v,         o * c,         v * c, v * o, o * o,
                          v * v, v * o, v * o * o * o, v * v * v * o, d2,    d2};
  double* store = arena_carve(p, 13, [&](int k) { return size[k]; });
  // The adjoints p[6] to p[12] are built with += and must start at zero. The six Fock blocks
  // before them are assigned and can be left uncleared.
  for (int k = 6; k < 13; ++k) clear(p[k], size[k], 0);
  const Out2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  // Adjoints of df_oo, df_vv, df_vo, d<ci|kl>, d<dc|ak> and of the doubles direction; the seed M z.
  const Out2 bfoo{p[6], o}, bfvv{p[7], v}, bfvo{p[8], v};
  const Out4 bVvooo{p[9], v, o, o}, bVvvvo{p[10], v, v, v}, bx2{p[11], v, v, o}, mz{p[12], v, v, o};
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};
  // The adjoints of the rotation parameters are the outputs themselves.
  const Out2 roc{S.oc.data(), o}, rvc{S.vc.data(), v}, rvo{S.vo.data(), v};

  auto cls = [&](Index q) { return q < O ? 0 : q < V ? 1 : 2; };
  auto h = [&](Index q, Index r) -> double {
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return hcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? hoc(q - O, r - C) : hoo(q - O, r - O);
    return kr == 0 ? hvc(q - V, r - C) : kr == 1 ? hvo(q - V, r - O) : hvv(q - V, r - V);
  };
  auto f = [&](Index q, Index r) -> double {
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return fcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? foc(q - O, r - C) : foo(q - O, r - O);
    return kr == 0 ? fvc(q - V, r - C) : kr == 1 ? fvo(q - V, r - O) : fvv(q - V, r - V);
  };
  // Adds g dK(q,r) to the adjoint of the parameter behind K(q,r).
  auto addK = [&](Index q, Index r, double g) {
    const int kq = cls(q), kr = cls(r);
    if (kq == 1 && kr == 0) roc(q - O, r - C) += g;
    if (kq == 0 && kr == 1) roc(r - O, q - C) -= g;
    if (kq == 2 && kr == 0) rvc(q - V, r - C) += g;
    if (kq == 0 && kr == 2) rvc(r - V, q - C) -= g;
    if (kq == 2 && kr == 1) rvo(q - V, r - O) += g;
    if (kq == 1 && kr == 2) rvo(r - V, q - O) -= g;
  };
  // Whether K(q,r) can be nonzero (orbitals of different classes).
  auto coupled = [&](Index q, Index r) { return cls(q) != cls(r); };

  // Fock blocks.
  auto fock = [&](Index q, Index r) {
    double x = h(q, r);
    for (Index k = 0; k < V; ++k) x += 2 * I(q, k, r, k) - I(q, k, k, r);
    return x;
  };
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < c; ++a) fcc(a, b) = fock(C + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) foo(a, b) = fock(O + a, O + b);
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) fvv(a, b) = fock(V + a, V + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < o; ++a) foc(a, b) = fock(O + a, C + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < v; ++a) fvc(a, b) = fock(V + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) fvo(a, b) = fock(V + a, O + b);

  // Transposes of the first-order change of f_qr and of <qr|sw>, scaled by g.
  auto df_bar = [&](Index q, Index r, double g) {
    if (g == 0) return;
    // Each term K(u, q) * f(u, r) of the forward code becomes an addition of g * f(u, r) to the
    // adjoint of K(u, q). The test for coupled orbitals saves lookups whose result addK would
    // discard.
    for (Index u = 0; u < n; ++u) {
      if (coupled(u, q)) addK(u, q, g * f(u, r));
      if (coupled(u, r)) addK(u, r, g * f(q, u));
    }
    for (Index k = 0; k < V; ++k)
      for (Index a = V; a < n; ++a) addK(a, k, g * (4 * I(q, k, r, a) - I(q, k, a, r) - I(q, a, k, r)));
  };
  auto dI_bar = [&](Index q, Index r, Index s, Index w, double g) {
    if (g == 0) return;
    for (Index u = 0; u < n; ++u) {
      if (coupled(u, q)) addK(u, q, g * I(u, r, s, w));
      if (coupled(u, r)) addK(u, r, g * I(q, u, s, w));
      if (coupled(u, s)) addK(u, s, g * I(q, r, u, w));
      if (coupled(u, w)) addK(u, w, g * I(q, r, s, u));
    }
  };

  // The seed of the doubles: M z = 2 (2 z - z~).
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) mz(a, b, i, j) = 2 * (2 * z2(a, b, i, j) - z2(b, a, i, j));

  // Transpose of the doubles rows.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Each statement below reverses one product of the doubles row: the factor that was
          // differentiated receives z times the other factor. A product such as dfvv(a, e) * t(e,
          // b, i, j) thus adds t(e, b, i, j) * z to bfvv(a, e).
          const double z = mz(a, b, i, j);
          dI_bar(V + a, V + b, O + i, O + j, z);
          for (Index e = 0; e < v; ++e) {
            bfvv(a, e) += t(e, b, i, j) * z;
            bfvv(b, e) += t(a, e, i, j) * z;
            bx2(e, b, i, j) += fvv(a, e) * z;
            bx2(a, e, i, j) += fvv(b, e) * z;
          }
          for (Index k = 0; k < o; ++k) {
            bfoo(i, k) -= t(a, b, k, j) * z;
            bfoo(j, k) -= t(a, b, i, k) * z;
            bx2(a, b, k, j) -= foo(i, k) * z;
            bx2(a, b, i, k) -= foo(j, k) * z;
          }
        }
  // Transpose of the rows of S_vo.
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // bfvo, bVvooo and bVvvvo are only collected here. They can be passed to df_bar and dI_bar
      // once this loop has ended, since each element gathers contributions from many (a, i).
      const double z = zvo(a, i);
      bfvo(a, i) += z;
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e) {
          bfvo(e, k) += (2 * t(a, e, i, k) - t(e, a, i, k)) * z;
          bx2(a, e, i, k) += 2 * fvo(e, k) * z;
          bx2(e, a, i, k) -= fvo(e, k) * z;
        }
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) {
            const double g = I(V + e, O + i, O + k, O + l) * z;
            bVvooo(e, i, k, l) -= (2 * t(e, a, k, l) - t(a, e, k, l)) * z;
            bx2(e, a, k, l) -= 2 * g;
            bx2(a, e, k, l) += g;
          }
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e)
          for (Index d = 0; d < v; ++d) {
            const double g = I(V + d, V + e, V + a, O + k) * z;
            bVvvvo(d, e, a, k) += (2 * t(d, e, i, k) - t(e, d, i, k)) * z;
            bx2(d, e, i, k) += 2 * g;
            bx2(e, d, i, k) -= g;
          }
    }
  // Transpose of S_vc = df_am and S_oc = df_im.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) df_bar(V + a, C + m, zvc(a, m));
  // These rows are plain Fock changes, so the multiplier goes straight into df_bar with no
  // intermediate adjoint.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) df_bar(O + i, C + m, zoc(i, m));
  // Transpose of the rotated integral blocks and of the Fock changes.
  for (Index k = 0; k < o; ++k)
    for (Index a = 0; a < v; ++a)
      for (Index e = 0; e < v; ++e)
        for (Index d = 0; d < v; ++d) dI_bar(V + d, V + e, V + a, O + k, bVvvvo(d, e, a, k));
  for (Index l = 0; l < o; ++l)
    for (Index k = 0; k < o; ++k)
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) dI_bar(V + e, O + i, O + k, O + l, bVvooo(e, i, k, l));
  // From here on the collected Fock adjoints are consumed. df_bar writes only to the rotation
  // outputs, so the order of these loops affects rounding and nothing else.
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) df_bar(V + a, O + b, bfvo(a, b));
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) df_bar(V + a, V + b, bfvv(a, b));
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) df_bar(O + a, O + b, bfoo(a, b));

  // S_vvoo += M^-1 P (the doubles adjoint).
  const Out4 s2{S.vvoo.data(), v, v, o};
  const In4 y{p[11], v, v, o};
  // Averages over exchange of the pairs (a, i) and (b, j), the symmetry of a doubles vector. The
  // transposed rows above do not produce it element by element.
  auto sym = [&](Index a, Index b, Index i, Index j) { return 0.5 * (y(a, b, i, j) + y(b, a, j, i)); };
  // Undoes the seed's factor: z = 1 with z~ = 0 gives M z = 4 and -2, and (2 * 4 - 2) / 6 = 1
  // while (2 * -2 + 4) / 6 = 0.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) s2(a, b, i, j) += (2 * sym(a, b, i, j) + sym(b, a, i, j)) / 6;
  arena_free(store);
}

}  // namespace qv::test::cc02
