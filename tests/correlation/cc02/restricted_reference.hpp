// The restricted CC02 densities and residuals as they were written by hand
// before their loop nests were generated (gen/rci_kernels_cc02.cpp): the reference route
// of the bitwise test in restricted_kernels_test.cpp, kept as it stood.
#pragma once

#include <span>

#include "correlation/cc02/cc02_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {

using namespace qv::cc02;

inline void reference_rci_D_CC02(const Cc02MoBlocks<double>& P, std::span<const double> T,
                                 const Cc02Vector<const double>& Z, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  // 0.
  double* w[3];
  const Index size[3] = {o * o, v * v, v * o};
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
      pcccc(m, n, m, n) += 2;
      pcccc(m, m, n, n) -= 1;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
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
      W1(i, j) = s;
      doo(i, j) += s;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index e = 0; e < v; ++e) s += t(b, e, i, j) * (8 * z2(a, e, i, j) - 4 * z2(e, a, i, j));
      W2(a, b) = s;
      dvv(a, b) += s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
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
        pococ(i, n, j, n) += 4 * x;
        poocc(i, j, n, n) -= 2 * x;
      }
      for (Index k = 0; k < o; ++k) {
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
          double s = 0;
          for (Index e = 0; e < v; ++e) s += (-4 * t(a, e, j, k) + 2 * t(e, a, j, k)) * zvo(e, i);
          pvooo(a, i, j, k) += s;
        }
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s = 0;
          for (Index j = 0; j < o; ++j) s += (4 * t(a, b, j, i) - 2 * t(b, a, j, i)) * zvo(e, j);
          pvvvo(a, b, e, i) += s;
        }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a)
          pvvoo(a, b, i, j) += 2 * t(a, b, i, j) - t(b, a, i, j) + 8 * z2(a, b, i, j) - 4 * z2(b, a, i, j);

  // 6.
  arena_free(store);
}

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
          double g = Vvvoo(a, b, i, j);
          for (Index e = 0; e < v; ++e) g += fvv(a, e) * t(e, b, i, j) + fvv(b, e) * t(a, e, i, j);
          for (Index k = 0; k < o; ++k) g -= foo(i, k) * t(a, b, k, j) + foo(j, k) * t(a, b, i, k);
          g2(a, b, i, j) = g;
        }
  arena_free(fvo_store);
}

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
      double y = 2 * f;
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) y -= Vvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
      for (Index k = 0; k < o; ++k)
        for (Index d = 0; d < v; ++d)
          for (Index e = 0; e < v; ++e) y += (2 * t(e, d, i, k) - t(d, e, i, k)) * Vvvvo(e, d, a, k);
      yvo(a, i) = y;
    }
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] = 0.25 * mo.V_vvoo[p];
}

}  // namespace qv::test::cc02
