// <S^2> of vectors over the complete layout, S^2 = S_z^2 + S_z + S-S+ with
// S-S+ = sum_pq a+pb a_pa a+qa a_qb. Diagonal: (na+nb)/2 + (na-nb)^2/4 - d
// (d doubly occupied orbitals); off the diagonal the spin exchange of an
// alpha electron in p and a beta electron in q (p != q, each orbital singly
// occupied), = -(a+qa a_pa)(a+pb a_qb). Each determinant K of this process
// (K mod Nproc) adds its row; the sums meet on the master. The product
// (S^2 - s) c walks the same rows, all on the master (a spin penalty of the
// iterative CI: its cost is a small part of an H c product).
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The spin exchanges of determinant (ra, rb): alpha p -> q with beta q -> p,
// p only alpha, q only beta, in the order of the alpha singles (p, then q,
// ascending); f(J, sign) for each determinant J reached. A single's place
// in its string's list: the rank of the orbital emptied among the occupied
// ones, then that of the one filled among the empty ones.
template <class F>
void spin_exchanges(const fci::SpinStrings& A, const fci::SpinStrings& B, int32_t ra, int32_t rb, int na, int nb,
                    int n, F&& f) {
  const int64_t pa = n - na + 1, pb = n - nb + 1;
  const auto below = [](uint64_t m, int k) { return int64_t{__builtin_popcountll(m & ((uint64_t{1} << k) - 1))}; };
  const uint64_t ma = A.mask[ra], mb = B.mask[rb];
  for (uint64_t ps = ma & ~mb; ps; ps &= ps - 1) {
    const int p = __builtin_ctzll(ps);
    const uint64_t xa = ma ^ (uint64_t{1} << p);
    const int64_t at = A.single_at[ra] + below(ma, p) * pa;
    for (uint64_t qs = mb & ~ma; qs; qs &= qs - 1) {
      const int q = __builtin_ctzll(qs);
      const fci::Single& sa = A.singles[at + q - below(xa, q)];
      const uint64_t y = mb ^ (uint64_t{1} << q);
      const fci::Single& sb = B.singles[B.single_at[rb] + below(mb, q) * pb + p - below(y, p)];
      f(int64_t{sb.to} * A.count + sa.to, -sa.sign * fci::parity_below(mb, q) * fci::parity_below(y, p));
    }
  }
}

}  // namespace

void ciLMMTT(double* S2, const double* V, int na, int nb, int n, int nvec) {
  const fci::SpinStrings A = fci::spin_strings(na, n, false), B = fci::spin_strings(nb, n, false);
  const int64_t NA = A.count, NE = NA * B.count, total = NE * nvec;
  std::vector<double> own, s(nvec, 0.0);
  const double* v = V;
  if (!master) {
    own.assign(total, 0.0);
    v = own.data();
  }
  mpi_message(const_cast<double*>(v), total, kMsgDouble, 0, 'b');
  const double base = 0.5 * (na + nb) + 0.25 * (na - nb) * (na - nb);
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      if (static_cast<uint64_t>(I) % static_cast<uint64_t>(Nproc) != static_cast<uint64_t>(Iproc)) continue;
      const uint64_t ma = A.mask[ra], mb = B.mask[rb];
      const double w = base - __builtin_popcountll(ma & mb);
      for (int k = 0; k < nvec; ++k) s[k] += w * v[k * NE + I] * v[k * NE + I];
      spin_exchanges(A, B, ra, rb, na, nb, n, [&](int64_t J, double sign) {
        for (int k = 0; k < nvec; ++k) s[k] += sign * v[k * NE + J] * v[k * NE + I];
      });
    }
  mpi_message(s.data(), nvec, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < nvec; ++k) S2[k] = s[k];
}

void ciLMMT(double* sigma, const double* c, double f, double s, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, false), B = fci::spin_strings(nb, n, false);
  const double base = 0.5 * (na + nb) + 0.25 * (na - nb) * (na - nb) - s;
  // Each coupling as the rows of ciLMMTT give it, half to each side: the
  // symmetric matrix whose expectation values those are.
  const double half = 0.5 * f;
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      const uint64_t ma = A.mask[ra], mb = B.mask[rb];
      sigma[I] += f * (base - __builtin_popcountll(ma & mb)) * c[I];
      spin_exchanges(A, B, ra, rb, na, nb, n, [&](int64_t J, double sign) {
        sigma[I] += half * sign * c[J];
        sigma[J] += half * sign * c[I];
      });
    }
}

}  // namespace qv
