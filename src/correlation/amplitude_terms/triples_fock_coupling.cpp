// The diagonal of the Fock coupling of the triples intermediates (sci_F33TA,
// generated in gen/triples_fock_coupling.cpp): sci_F330 sets the diagonal of
// that operator on the unit pairs in closed form from slices of T2, for the
// preconditioner. Kept by hand: its sums are sums of sums over slices, read
// as factors of other sums, which no term table expresses.
//
// Tests: tests/correlation/amplitude_terms/triples_fock_coupling_test.cpp
// (the diagonal on unit pairs).
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;
using amplitude::sum1;
using amplitude::sum2;

// Overwrites both arrays completely, with 0 where the antisymmetric pair coincides (i = j or a =
// b). Each entry is a restricted sum, obtained as the full sum minus the excluded indices, so that
// the full sums are shared by many entries. This takes T2 as antisymmetric and Foo and Fvv as
// symmetric.
void sci_F330(double* Dvooo, double* Dvvvo, const double* T2, const double* Foo, const double* Fvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo[at2(i, j, no)]; };
  auto fvv = [&](Index a, Index b) { return Fvv[at2(a, b, nv)]; };
  // The vooo diagonal from the slices s(b,c,n) = T2(b,c,m,n), u(b,n) = T2(a,b,m,n).
  for (Index m = 0; m < no; ++m)
    for (Index a = 0; a < nv; ++a) {
      auto s = [&](Index b, Index c, Index n) { return t2(b, c, m, n); };
      auto u = [&](Index b, Index n) { return t2(a, b, m, n); };
      // These lambdas store nothing and sum again at each call. omega sums over both virtuals;
      // theta below is its part with the first virtual fixed at a, and psi is to phi what theta is
      // to omega.
      auto omega = [&](Index n, Index k) { return sum2(nv, nv, [&](Index b, Index c) { return s(b, c, n) * s(b, c, k); }); };
      auto phi = [&](Index n, Index k) {
        return sum2(nv, nv, [&](Index c, Index d) {
          return fvv(c, d) * sum1(nv, [&](Index b) { return s(c, b, n) * s(d, b, k); });
        });
      };
      auto theta = [&](Index n, Index k) { return sum1(nv, [&](Index b) { return u(b, n) * u(b, k); }); };
      auto psi = [&](Index n, Index k) {
        return sum2(nv, nv, [&](Index b, Index c) { return fvv(b, c) * u(b, n) * u(c, k); });
      };
      // n is a fixed index here, not summed; the sum over it is taken in fpi.
      auto pin = [&](Index n, Index c) { return sum1(nv, [&](Index b) { return u(b, n) * s(b, c, n); }); };
      const double trw = sum1(no, [&](Index n) { return omega(n, n); });
      const double trf = sum1(no, [&](Index n) { return phi(n, n); });
      const double trt = sum1(no, [&](Index n) { return theta(n, n); });
      const double trp = sum1(no, [&](Index n) { return psi(n, n); });
      const double fpi = sum2(nv, no, [&](Index b, Index n) { return fvv(a, b) * pin(n, b); });
      const double fw = sum2(no, no, [&](Index n, Index k) { return foo(n, k) * omega(n, k); });
      const double ft = sum2(no, no, [&](Index n, Index k) { return foo(n, k) * theta(n, k); });
      const double faa = fvv(a, a);
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double d = 0;
          if (i != j) {
            // Virtual Fock part over all n, with the virtual a excluded from the inner sums: psi
            // and pin take out the products in which a occurs.
            d = 0.5 * trf - 0.5 * trp + 0.25 * faa * trw + fpi;
            // Removes n = i and n = j from the four sums above. With no = 2 nothing is left, and
            // this part cancels to zero up to rounding.
            d += -0.5 * (phi(i, i) + phi(j, j)) + 0.5 * (psi(i, i) + psi(j, j)) - 0.25 * faa * (omega(i, i) + omega(j, j)) -
                 sum1(nv, [&](Index b) { return fvv(a, b) * (pin(i, b) + pin(j, b)); });
            // omega - 2 theta is the pair sum without a, which is why each theta term has -2 times
            // the weight of its omega partner.
            d += -0.25 * fw + 0.5 * ft;
            d += 0.5 * sum1(no, [&](Index n) { return foo(i, n) * omega(i, n) + foo(j, n) * omega(j, n); }) -
                 sum1(no, [&](Index n) { return foo(i, n) * theta(i, n) + foo(j, n) * theta(j, n); });
            d += -0.25 * (foo(i, i) + foo(j, j)) * trw + 0.5 * (foo(i, i) + foo(j, j)) * trt;
            // Corrects for removing i and j twice. Taking out rows and columns of the double sum
            // leaves -0.25 (Foo(i,i) omega(i,i) + Foo(j,j) omega(j,j) + 2 Foo(i,j) omega(i,j)),
            // and the traces give back 0.25 (Foo(i,i) + Foo(j,j)) (omega(i,i) + omega(j,j)); the
            // like-index products cancel.
            d += 0.25 * (foo(j, j) * omega(i, i) + foo(i, i) * omega(j, j) - 2 * foo(i, j) * omega(i, j));
            d -= 0.5 * (foo(j, j) * theta(i, i) + foo(i, i) * theta(j, j) - 2 * foo(i, j) * theta(i, j));
          }
          Dvooo[at4(a, m, i, j, nv, no, no)] = d;
        }
    }
  // The vvvo diagonal from the slice sigma(d,m,n) = T2(e,d,m,n).
  for (Index e = 0; e < nv; ++e) {
    auto sg = [&](Index d, Index m, Index n) { return t2(e, d, m, n); };
    auto rho = [&](Index d, Index f) { return sum2(no, no, [&](Index m, Index n) { return sg(d, m, n) * sg(f, m, n); }); };
    auto kappa = [&](Index m, Index n) { return sum2(nv, no, [&](Index d, Index k) { return sg(d, m, k) * sg(d, n, k); }); };
    // The part of kappa from the single virtual x, needed to take a and b out of kappa; eta does
    // the same for nu.
    auto mu = [&](Index x, Index m, Index n) { return sum1(no, [&](Index k) { return sg(x, m, k) * sg(x, n, k); }); };
    const double frho = sum2(nv, nv, [&](Index d, Index f) { return fvv(d, f) * rho(d, f); });
    const double trr = sum1(nv, [&](Index d) { return rho(d, d); });
    const double fk = sum2(no, no, [&](Index m, Index n) { return foo(m, n) * kappa(m, n); });
    const double trk = sum1(no, [&](Index m) { return kappa(m, m); });
    for (Index i = 0; i < no; ++i) {
      // The part of rho with the first occupied index at i. Antisymmetry makes the part with the
      // second at i equal, so rho - 2 lambda is the sum without i.
      auto lambda = [&](Index d, Index f) { return sum1(no, [&](Index m) { return sg(d, i, m) * sg(f, i, m); }); };
      auto nu = [&](Index m, Index n) { return sum1(nv, [&](Index d) { return sg(d, i, m) * sg(d, i, n); }); };
      auto eta = [&](Index x, Index m, Index n) { return sg(x, i, m) * sg(x, i, n); };
      const double flam = sum2(nv, nv, [&](Index d, Index f) { return fvv(d, f) * lambda(d, f); });
      const double trl = sum1(nv, [&](Index d) { return lambda(d, d); });
      const double fnu = sum2(no, no, [&](Index m, Index n) { return foo(m, n) * nu(m, n); });
      const double fik = sum1(no, [&](Index n) { return foo(i, n) * kappa(i, n); });
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double d = 0;
          if (a != b) {
            const double fa = fvv(a, a), fb = fvv(b, b);
            // Virtual Fock part with d and f still unrestricted; the next three statements exclude
            // a and b from it.
            d = 0.25 * frho - 0.5 * flam + 0.25 * (fa + fb) * trr - 0.5 * (fa + fb) * trl;
            d += sum1(nv, [&](Index x) {
              return -0.5 * (fvv(a, x) * rho(a, x) + fvv(b, x) * rho(b, x)) + fvv(a, x) * lambda(a, x) +
                     fvv(b, x) * lambda(b, x);
            });
            // The overlap of the two exclusions, as in the vooo block: products such as Fvv(a,a)
            // rho(a,a) cancel, leaving the a-b and crossed ones.
            d += 0.5 * fvv(a, b) * rho(a, b) - fvv(a, b) * lambda(a, b);
            d += -0.25 * (fa * rho(b, b) + fb * rho(a, a)) + 0.5 * (fa * lambda(b, b) + fb * lambda(a, a));
            d += -0.5 * fk + 0.5 * fnu;
            // Takes d = a and d = b out of fk and fnu, while the eta terms keep the second
            // occupied index off i.
            d += 0.5 * sum2(no, no, [&](Index m, Index n) {
              return foo(m, n) * (mu(a, m, n) + mu(b, m, n) - eta(a, m, n) - eta(b, m, n));
            });
            // Occupied Fock terms of i itself, again without a and b. With nv = 2 no d remains, so
            // the whole entry comes to zero up to rounding.
            d += -0.25 * foo(i, i) * trk +
                 0.25 * foo(i, i) * sum1(no, [&](Index m) { return mu(a, m, m) + mu(b, m, m); }) + fik -
                 sum1(no, [&](Index n) { return foo(i, n) * (mu(a, n, i) + mu(b, n, i)); });
          }
          Dvvvo[at4(a, b, e, i, nv, nv, nv)] = d;
        }
    }
  }
}

}  // namespace qv
