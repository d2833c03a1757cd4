// The spin-orbital CC02 kernels with a core block as they were written by
// hand before their loop nests were generated (the products: the same-spin
// routines of gen/uci_products_cc02.cpp; the Fock blocks and densities:
// gen/sci_kernels_cc02.cpp): the reference route of the bitwise tests in
// spin_orbital_kernels_test.cpp, kept as it stood.
#pragma once

#include <span>

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_fock_cc02.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {

using namespace qv::cc02;

// Evaluates the kernels with explicit loops over class blocks, each viewed as a column-major array
// through In2, In4, Out2 and Out4. The Jacobian product builds Fock blocks and first-order
// intermediates, then combines them with the amplitudes; the transposed product walks the same
// steps backwards with adjoints. Both take their Fock blocks from sci_fock_CC02. The products and
// the densities add to their outputs, the Fock and residual routines overwrite theirs, and the
// energy derivatives clear theirs first. Loop order and grouping of sums are part of the result,
// because the tests compare bits.
inline void reference_sci_GX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T,
                                    const Cc02Vector<const double>& X, const Cc02MoBlocks<const double>& mo,
                                    const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[11];
  // Entries 0 to 5 are the Fock blocks cc, oo, vv, oc, vc, vo, in the order the views below
  // expect. Entries 6 to 8 hold the Fock changes and 9 and 10 the rotated integrals. For c = 1, o
  // = 2, v = 3 the last two take 3 * 8 = 24 and 27 * 2 = 54 elements.
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  // One carve serves all eleven blocks, so the single arena_free at the end releases them
  // together; an early return in between would leave the store taken.
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  // This has to run before step 2, since each later step reads these Fock blocks.
  sci_fock_CC02(cc02_fock_blocks(p, size), mo, count);
  // The second member is the leading dimension, the extent of the first index: foc(i, m) has o
  // rows, fvc(a, m) and fvo(a, i) have v. A wrong value here would mix up columns without any
  // error.
  const In2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  const Out2 dfoo{p[6], o}, dfvv{p[7], v}, dfvo{p[8], v};
  const Out4 Wvooo{p[9], v, o, o}, Wvvvo{p[10], v, v, v};
  const In2 xoc{X.oc.data(), o}, xvc{X.vc.data(), v}, xvo{X.vo.data(), v};
  const In4 t{T.data(), v, v, o}, x2{X.vvoo.data(), v, v, o};
  const In4 Vvocc{mo.V_vocc.data(), v, o, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v};
  const In4 Vvvcc{mo.V_vvcc.data(), v, v, c}, Voooc{mo.V_oooc.data(), o, o, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Voovc{mo.V_oovc.data(), o, o, v};
  const In4 Vvovc{mo.V_vovc.data(), v, o, v}, Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvvvc{mo.V_vvvc.data(), v, v, v},
      Voooo{mo.V_oooo.data(), o, o, o};
  const In4 Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v}, Vvvoo{mo.V_vvoo.data(), v, v, o},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 Vvvvv{mo.V_vvvv.data(), v, v, v};

  // 2. df_oo(i,j)
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      // First-order change of foo when the orbitals turn along x. Each Fock product appears with i
      // and j exchanged as well, so dfoo is symmetric. It is used in step 10, together with the
      // unchanged amplitudes.
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xoc(i, m) * foc(j, m) + xoc(j, m) * foc(i, m);
      for (Index a = 0; a < v; ++a) d += xvo(a, i) * fvo(a, j) + xvo(a, j) * fvo(a, i);
      // From here on the change comes from the occupied density that builds the Fock operator:
      // turning core and occupied orbitals into virtual ones alters the mean field. The oc
      // rotations add nothing to it, as they mix orbitals that are both filled.
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < v; ++a) d -= (Vvooc(a, i, j, m) + Vvooc(a, j, i, m)) * xvc(a, m);
      for (Index k = 0; k < o; ++k)
        for (Index a = 0; a < v; ++a) d -= (Vvooo(a, i, j, k) + Vvooo(a, j, i, k)) * xvo(a, k);
      dfoo(i, j) = d;
    }
  // 3. df_vv(a,b)
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      // Same structure as dfoo, but a virtual orbital loses core and occupied character, so all
      // Fock products enter with a minus sign. The two integral sums are again the response of the
      // mean field.
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xvc(a, m) * fvc(b, m) + xvc(b, m) * fvc(a, m);
      for (Index i = 0; i < o; ++i) d -= xvo(a, i) * fvo(b, i) + xvo(b, i) * fvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < v; ++e) d += (Vvvvc(a, e, b, m) + Vvvvc(b, e, a, m)) * xvc(e, m);
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) d += (Vvvvo(a, e, b, i) + Vvvvo(b, e, a, i)) * xvo(e, i);
      dfvv(a, b) = d;
    }
  // 4. df_vo(a,i)
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // The change of fvo: a is turned into core and occupied orbitals, i into core and virtual
      // ones. Step 9 uses it twice, once by itself and once contracted with t.
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xvc(a, m) * foc(i, m);
      for (Index j = 0; j < o; ++j) d -= xvo(a, j) * foo(j, i);
      for (Index m = 0; m < c; ++m) d -= xoc(i, m) * fvc(a, m);
      for (Index b = 0; b < v; ++b) d += fvv(a, b) * xvo(b, i);
      // The two integrals are the two ways the changed density can enter a vo element, since both
      // the orbital and its partner in the density turn. The loop over j below does the same for
      // the active occupied orbitals.
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < v; ++b) d += (Vvvoc(a, b, i, m) - Vvovc(b, i, a, m)) * xvc(b, m);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) d += (Vvvoo(a, b, i, j) - Vvovo(a, j, b, i)) * xvo(b, j);
      dfvo(a, i) = d;
    }
  // 5. W_vooo(a,i,j,k)
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          // W_vooo holds the first-order change of V_vooo with the opposite sign, each of its four
          // indices being turned once. For example, turning a into l changes V_vooo by
          // -V_oooo(l,i,j,k) * x(a,l), and the line below adds it with a plus. Step 9 relies on
          // this sign.
          double w = 0;
          for (Index m = 0; m < c; ++m) w -= Voooc(j, k, i, m) * xvc(a, m);
          for (Index l = 0; l < o; ++l) w += Voooo(l, i, j, k) * xvo(a, l);
          // The indices i, j and k are turned into core orbitals. The j and k terms have opposite
          // signs, which keeps W antisymmetric in its last pair.
          for (Index m = 0; m < c; ++m)
            w += Voovc(j, k, a, m) * xoc(i, m) - Vvooc(a, i, k, m) * xoc(j, m) + Vvooc(a, i, j, m) * xoc(k, m);
          // The same three indices turned into virtual orbitals, again with opposite signs for j
          // and k.
          for (Index b = 0; b < v; ++b)
            w += -Vvvoo(a, b, j, k) * xvo(b, i) - Vvovo(a, i, b, k) * xvo(b, j) + Vvovo(a, i, b, j) * xvo(b, k);
          Wvooo(a, i, j, k) = w;
        }
  // 6. W_vvvo(a,b,c,i)
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // W_vvvo is the change of V_vvvo with its own sign, unlike W_vooo. The third virtual
          // index is called e, because c is the number of core orbitals here.
          double w = 0;
          for (Index m = 0; m < c; ++m)
            w += Vvovc(e, i, b, m) * xvc(a, m) - Vvovc(e, i, a, m) * xvc(b, m) + Vvvoc(a, b, i, m) * xvc(e, m);
          // The virtual indices a, b and e turned into occupied orbitals; the loop above turns
          // them into core orbitals. Exchanging a and b flips the sign of the sum.
          for (Index j = 0; j < o; ++j)
            w += Vvovo(b, j, e, i) * xvo(a, j) - Vvovo(a, j, e, i) * xvo(b, j) - Vvvoo(a, b, j, i) * xvo(e, j);
          for (Index m = 0; m < c; ++m) w -= Vvvvc(a, b, e, m) * xoc(i, m);
          // Turning i into a virtual orbital needs V_vvvv, which no other step of this product
          // reads. The loop costs o * v^4 operations and dominates when there are many virtual
          // orbitals.
          for (Index d = 0; d < v; ++d) w += Vvvvv(a, b, e, d) * xvo(d, i);
          Wvvvo(a, b, e, i) = w;
        }
  // 7. S_oc(i,m)
  const Out2 soc{S.oc.data(), o}, svc{S.vc.data(), v}, svo{S.vo.data(), v};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      // The change of foc, which is itself the core-occupied residual; no amplitudes enter. Terms
      // gather in s and reach the output in one addition, because adding them to soc one by one
      // would round differently.
      double s = 0;
      for (Index n = 0; n < c; ++n) s -= xoc(i, n) * fcc(n, m);
      for (Index a = 0; a < v; ++a) s += xvo(a, i) * fvc(a, m);
      for (Index j = 0; j < o; ++j) s += foo(i, j) * xoc(j, m);
      for (Index a = 0; a < v; ++a) s += fvo(a, i) * xvc(a, m);
      // Response of the mean field to core-virtual rotations, and below it to occupied-virtual
      // ones. With c = 0 the outer loops do not run at all.
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < v; ++a) s -= (Vvocc(a, i, m, n) + Vvcoc(a, m, i, n)) * xvc(a, n);
      for (Index j = 0; j < o; ++j)
        for (Index a = 0; a < v; ++a) s += (Vvooc(a, i, j, m) + Voovc(j, i, a, m)) * xvo(a, j);
      soc(i, m) += s;
    }
  // 8. S_vc(a,m)
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      // The change of fvc, built like step 7 without amplitudes. Here a turns into core and
      // occupied orbitals and m into occupied and virtual ones.
      double s = 0;
      for (Index n = 0; n < c; ++n) s -= xvc(a, n) * fcc(n, m);
      for (Index i = 0; i < o; ++i) s += -xvo(a, i) * foc(i, m) + fvo(a, i) * xoc(i, m);
      for (Index b = 0; b < v; ++b) s += fvv(a, b) * xvc(b, m);
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < v; ++b) s += (Vvvcc(a, b, m, n) - Vvcvc(a, n, b, m)) * xvc(b, n);
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b) s -= (Vvvoc(a, b, i, m) + Vvovc(a, i, b, m)) * xvo(b, i);
      svc(a, m) += s;
    }
  // 9. S_vo(a,i)
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // The residual is f + t * f plus two integral contractions, so the product rule gives two
      // groups: changed Fock elements and integrals with t fixed, down to the first update with u
      // and w, and then changed amplitudes x2 with the integrals fixed.
      double s = dfvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += t(a, b, i, j) * dfvo(b, j);
      double u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += t(b, a, j, k) * Wvooo(b, i, j, k);
      double w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) w += t(b, e, i, j) * Wvvvo(b, e, a, j);
      // Each half removes the double count of an antisymmetric pair, j, k in u and b, e in w. Both
      // signs are plus because W_vooo already carries the minus that the V_vooo term has in the
      // residual.
      s += 0.5 * u + 0.5 * w;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += x2(a, b, i, j) * fvo(b, j);
      // u is reused for the amplitude part. It now holds V_vooo itself rather than the negated
      // change, hence the minus in the update of svo below.
      u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += Vvooo(b, i, j, k) * x2(b, a, j, k);
      w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) w += Vvvvo(b, e, a, j) * x2(b, e, i, j);
      // The output is added to, so a caller who wants the bare product must pass zeros.
      svo(a, i) += s - 0.5 * u + 0.5 * w;
    }
  // 10. S_vvoo(a,b,i,j)
  const Out4 s2{S.vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Three parts follow. The first four loops give the change of V_vvoo, with a, b, i and j
          // turned in pairs of opposite sign. The next two contract t with dfoo and dfvv, and the
          // last two contract x2 with the unchanged Fock blocks.
          double s = 0;
          for (Index m = 0; m < c; ++m) s += Voovc(i, j, b, m) * xvc(a, m) - Voovc(i, j, a, m) * xvc(b, m);
          for (Index k = 0; k < o; ++k) s += Vvooo(b, k, i, j) * xvo(a, k) - Vvooo(a, k, i, j) * xvo(b, k);
          for (Index m = 0; m < c; ++m) s += Vvvoc(a, b, j, m) * xoc(i, m) - Vvvoc(a, b, i, m) * xoc(j, m);
          for (Index e = 0; e < v; ++e) s += Vvvvo(a, b, e, j) * xvo(e, i) - Vvvvo(a, b, e, i) * xvo(e, j);
          // This reads dfoo for all i, k, so step 2 must be complete before this nest starts; the
          // next line needs step 3 in the same way.
          for (Index k = 0; k < o; ++k) s -= t(a, b, k, j) * dfoo(i, k) + t(a, b, i, k) * dfoo(j, k);
          for (Index e = 0; e < v; ++e) s += t(e, b, i, j) * dfvv(a, e) + t(a, e, i, j) * dfvv(b, e);
          for (Index k = 0; k < o; ++k) s -= x2(a, b, k, j) * foo(i, k) + x2(a, b, i, k) * foo(j, k);
          for (Index e = 0; e < v; ++e) s += x2(e, b, i, j) * fvv(a, e) + x2(a, e, i, j) * fvv(b, e);
          s2(a, b, i, j) += s;
        }
  arena_free(store);
}

inline void reference_sci_YX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T,
                                    const Cc02Vector<const double>& Z, const Cc02MoBlocks<const double>& mo,
                                    const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  // Same blocks as in the forward product plus a twelfth, of v * v * o * o elements, which gathers
  // the adjoint of the amplitudes before it is antisymmetrised.
  double* p[12];
  const Index size[12] = {c * c, o * o, v * v, o * c,         v * c,         v * o,
                          o * o, v * v, v * o, v * o * o * o, v * v * v * o, v * v * o * o};
  double* store = arena_carve(p, 12, [&](int k) { return size[k]; });
  sci_fock_CC02(cc02_fock_blocks(p, size), mo, count);
  // Blocks 6 to 11 are filled by += alone and would otherwise start from whatever the arena holds.
  // Blocks 0 to 5 were just written by sci_fock_CC02 and must be kept.
  for (int k = 6; k < 12; ++k) clear(p[k], size[k], 0);
  const In2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  // Adjoints of df_oo, df_vv, df_vo, W_vooo, W_vvvo and of X_vvoo.
  const Out2 bfoo{p[6], o}, bfvv{p[7], v}, bfvo{p[8], v};
  // Each adjoint is complete before it is read: steps 10 and 9 fill them, and steps 6 to 2 pass
  // them on to the rotation outputs. Moving a reading step ahead of these two would drop
  // contributions without any error.
  const Out4 bWvooo{p[9], v, o, o}, bWvvvo{p[10], v, v, v}, bx2{p[11], v, v, o};
  // Adjoints of the rotation parameters: the outputs themselves.
  const Out2 roc{S.oc.data(), o}, rvc{S.vc.data(), v}, rvo{S.vo.data(), v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};
  const In4 Vvocc{mo.V_vocc.data(), v, o, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v};
  const In4 Vvvcc{mo.V_vvcc.data(), v, v, c}, Voooc{mo.V_oooc.data(), o, o, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Voovc{mo.V_oovc.data(), o, o, v};
  const In4 Vvovc{mo.V_vovc.data(), v, o, v}, Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvvvc{mo.V_vvvc.data(), v, v, v},
      Voooo{mo.V_oooo.data(), o, o, o};
  const In4 Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v}, Vvvoo{mo.V_vvoo.data(), v, v, o},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 Vvvvv{mo.V_vvvv.data(), v, v, v};

  // Transpose of step 10, the doubles residual.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Each forward line s += A * x becomes x += A * z: the factor A keeps its indices while
          // input and output change places. The forward sum over m thus turns into a loop that
          // scatters z over m.
          const double z = z2(a, b, i, j);
          for (Index m = 0; m < c; ++m) {
            rvc(a, m) += Voovc(i, j, b, m) * z;
            rvc(b, m) -= Voovc(i, j, a, m) * z;
          }
          for (Index k = 0; k < o; ++k) {
            rvo(a, k) += Vvooo(b, k, i, j) * z;
            rvo(b, k) -= Vvooo(a, k, i, j) * z;
          }
          for (Index m = 0; m < c; ++m) {
            roc(i, m) += Vvvoc(a, b, j, m) * z;
            roc(j, m) -= Vvvoc(a, b, i, m) * z;
          }
          for (Index e = 0; e < v; ++e) {
            rvo(e, i) += Vvvvo(a, b, e, j) * z;
            rvo(e, j) -= Vvvvo(a, b, e, i) * z;
          }
          // In the forward step these terms read dfoo, an intermediate, so z goes to its adjoint
          // bfoo and not yet to a rotation output. The transpose of step 2 carries it further.
          for (Index k = 0; k < o; ++k) {
            bfoo(i, k) -= t(a, b, k, j) * z;
            bfoo(j, k) -= t(a, b, i, k) * z;
          }
          for (Index e = 0; e < v; ++e) {
            bfvv(a, e) += t(e, b, i, j) * z;
            bfvv(b, e) += t(a, e, i, j) * z;
          }
          // The amplitude terms go to bx2 with the summed index k now in the written element. z is
          // weighted by the Fock element that multiplied x2 there.
          for (Index k = 0; k < o; ++k) {
            bx2(a, b, k, j) -= foo(i, k) * z;
            bx2(a, b, i, k) -= foo(j, k) * z;
          }
          for (Index e = 0; e < v; ++e) {
            bx2(e, b, i, j) += fvv(a, e) * z;
            bx2(a, e, i, j) += fvv(b, e) * z;
          }
        }
  // Transpose of step 9, the orbital condition.
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      const double z = zvo(a, i);
      // Transposes the initialisation s = dfvo(a, i), which has the factor 1. The loop below adds
      // the part that came through t.
      bfvo(a, i) += z;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) bfvo(b, j) += t(a, b, i, j) * z;
      // The factor 0.5 moves here from the forward update of s, where it stood outside the sum u.
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) bWvooo(b, i, j, k) += 0.5 * t(b, a, j, k) * z;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) bWvvvo(b, e, a, j) += 0.5 * t(b, e, i, j) * z;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) bx2(a, b, i, j) += fvo(b, j) * z;
      // The minus is the one of -0.5 * u in the amplitude part; the bWvooo loop above has a plus,
      // as in the forward step.
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) bx2(b, a, j, k) -= 0.5 * Vvooo(b, i, j, k) * z;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) bx2(b, e, i, j) += 0.5 * Vvvvo(b, e, a, j) * z;
    }
  // Transpose of step 8, the core-virtual condition.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      // Step 8 used no intermediates apart from the Fock blocks, so its transpose writes straight
      // to the rotation outputs. The same holds for step 7 below.
      const double z = zvc(a, m);
      for (Index n = 0; n < c; ++n) rvc(a, n) -= fcc(n, m) * z;
      for (Index i = 0; i < o; ++i) {
        rvo(a, i) -= foc(i, m) * z;
        roc(i, m) += fvo(a, i) * z;
      }
      for (Index b = 0; b < v; ++b) rvc(b, m) += fvv(a, b) * z;
      // z sits at (a, m) and the result goes to (b, n), while the integrals are indexed exactly as
      // in the forward loop.
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < v; ++b) rvc(b, n) += (Vvvcc(a, b, m, n) - Vvcvc(a, n, b, m)) * z;
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b) rvo(b, i) -= (Vvvoc(a, b, i, m) + Vvovc(a, i, b, m)) * z;
    }
  // Transpose of step 7, the core-occupied condition.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      // A core-occupied multiplier also feeds rvo and rvc, because in the forward step foc changes
      // with vo and vc rotations. Skipping those lines would break the match between the two
      // products.
      const double z = zoc(i, m);
      for (Index n = 0; n < c; ++n) roc(i, n) -= fcc(n, m) * z;
      for (Index a = 0; a < v; ++a) rvo(a, i) += fvc(a, m) * z;
      for (Index j = 0; j < o; ++j) roc(j, m) += foo(i, j) * z;
      for (Index a = 0; a < v; ++a) rvc(a, m) += fvo(a, i) * z;
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < v; ++a) rvc(a, n) -= (Vvocc(a, i, m, n) + Vvcoc(a, m, i, n)) * z;
      for (Index j = 0; j < o; ++j)
        for (Index a = 0; a < v; ++a) rvo(a, j) += (Vvooc(a, i, j, m) + Voovc(j, i, a, m)) * z;
    }
  // Transpose of step 6, the rotated V_vvvo.
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // bWvvvo was filled in the transpose of step 9 and is final by now. One value is spread
          // over the rotations that turned a, b, e or i in the forward step.
          const double w = bWvvvo(a, b, e, i);
          for (Index m = 0; m < c; ++m) {
            rvc(a, m) += Vvovc(e, i, b, m) * w;
            rvc(b, m) -= Vvovc(e, i, a, m) * w;
            rvc(e, m) += Vvvoc(a, b, i, m) * w;
          }
          for (Index j = 0; j < o; ++j) {
            rvo(a, j) += Vvovo(b, j, e, i) * w;
            rvo(b, j) -= Vvovo(a, j, e, i) * w;
            rvo(e, j) -= Vvvoo(a, b, j, i) * w;
          }
          for (Index m = 0; m < c; ++m) roc(i, m) -= Vvvvc(a, b, e, m) * w;
          // The one use of V_vvvv in this routine, with the same o * v^4 cost as in the forward
          // product.
          for (Index d = 0; d < v; ++d) rvo(d, i) += Vvvvv(a, b, e, d) * w;
        }
  // Transpose of step 5, the rotated V_vooo.
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          // The terms keep the signs of the forward step, including its overall minus, so bWvooo
          // must not be negated on the way.
          const double w = bWvooo(a, i, j, k);
          for (Index m = 0; m < c; ++m) rvc(a, m) -= Voooc(j, k, i, m) * w;
          for (Index l = 0; l < o; ++l) rvo(a, l) += Voooo(l, i, j, k) * w;
          for (Index m = 0; m < c; ++m) {
            roc(i, m) += Voovc(j, k, a, m) * w;
            roc(j, m) -= Vvooc(a, i, k, m) * w;
            roc(k, m) += Vvooc(a, i, j, m) * w;
          }
          for (Index b = 0; b < v; ++b) {
            rvo(b, i) -= Vvvoo(a, b, j, k) * w;
            rvo(b, j) -= Vvovo(a, i, b, k) * w;
            rvo(b, k) += Vvovo(a, i, b, j) * w;
          }
        }
  // Transpose of step 4, df_vo.
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // bfvo has gathered its direct part z and the part through t from step 9. This is the sole
      // path by which the change of fvo reaches the outputs.
      const double d = bfvo(a, i);
      for (Index m = 0; m < c; ++m) rvc(a, m) -= foc(i, m) * d;
      for (Index j = 0; j < o; ++j) rvo(a, j) -= foo(j, i) * d;
      for (Index m = 0; m < c; ++m) roc(i, m) -= fvc(a, m) * d;
      for (Index b = 0; b < v; ++b) rvo(b, i) += fvv(a, b) * d;
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < v; ++b) rvc(b, m) += (Vvvoc(a, b, i, m) - Vvovc(b, i, a, m)) * d;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) rvo(b, j) += (Vvvoo(a, b, i, j) - Vvovo(a, j, b, i)) * d;
    }
  // Transpose of step 3, df_vv.
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      // Both members of each symmetric pair are written separately, since bfvv(a, b) and bfvv(b,
      // a) need not be equal. The Fock products go to the rows a and b of the rotation outputs.
      const double d = bfvv(a, b);
      for (Index m = 0; m < c; ++m) {
        rvc(a, m) -= fvc(b, m) * d;
        rvc(b, m) -= fvc(a, m) * d;
      }
      for (Index i = 0; i < o; ++i) {
        rvo(a, i) -= fvo(b, i) * d;
        rvo(b, i) -= fvo(a, i) * d;
      }
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < v; ++e) rvc(e, m) += (Vvvvc(a, e, b, m) + Vvvvc(b, e, a, m)) * d;
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) rvo(e, i) += (Vvvvo(a, e, b, i) + Vvvvo(b, e, a, i)) * d;
    }
  // Transpose of step 2, df_oo.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      // The last adjoint to pass on. After this nest the rotation outputs are complete, and just
      // the amplitude part is left.
      const double d = bfoo(i, j);
      for (Index m = 0; m < c; ++m) {
        roc(i, m) -= foc(j, m) * d;
        roc(j, m) -= foc(i, m) * d;
      }
      for (Index a = 0; a < v; ++a) {
        rvo(a, i) += fvo(a, j) * d;
        rvo(a, j) += fvo(a, i) * d;
      }
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < v; ++a) rvc(a, m) -= (Vvooc(a, i, j, m) + Vvooc(a, j, i, m)) * d;
      for (Index k = 0; k < o; ++k)
        for (Index a = 0; a < v; ++a) rvo(a, k) -= (Vvooo(a, i, j, k) + Vvooo(a, j, i, k)) * d;
    }
  // S_vvoo += A[dL/dt].
  const Out4 s2{S.vvoo.data(), v, v, o};
  // Four signed permutations times 0.25 project the gradient onto antisymmetric amplitudes. For a
  // = b the terms cancel in the order written, (y1 - y1) - y2 + y2, so such an element receives
  // exactly zero, which the transpose test checks without tolerance.
  const In4 y{p[11], v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a)
          s2(a, b, i, j) += 0.25 * (y(a, b, i, j) - y(b, a, i, j) - y(a, b, j, i) + y(b, a, j, i));
  arena_free(store);
}

inline void reference_sci_fock_CC02(const Cc02Fock<double>& F, const Cc02MoBlocks<const double>& mo,
                                    const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v}, Voooc{mo.V_oooc.data(), o, o, o},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v};
  const Out2 fcc{F.cc.data(), c}, foo{F.oo.data(), o}, fvv{F.vv.data(), v}, foc{F.oc.data(), o}, fvc{F.vc.data(), v},
      fvo{F.vo.data(), v};
  // Each Fock element is h plus the field of the filled orbitals, with one loop over the core and
  // one over the active occupied. The field integrals are already antisymmetrised, so one sum
  // covers Coulomb and exchange.
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      double f = hcc(m, n);
      for (Index l = 0; l < c; ++l) f += Vcccc(m, l, n, l);
      for (Index i = 0; i < o; ++i) f += Vococ(i, m, i, n);
      // Assignment, not addition: earlier contents of the block are lost, unlike in the products.
      fcc(m, n) = f;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double f = hoo(i, j);
      for (Index m = 0; m < c; ++m) f += Vococ(i, m, j, m);
      for (Index k = 0; k < o; ++k) f += Voooo(i, k, j, k);
      foo(i, j) = f;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double f = hvv(a, b);
      for (Index m = 0; m < c; ++m) f += Vvcvc(a, m, b, m);
      for (Index i = 0; i < o; ++i) f += Vvovo(a, i, b, i);
      fvv(a, b) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double f = hoc(i, m);
      for (Index n = 0; n < c; ++n) f += Voccc(i, n, m, n);
      // V_oooc(j,i,j,m) equals <ij||mj>, because both index pairs are swapped and the two signs
      // cancel. The term is therefore added.
      for (Index j = 0; j < o; ++j) f += Voooc(j, i, j, m);
      foc(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index n = 0; n < c; ++n) f += Vvccc(a, n, m, n);
      // Here just one pair is swapped: V_vooc(a,i,i,m) is -<ai||mi>, so the field is subtracted.
      // The fvo loop below has the same sign for the same reason.
      for (Index i = 0; i < o; ++i) f -= Vvooc(a, i, i, m);
      fvc(a, m) = f;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index m = 0; m < c; ++m) f += Vvcoc(a, m, i, m);
      for (Index j = 0; j < o; ++j) f -= Vvooo(a, j, j, i);
      fvo(a, i) = f;
    }
}

// Adds to P the coefficients with which h and V enter energy plus multipliers times residuals. The
// two-electron blocks read doo, dvo and dvv back from the output, so those blocks should be zero
// on entry; anything already there would be spread into the two-electron part as well.
inline void reference_sci_D_CC02_c(const Cc02MoBlocks<double>& P, std::span<const double> T,
                                   const Cc02Vector<const double>& Z, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const Out2 dcc{P.h_cc.data(), c}, doc{P.h_oc.data(), o}, dvc{P.h_vc.data(), v}, doo{P.h_oo.data(), o},
      dvo{P.h_vo.data(), v}, dvv{P.h_vv.data(), v};
  const Out4 pcccc{P.V_cccc.data(), c, c, c}, poccc{P.V_occc.data(), o, c, c}, pvccc{P.V_vccc.data(), v, c, c},
      pococ{P.V_ococ.data(), o, c, o};
  const Out4 pvcoc{P.V_vcoc.data(), v, c, o}, pvcvc{P.V_vcvc.data(), v, c, v}, poooc{P.V_oooc.data(), o, o, o},
      pvooc{P.V_vooc.data(), v, o, o};
  const Out4 poooo{P.V_oooo.data(), o, o, o}, pvooo{P.V_vooo.data(), v, o, o}, pvovo{P.V_vovo.data(), v, o, v},
      pvvvo{P.V_vvvo.data(), v, v, v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};
  const Index nd = v * v * o * o;

  // Goc is linear in hoc with factor 1, so the multiplier itself is the density; the same holds
  // for vc below.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) doc(i, m) += zoc(i, m);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) dvc(a, m) += zvc(a, m);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      // Occupied part of the doubles term. The residual contains foo twice, once for each occupied
      // index, and by pair symmetry both give the same sum, hence the factor 2 at the update. The
      // minus is the sign of those Fock terms.
      double s = 0;
      for (Index kk = 0; kk < o; ++kk)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += t(a, b, j, kk) * z2(a, b, i, kk);
      doo(i, j) -= 2 * s;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      // Virtual counterpart of the block above with a plus sign, as the fvv terms are added in the
      // doubles residual.
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index e = 0; e < v; ++e) s += t(b, e, i, j) * z2(a, e, i, j);
      dvv(a, b) += 2 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) dvo(a, i) += zvo(a, i);
  // A second pass adds the part through t. dvo must be complete, with both z and t * z, before the
  // vcoc and vooo blocks use it below.
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += t(a, b, i, j) * zvo(b, j);
      dvo(a, i) += s;
    }
  // Energy of the filled core, with the same half as in E0. For m = n it adds to an element that
  // meets <mm||mm> = 0 in the contraction.
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) pcccc(m, n, m, n) += 0.5;
  // The factor is 1 rather than 0.5, because a core and an active orbital meet in this block once
  // and not in both orders.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) pococ(i, m, i, m) += 1;
  // foo contains V_ococ(i,m,j,m), so whatever weights foo(i, j) also weights this integral for
  // each m. At this point doo has no unit diagonal yet; the reference part was added just above.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index m = 0; m < c; ++m) pococ(i, m, j, m) += doo(i, j);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) poooo(i, j, i, j) += 0.5;
  // The same for the field of the active occupied orbitals, with doo(i, kk) placed on
  // V_oooo(i,l,kk,l).
  for (Index kk = 0; kk < o; ++kk)
    for (Index i = 0; i < o; ++i)
      for (Index l = 0; l < o; ++l) poooo(i, l, kk, l) += doo(i, kk);
  // Goc contains h_oc plus the field of the filled orbitals, so its multiplier also weights the
  // integrals of that field, here those of the core and in the next nest those of the active
  // orbitals.
  for (Index n = 0; n < c; ++n)
    for (Index i = 0; i < o; ++i)
      for (Index m = 0; m < c; ++m) poccc(i, m, n, m) += zoc(i, n);
  for (Index m = 0; m < c; ++m)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i) poooc(i, j, i, m) += zoc(j, m);
  for (Index n = 0; n < c; ++n)
    for (Index a = 0; a < v; ++a)
      for (Index m = 0; m < c; ++m) pvccc(a, m, n, m) += zvc(a, n);
  // Subtracted because gvc takes this integral with a minus: its two occupied indices stand in
  // swapped order.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a)
      for (Index i = 0; i < o; ++i) pvooc(a, i, i, m) -= zvc(a, m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a)
      for (Index m = 0; m < c; ++m) pvcoc(a, m, i, m) += dvo(a, i);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a)
      for (Index kk = 0; kk < o; ++kk) pvooo(a, kk, i, kk) += dvo(a, i);
  for (Index kk = 0; kk < o; ++kk)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          // Density of the V_vooo contraction in the orbital residual. The half and the minus are
          // those of -0.5 * u there, and zvo takes the place of the residual's free index.
          double s = 0;
          for (Index b = 0; b < v; ++b) s += t(a, b, j, kk) * zvo(b, i);
          pvooo(a, i, j, kk) -= 0.5 * s;
        }
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // Counterpart for V_vvvo with +0.5. The sum over j costs o^2 * v^3 in total.
          double s = 0;
          for (Index j = 0; j < o; ++j) s += t(a, b, j, i) * zvo(e, j);
          pvvvo(a, b, e, i) += 0.5 * s;
        }
  // 0.25 * T reproduces E2, and the next line adds Z because V_vvoo is the leading term of the
  // doubles residual with factor 1.
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += 0.25 * T[p];
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += Z.vvoo[p];
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      // dvv weights fvv, whose field part is V_vcvc(a,m,b,m) for the core and V_vovo(a,i,b,i) for
      // the active orbitals.
      for (Index m = 0; m < c; ++m) pvcvc(a, m, b, m) += dvv(a, b);
      for (Index i = 0; i < o; ++i) pvovo(a, i, b, i) += dvv(a, b);
    }
  for (Index m = 0; m < c; ++m) dcc(m, m) += 1;
  // The unit occupation comes last on purpose of order: the loops above spread doo over V_ococ and
  // V_oooo, and with the 1 already on the diagonal the reference pairs would be counted again.
  for (Index i = 0; i < o; ++i) doo(i, i) += 1;
}

inline void reference_sci_G_CC02_c(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                                   std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                                   const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v}, Voooc{mo.V_oooc.data(), o, o, o},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 t{T.data(), v, v, o};

  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += hcc(m, m);
  for (Index i = 0; i < o; ++i) e0 += hoo(i, i);
  double s = 0;
  // Pairs within one class are visited in both orders, hence the half on this sum and on the
  // V_oooo sum. The mixed core-active sum in between is visited once and enters with factor 1.
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) s += Vcccc(m, n, m, n);
  e0 += 0.5 * s;
  s = 0;
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) s += Vococ(i, m, i, m);
  e0 += s;
  s = 0;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) s += Voooo(i, j, i, j);
  e0 += 0.5 * s;
  *E0 = e0;

  const Index nd = v * v * o * o;
  s = 0;
  // The flat loop pairs elements with equal indices, so T and V_vvoo must share one layout. The
  // factor 0.25 corrects for the two orders of a, b and of i, j.
  for (Index p = 0; p < nd; ++p) s += mo.V_vvoo[p] * T[p];
  *E2 = 0.25 * s;

  const Out2 fcc{F.cc.data(), c}, foo{F.oo.data(), o}, fvv{F.vv.data(), v};
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      double f = hcc(m, n);
      for (Index l = 0; l < c; ++l) f += Vcccc(m, l, n, l);
      for (Index i = 0; i < o; ++i) f += Vococ(i, m, i, n);
      fcc(m, n) = f;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double f = hoo(i, j);
      for (Index m = 0; m < c; ++m) f += Vococ(i, m, j, m);
      for (Index k = 0; k < o; ++k) f += Voooo(i, k, j, k);
      foo(i, j) = f;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double f = hvv(a, b);
      for (Index m = 0; m < c; ++m) f += Vvcvc(a, m, b, m);
      for (Index i = 0; i < o; ++i) f += Vvovo(a, i, b, i);
      fvv(a, b) = f;
    }

  // fvo lives in private storage, because a caller may leave F.vo empty, as the test helpers do.
  // At least one element is requested, so the allocation is never of size zero.
  double* fvo_store = arena_alloc<double>(v * o > 0 ? v * o : 1);
  const Out2 fvo{fvo_store, v};
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index m = 0; m < c; ++m) f += Vvcoc(a, m, i, m);
      // Added here but subtracted in reference_sci_fock_CC02, which reads V_vooo(a,j,j,i) instead.
      // The two agree by antisymmetry.
      for (Index j = 0; j < o; ++j) f += Vvooo(a, j, i, j);
      fvo(a, i) = f;
    }

  const Out2 goc{G.oc.data(), o}, gvc{G.vc.data(), v}, gvo{G.vo.data(), v};
  // The core residuals are plain Fock elements, with no amplitudes in them; they replace what G.oc
  // and G.vc held.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double f = hoc(i, m);
      for (Index n = 0; n < c; ++n) f += Voccc(i, n, m, n);
      for (Index j = 0; j < o; ++j) f += Voooc(j, i, j, m);
      goc(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index n = 0; n < c; ++n) f += Vvccc(a, n, m, n);
      for (Index i = 0; i < o; ++i) f -= Vvooc(a, i, i, m);
      gvc(a, m) = f;
    }

  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // Orbital residual: fvo, its contraction with t, and two integral terms. This needs fvo for
      // all b, j, so the nest that fills it has to finish first.
      double g = fvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) g += t(a, b, i, j) * fvo(b, j);
      double u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += Vvooo(b, i, j, k) * t(a, b, k, j);
      double w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index cc = 0; cc < v; ++cc)
          for (Index b = 0; b < v; ++b) w += Vvvvo(b, cc, a, j) * t(b, cc, i, j);
      // Halves stand for the double count of j, k in u and of b, cc in w. The sums are formed
      // first and scaled once, which fixes the rounding.
      gvo(a, i) = g - 0.5 * u + 0.5 * w;
    }

  const Out4 g2{G.vvoo.data(), v, v, o};
  const In4 Vvvoo{mo.V_vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          // The integral itself, then one Fock term for each of the four indices: occupied ones
          // subtracted, virtual ones added. For antisymmetric t the result is antisymmetric again
          // up to rounding.
          double g = Vvvoo(a, b, i, j);
          for (Index k = 0; k < o; ++k) g -= foo(i, k) * t(a, b, k, j);
          for (Index k = 0; k < o; ++k) g -= foo(j, k) * t(a, b, i, k);
          for (Index cc = 0; cc < v; ++cc) g += fvv(a, cc) * t(cc, b, i, j);
          for (Index cc = 0; cc < v; ++cc) g += fvv(b, cc) * t(a, cc, i, j);
          g2(a, b, i, j) = g;
        }

  arena_free(fvo_store);
}

inline void reference_sci_Y_CC02_c(const Cc02Vector<double>& Y, std::span<const double> T,
                                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  // Everything below uses +=, so the outputs are cleared first; earlier contents of Y do not
  // matter.
  clear(Y.oc.data(), o * c, 0);
  clear(Y.vc.data(), v * c, 0);
  clear(Y.vo.data(), v * o, 0);
  clear(Y.vvoo.data(), v * v * o * o, 0);
  const In2 hvc{mo.h_vc.data(), v}, hvo{mo.h_vo.data(), v};
  const In4 Vvccc{mo.V_vccc.data(), v, c, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Voovc{mo.V_oovc.data(), o, o, v};
  const In4 Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvvvo{mo.V_vvvo.data(), v, v, v},
      t{T.data(), v, v, o};
  const Out2 yoc{Y.oc.data(), o}, yvc{Y.vc.data(), v}, yvo{Y.vo.data(), v};

  // The factor 2 comes from the two places of h in which an orbital can turn, which are equal for
  // a symmetric h.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) yvc(a, m) += 2 * hvc(a, m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) yvo(a, i) += 2 * hvo(a, i);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      // Adds V(a,n,m,n) and subtracts V(a,n,n,m). By antisymmetry this is twice the first sum,
      // matching the factor 2 of the one-electron part.
      double s = 0;
      for (Index n = 0; n < c; ++n) s += Vvccc(a, n, m, n);
      yvc(a, m) += s;
      s = 0;
      for (Index n = 0; n < c; ++n) s += Vvccc(a, n, n, m);
      yvc(a, m) -= s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index m = 0; m < c; ++m) s += Vvcoc(a, m, i, m);
      yvo(a, i) += 2 * s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      // Field of the active orbitals on the core-virtual element. The factor 2 is written out, and
      // the minus belongs to the swapped occupied pair in V_vooc(a,i,i,m).
      double s = 0;
      for (Index i = 0; i < o; ++i) s += Vvooc(a, i, i, m);
      yvc(a, m) -= 2 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j) s += Vvooo(a, j, i, j);
      yvo(a, i) += s;
      s = 0;
      for (Index j = 0; j < o; ++j) s += Vvooo(a, j, j, i);
      yvo(a, i) -= s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      // The E2 part: a virtual index of V_vvoo is turned into the core orbital m. Two equivalent
      // virtual places times 0.25 give the factor 0.5.
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index b = 0; b < v; ++b) s += Voovc(i, j, b, m) * t(b, a, i, j);
      yvc(a, m) -= 0.5 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      // Two E2 parts follow: a virtual index turned into an occupied one with a minus, then an
      // occupied index turned into a virtual one with a plus.
      double s = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) s += Vvooo(b, i, j, k) * t(b, a, j, k);
      yvo(a, i) -= 0.5 * s;
      s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index cc = 0; cc < v; ++cc)
          for (Index b = 0; b < v; ++b) s += Vvvvo(b, cc, a, j) * t(b, cc, i, j);
      yvo(a, i) += 0.5 * s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      // Core-occupied rotations mix orbitals that are both filled and leave E0 unchanged, so E2
      // alone contributes and no one-electron term appears for this block.
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += Vvvoc(a, b, j, m) * t(a, b, j, i);
      yoc(i, m) -= 0.5 * s;
    }
  const Index nd = v * v * o * o;
  // E2 is 0.25 * V * T with all elements of T taken as independent, so the derivative is 0.25 *
  // V_vvoo. For an element of 0.8 the result is 0.2.
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] += 0.25 * mo.V_vvoo[p];
}

}  // namespace qv::test::cc02
