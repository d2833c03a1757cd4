// Spin-orbital Fock blocks over the core and active occupied reference,
// f_pq = h_pq + sum_m <pm||qm> + sum_k <pk||qk>, each read from the stored
// integral block whose index classes match:
//   f_oc(i,m) = h_im + sum_n <in||mn> + sum_j <ji||jm>
//   f_vc(a,m) = h_am + sum_n <an||mn> - sum_i <ai||im>
//   f_vo(a,i) = h_ai + sum_m <am||im> - sum_j <aj||ji>
//
// Tests: tests/correlation/cc02/spin_orbital_products_test.cpp.
#include "correlation/cc02/sci_fock_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_fock_CC02(const Cc02Fock<double>& F, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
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
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double f = hoc(i, m);
      for (Index n = 0; n < c; ++n) f += Voccc(i, n, m, n);
      for (Index j = 0; j < o; ++j) f += Voooc(j, i, j, m);
      foc(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index n = 0; n < c; ++n) f += Vvccc(a, n, m, n);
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

}  // namespace qv
