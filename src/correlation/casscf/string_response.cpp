// The string CI's first-order response under a change h1, V1 of the active
// integrals, for the Hessian products of an average too large for the
// explicit matrix. Each weighted state j of the held roots c_i (energies
// e_i) moves by c1_j = sum_{i != j} c_i <c_i|H1|c_j> / (e_j - e_i) (pairs
// closer than kNearRoots left out) plus z, the part outside the held roots:
// (H - e_j) z = -(1 - sum_i c_i c_i^T) H1 c_j, solved by conjugate gradients
// over the string CI's sigma products (HCInI) with the diagonal
// preconditioner 1 / max(H_II - e_j, kFloorShift). The held roots are the
// lowest of the space (the string CI checks them against its own start
// vectors), so H - e_j is positive on the rest. Then D1, P1 = sum_j w_j
// (densities of c1_j c_j^T + c_j c1_j^T), as DCInI forms transition
// densities. This is the explicit CI's held-roots response (E1FCINN) on the
// string layout; casscf_driver_test checks the Hessian products it gives
// against those of the explicit CI.
#include "correlation/casscf/string_response.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/casscf/record_access.hpp"
#include "correlation/casscf/records.hpp"
#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using casscf::read_doubles;
using casscf::write_doubles;

namespace {

constexpr double kNearRoots = 1e-6;           // the explicit response's degenerate-pair cut
constexpr double kResponseTolerance = 1e-11;  // relative residual of the equations
constexpr int kResponseSteps = 500;
constexpr double kFloorShift = 0.1;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// The diagonal of H over the whole space (master; empty elsewhere).
std::vector<double> string_diagonal(const char* h0, const char* V0, int na, int nb, int no, int K, int64_t NK) {
  const ci::StringListScope lists;
  const CiBlockTable t = ciNT(na, nb, no, K);
  const int64_t np = ci::packed_size(no), nV = ci::pair_packed_size(no);
  std::vector<double> d, h, V, Fa, Fb, y;
  if (master) {
    d.resize(NK);
    h = read_doubles(h0, 0, np);
    V = read_doubles(V0, 0, nV);
    Fa.resize(np);
    Fb.resize(np);
    y.resize(t.MT);
  }
  double E0 = 0.0;
  ciF0(Fa.data(), Fb.data(), &E0, h.data(), V.data(), na, nb, no);
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      if (!t.size(ia, ib)) continue;
      ciEn(y.data(), Fa.data(), Fb.data(), V.data(), na, nb, no, ia, ib);
      if (master)
        for (int64_t k = 0; k < t.size(ia, ib); ++k) d[t.at(ia, ib) + k] = y[k] + E0;
    }
  arena_free(t.base);
  return d;
}

}  // namespace

void string_ci_response(const char* h1, const char* V1, const char* h0, const char* V0, const char* TCI,
                        const char* ECI, const char* D1, const char* P1, const double* weights, int na, int nb, int no,
                        int K, int m) {
  using namespace rec::mc;
  // The string lists once for every product and density of the response.
  const ci::StringListScope lists;
  int64_t NK = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, no, K, &NK, &MT);
  const int64_t np = packed_size(no);
  if (master) {
    disk_alloc(kRespV, 8 * 2 * NK);
    disk_alloc(kRespS, 8 * NK);
    disk_alloc(kRespDa, 8 * np);
    disk_alloc(kRespDb, 8 * np);
  }
  const std::vector<double> d = string_diagonal(h0, V0, na, nb, no, K, NK);
  std::vector<std::vector<double>> c;
  std::vector<double> e, w(m, 0.0);
  if (master) {
    for (int i = 0; i < m; ++i) c.push_back(read_doubles(TCI, int64_t{i} * NK, NK));
    e = read_doubles(ECI, 0, m);
    std::copy(weights, weights + m, w.begin());
  }
  mpi_message(w.data(), m, kMsgDouble, 0, 'b');
  // H v for the integrals h, V: the sigma product (H - E0) v with the
  // reference energy E0 put back (master).
  const auto product = [&](const std::vector<double>& v, const char* h, const char* V, std::vector<double>& out) {
    if (master) write_doubles(kRespV, 0, v);
    double E = 0.0;
    HCInI(kRespS, kRespV, h, V, &E, 0, na, nb, no, K);
    if (!master) return;
    out = read_doubles(kRespS, 0, NK);
    for (int64_t I = 0; I < NK; ++I) out[I] += E * v[I];
  };
  const auto project = [&](std::vector<double>& v) {
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < m; ++i) {
        const double t = dot(c[i], v);
        for (int64_t I = 0; I < NK; ++I) v[I] -= t * c[i][I];
      }
  };
  std::vector<double> empty, r, z, res, s, p, Ap, x;
  double factor = 0.0;
  for (int j = 0; j < m; ++j) {
    if (w[j] == 0.0) continue;
    const std::vector<double>& cj = master ? c[j] : empty;
    product(cj, h1, V1, r);
    product(cj, h0, V0, Ap);
    double ej = 0.0, bnorm = 0.0;
    if (master) {
      ej = dot(cj, Ap);
      x.assign(NK, 0.0);
      for (int i = 0; i < m; ++i) {
        if (i == j || std::fabs(e[j] - e[i]) < kNearRoots) continue;
        const double y = dot(c[i], r) / (e[j] - e[i]);
        for (int64_t I = 0; I < NK; ++I) x[I] += y * c[i][I];
      }
      res.assign(NK, 0.0);
      for (int64_t I = 0; I < NK; ++I) res[I] = -r[I];
      project(res);
      bnorm = std::sqrt(dot(res, res));
      z.assign(NK, 0.0);
      p.assign(NK, 0.0);
      s.assign(NK, 0.0);
    }
    double rho = 0.0;
    int32_t go = master && bnorm > 0.0 ? 1 : 0;
    mpi_message(&go, 1, kMsgInt32, 0, 'b');
    for (int step = 0; go && step < kResponseSteps; ++step) {
      if (master) {
        for (int64_t I = 0; I < NK; ++I) s[I] = res[I] / std::max(d[I] - ej, kFloorShift);
        project(s);
        const double rho1 = dot(res, s);
        const double beta = step == 0 ? 0.0 : rho1 / rho;
        rho = rho1;
        for (int64_t I = 0; I < NK; ++I) p[I] = s[I] + beta * p[I];
      }
      product(p, h0, V0, Ap);
      if (master) {
        for (int64_t I = 0; I < NK; ++I) Ap[I] -= ej * p[I];
        project(Ap);
        const double alpha = rho / dot(p, Ap);
        for (int64_t I = 0; I < NK; ++I) {
          z[I] += alpha * p[I];
          res[I] -= alpha * Ap[I];
        }
        const double left = std::sqrt(dot(res, res));
        go = left > kResponseTolerance * bnorm ? 1 : 0;
        if (go && step + 1 == kResponseSteps) {
          std::printf(" string CI response: state %d, residual %.1e\n", j, left / bnorm);
          stop_at_limit("string CI response", kResponseSteps, "steps", nullptr, nullptr);
        }
      }
      mpi_message(&go, 1, kMsgInt32, 0, 'b');
    }
    // Slot 0 the first-order vector, slot 1 the state: their transition
    // densities, twice the weight, summed over the states.
    if (master) {
      for (int64_t I = 0; I < NK; ++I) x[I] += z[I];
      write_doubles(kRespV, 0, x);
      write_doubles(kRespV, NK, cj);
    }
    DCInI(kRespV, kRespDa, kRespDb, D1, P1, 0, 2.0 * w[j], factor, 0, 1, na, nb, no, K);
    factor = 1.0;
  }
  if (master) {
    if (factor == 0.0) {
      write_doubles(D1, 0, std::vector<double>(np, 0.0));
      write_doubles(P1, 0, std::vector<double>(packed_size(np), 0.0));
    }
    disk_free(kRespDb);
    disk_free(kRespDa);
    disk_free(kRespS);
    disk_free(kRespV);
  }
}

}  // namespace qv
