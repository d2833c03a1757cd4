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

void sci_fock_CC02(double* f_cc, double* f_oo, double* f_vv, double* f_oc, double* f_vc, double* f_vo,
                   const double* h_cc, const double* h_oc, const double* h_vc, const double* h_oo,
                   const double* h_vo, const double* h_vv, const double* V_cccc, const double* V_occc,
                   const double* V_vccc, const double* V_ococ, const double* V_vcoc, const double* V_vcvc,
                   const double* V_oooc, const double* V_vooc, const double* V_oooo, const double* V_vooo,
                   const double* V_vovo, int n_c, int n_o, int n_v) {
  const Index c = n_c, o = n_o, v = n_v;
  const In2 hcc{h_cc, c}, hoc{h_oc, o}, hvc{h_vc, v}, hoo{h_oo, o}, hvo{h_vo, v}, hvv{h_vv, v};
  const In4 Vcccc{V_cccc, c, c, c}, Voccc{V_occc, o, c, c}, Vvccc{V_vccc, v, c, c}, Vococ{V_ococ, o, c, o};
  const In4 Vvcoc{V_vcoc, v, c, o}, Vvcvc{V_vcvc, v, c, v}, Voooc{V_oooc, o, o, o}, Vvooc{V_vooc, v, o, o};
  const In4 Voooo{V_oooo, o, o, o}, Vvooo{V_vooo, v, o, o}, Vvovo{V_vovo, v, o, v};
  const Out2 fcc{f_cc, c}, foo{f_oo, o}, fvv{f_vv, v}, foc{f_oc, o}, fvc{f_vc, v}, fvo{f_vo, v};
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
