// The doubles terms by matrix products (kept by hand: no term table writes
// matrix products; sci_F2T2 and rci_F2T2 are generated in
// gen/doubles_fock_terms.cpp).
//   rci_F2T2_n: G2(:,:,I,J) += Svv R Svv + Fvv T2(:,:,I,J) Svv + Svv T2(:,:,I,J) Fvv,
//               R = -(Foo(k,I) T2(:,:,k,J) + Foo(k,J) T2(:,:,I,k)): the Fock operator
//               in a virtual basis with overlap Svv
//   rci_H2T2_mm: rci_H2T2 as a few large products: the Fock terms, three ring
//               products of order (No Nv)^3 and the two ladders over the unique
//               electron pairs. It equals rci_H2T2 when T2(a,b,i,j) = T2(b,a,j,i),
//               the Fock blocks are symmetric and the ladders have the pair
//               symmetry; otherwise it reads one triangle of the pairs.
// Scratch from the arena: 2 Nv^2 (rci_F2T2_n), 3 Nv^2 No^2 (rci_H2T2_mm).
//
// Tests: tests/correlation/amplitude_terms/doubles_fock_terms_test.cpp.
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void rci_F2T2_n(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Svv, int No,
                int Nv) {
  const Index no = No, nv = Nv, nn = nv * nv;
  if (no <= 0 || nv <= 0) return;
  double* R = arena_alloc<double>(2 * nn);
  double* S = R + nn;
  for (Index J = 0; J < no; ++J)
    for (Index I = 0; I < no; ++I) {
      const double* t = T2 + at4(0, 0, I, J, nv, nv, no);
      double* g = G2 + at4(0, 0, I, J, nv, nv, no);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index k = 0; k < no; ++k)
            x -= Foo[at2(k, I, no)] * T2[at4(a, b, k, J, nv, nv, no)] + Foo[at2(k, J, no)] * T2[at4(a, b, I, k, nv, nv, no)];
          R[at2(a, b, nv)] = x;
        }
      mulmm(R, Svv, S, Nv, Nv, Nv, 1, 0, 1, 1, 1);
      mulmm(Svv, S, g, Nv, Nv, Nv, 1, 1, 1, 1, 1);
      mulmm(t, Svv, S, Nv, Nv, Nv, 1, 0, 1, 1, 1);
      mulmm(Fvv, S, g, Nv, Nv, Nv, 1, 1, 1, 1, 1);
      mulmm(t, Fvv, S, Nv, Nv, Nv, 1, 0, 1, 1, 1);
      mulmm(Svv, S, g, Nv, Nv, Nv, 1, 1, 1, 1, 1);
    }
  arena_free(R);
}

void rci_H2T2_mm(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv, nd = nv * nv * no * no, nvo = nv * no;
  if (no <= 0 || nv <= 0) return;
  double* P1 = arena_alloc<double>(3 * nd);
  double* P2 = P1 + nd;
  double* P3 = P2 + nd;
  const int vo = int(nvo), vvo = int(nv * nv * no), voo = int(nv * no * no);
  auto g = [&](Index a, Index b, Index i, Index j) -> double& { return G2[at4(a, b, i, j, nv, nv, no)]; };
  auto t = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  // (c,k; d,l) of an (No Nv) x (No Nv) matrix.
  auto m = [&](Index c, Index k, Index d, Index l) { return at2(c, k, nv) + nvo * at2(d, l, nv); };

  // Fock terms.
  mulmm(Fvv, T2, P1, Nv, Nv, voo, 1, 0, 1, 1, 1);
  mulmm(T2, Foo, P1, vvo, No, No, -1, 1, 1, 1, 1);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) g(a, b, i, j) += P1[at4(b, a, j, i, nv, nv, no)] + P1[at4(a, b, i, j, nv, nv, no)];

  // Rings: P1(e,m; f,n) = sum_ck P3(c,k; e,m) P2(c,k; f,n).
  auto ring = [&]() { mulmm(P3, P2, P1, vo, vo, vo, 1, 0, -1, 1, 1); };
  for (Index l = 0; l < no; ++l)
    for (Index d = 0; d < nv; ++d)
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) {
          P3[m(c, k, d, l)] = Rvvoo[at4(c, d, k, l, nv, nv, no)];
          P2[m(c, k, d, l)] = 2 * t(c, d, k, l) - t(d, c, k, l);
        }
  ring();
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) g(a, b, i, j) += P1[m(b, j, a, i)] + P1[m(a, i, b, j)];
  for (Index l = 0; l < no; ++l)
    for (Index d = 0; d < nv; ++d)
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) {
          P3[m(c, k, d, l)] = Rvovo[at4(c, l, d, k, nv, no, nv)];
          P2[m(c, k, d, l)] = t(c, d, k, l);
        }
  ring();
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) g(a, b, i, j) -= P1[m(b, j, a, i)] + P1[m(a, i, b, j)];
  for (Index l = 0; l < no; ++l)
    for (Index d = 0; d < nv; ++d)
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) P2[m(c, k, d, l)] = t(d, c, k, l);
  ring();
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) g(a, b, i, j) -= P1[m(a, j, b, i)] + P1[m(b, i, a, j)];

  // Particle ladder over the occupied pairs i <= j.
  const Index nvv = nv * nv, npo = packed_size(no), noo = no * no, npv = packed_size(nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index cd = 0; cd < nvv; ++cd) P2[cd + nvv * packed_index(i, j)] = T2[cd + nvv * at2(i, j, no)];
  mulmm(Rvvvv, P2, P1, int(nvv), int(nvv), int(npo), 1, 0, -1, 1, 1);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          g(a, b, i, j) += i <= j ? P1[at2(a, b, nv) + nvv * packed_index(i, j)]
                                  : P1[at2(b, a, nv) + nvv * packed_index(j, i)];

  // Hole ladder over the virtual pairs c <= d.
  for (Index d = 0; d < nv; ++d)
    for (Index c = 0; c <= d; ++c)
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) P2[at2(k, l, no) + noo * packed_index(c, d)] = t(c, d, k, l);
  mulmm(Roooo, P2, P1, int(noo), int(noo), int(npv), 1, 0, -1, 1, 1);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          g(a, b, i, j) += a < b ? P1[at2(i, j, no) + noo * packed_index(a, b)]
                                 : P1[at2(j, i, no) + noo * packed_index(b, a)];
  arena_free(P1);
}

}  // namespace qv
