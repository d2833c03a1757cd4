// Dirac-Coulomb Hartree-Fock with density fitting (fitted_scf.hpp). The
// iteration is rel4_EHF's; only the two-electron part differs:
//   J(b, a) = sum_m (m|ba) d_m, d = V^-1 v, v_m = sum_ab (m|ba) D(a, b),
//   K(b, a) = sum_i (R_i^H V^-1 R_i)(b, a), R(m; a, i) = (m| i a),
// so E = E_nuc + Re Tr(H D) + Re Tr(J D) / 2 - Re Tr(K D) / 2.
// The records hold conj((m|ba)) at (m, b) of row a (the three-index kernel
// conjugates the first spinor of the pair, as the four-index record does:
// tests/integrals/two_electron/spinor_fit_product_test.cpp); every read
// conjugates. Every process reads its own rows; partial vectors and matrices are summed
// on the master. The exchange needs V^-1 R_i over all rows on every
// process: one sum and one broadcast of M N complex per occupied spinor.
// Tests: tests/relativistic/fitted_scf_test.cpp (the kernels against dense
// sums over the same integrals), the dirac_ri_* decks (the peer's fitted
// RHF in the non-relativistic limit).
#include "relativistic/fitted_scf.hpp"

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "relativistic/complex_scf.hpp"
#include "relativistic/fit_index.hpp"
#include "relativistic/records.hpp"
#include "relativistic/scf_kernels.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/fit_coulomb.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
namespace fr = fit_records;
using rel4::FitIndex;
using rel4::FitRow;
using rel4::read_fit_index;

// The packed Hermitian matrices of a record (g of them) in full on every
// process: element (r, c) of matrix k at (k N + c) N + r.
std::vector<cplx> full_hermitian(const char* name, int N, int g) {
  const int64_t P = packed_size(N);
  std::vector<cplx> packed(P * g);
  if (master) disk_read(name, 0, packed.data(), 16 * P * g);
  mpi_message(packed.data(), 2 * P * g, kMsgDouble, 0, 'b');
  std::vector<cplx> full(int64_t{N} * N * g);
  for (int k = 0; k < g; ++k)
    for (int c = 0; c < N; ++c)
      for (int r = 0; r <= c; ++r) {
        const cplx x = packed[k * P + packed_size(c) + r];
        full[(int64_t{k} * N + c) * N + r] = x;
        full[(int64_t{k} * N + r) * N + c] = std::conj(x);
      }
  return full;
}

// Sums the complex array over the processes on the master.
void sum_on_master(std::vector<cplx>& x) { mpi_message(x.data(), 2 * int64_t(x.size()), kMsgDouble, 0, '+'); }

}  // namespace

void rel4_VmnnDnn(const char* index, const char* values, const char* D, const char* v, int g) {
  const FitIndex x = read_fit_index(index, true);
  const int N = x.N(), M = x.M();
  const std::vector<cplx> Df = full_hermitian(D, N, g);
  std::vector<cplx> acc(int64_t{M} * g, 0.0), block;
  int64_t at = 0;
  for (const FitRow& r : x.rows) {
    const int64_t F = int64_t(r.fits.size()), E = int64_t(r.columns.size());
    block.resize(F * E);
    for (int a = r.first; a < r.first + r.count; ++a, at += 16 * F * E) {
      disk_read(values, at, block.data(), 16 * F * E);
      for (int k = 0; k < g; ++k) {
        const cplx* Dk = Df.data() + int64_t{k} * N * N;
        for (int64_t e = 0; e < E; ++e) {
          const cplx dab = Dk[int64_t{r.columns[e]} * N + a];  // D(a, b)
          for (int64_t f = 0; f < F; ++f) acc[int64_t{k} * M + r.fits[f]] += std::conj(block[e * F + f]) * dab;
        }
      }
    }
  }
  std::vector<double> out(int64_t{M} * g);
  for (size_t m = 0; m < out.size(); ++m) out[m] = acc[m].real();
  mpi_message(out.data(), int64_t(out.size()), kMsgDouble, 0, '+');
  if (master) disk_write(v, 0, out.data(), 8 * int64_t(out.size()));
}

void rel4_VmnnDm(const char* index, const char* values, const char* J, const char* d, int g) {
  const FitIndex x = read_fit_index(index, true);
  const int N = x.N(), M = x.M();
  const int64_t P = packed_size(N);
  std::vector<double> dm(int64_t{M} * g);
  if (master) disk_read(d, 0, dm.data(), 8 * int64_t(dm.size()));
  mpi_message(dm.data(), int64_t(dm.size()), kMsgDouble, 0, 'b');
  std::vector<cplx> Jp(P * g, 0.0), block;
  int64_t at = 0;
  for (const FitRow& r : x.rows) {
    const int64_t F = int64_t(r.fits.size()), E = int64_t(r.columns.size());
    block.resize(F * E);
    for (int a = r.first; a < r.first + r.count; ++a, at += 16 * F * E) {
      disk_read(values, at, block.data(), 16 * F * E);
      for (int k = 0; k < g; ++k)
        for (int64_t e = 0; e < E && r.columns[e] <= a; ++e) {
          cplx y = 0.0;
          for (int64_t f = 0; f < F; ++f) y += std::conj(block[e * F + f]) * dm[int64_t{k} * M + r.fits[f]];
          Jp[k * P + packed_size(a) + r.columns[e]] = y;  // (b, a), b <= a
        }
    }
  }
  sum_on_master(Jp);
  if (master) disk_write(J, 0, Jp.data(), 16 * P * g);
}

void rel4_RmnnCno(const char* new_index, const char* new_values, const char* index, const char* values,
                  const char* C, int first, int n_o) {
  const FitIndex x = read_fit_index(index, true);
  const int N = x.N(), M = x.M();
  const int64_t ep = x.row_functions(), words = fr::orbital_shell_words(x.nfs);
  if (disk_inquire(new_index) == 0) disk_alloc(new_index, 4 * (int64_t(x.head.size()) + ep * words));
  if (disk_inquire(new_values) == 0) disk_alloc(new_values, 16 * int64_t{n_o} * M * std::max<int64_t>(ep, 1));
  disk_write(new_index, 0, x.head.data(), 4 * int64_t(x.head.size()));
  // Cc(b, i) = conj(C(b, first + i)) at i N + b.
  std::vector<cplx> Cc(int64_t{N} * n_o);
  if (master && n_o > 0) disk_read(C, 16 * int64_t{N} * first, Cc.data(), 16 * int64_t(Cc.size()));
  mpi_message(Cc.data(), 2 * int64_t(Cc.size()), kMsgDouble, 0, 'b');
  for (cplx& c : Cc) c = std::conj(c);
  std::vector<int32_t> blk(words, 0);
  std::vector<cplx> block, out;
  int64_t at = 0, put = 0, iat = 4 * int64_t(x.head.size());
  for (const FitRow& r : x.rows) {
    std::fill(blk.begin(), blk.end(), 0);
    blk[0] = int32_t(r.fit_shells.size());
    std::copy(r.fit_shells.begin(), r.fit_shells.end(), blk.begin() + 1);
    disk_write(new_index, iat, blk.data(), 4 * words);
    iat += 4 * words;
    const int64_t F = int64_t(r.fits.size()), E = int64_t(r.columns.size());
    block.resize(F * E);
    out.assign(F * n_o, 0.0);
    for (int a = r.first; a < r.first + r.count; ++a, at += 16 * F * E, put += 16 * F * n_o) {
      disk_read(values, at, block.data(), 16 * F * E);
      std::fill(out.begin(), out.end(), 0.0);
      // Real arithmetic: the library's complex product checks every result.
      const double* bv = reinterpret_cast<const double*>(block.data());
      for (int i = 0; i < n_o; ++i) {
        double* o = reinterpret_cast<double*>(out.data() + i * F);
        for (int64_t e = 0; e < E; ++e) {
          const cplx c = Cc[int64_t{i} * N + r.columns[e]];
          const double cr = c.real(), ci = c.imag();
          const double* b = bv + 2 * e * F;
          for (int64_t f = 0; f < F; ++f) {
            // conj(b) c
            o[2 * f] += b[2 * f] * cr + b[2 * f + 1] * ci;
            o[2 * f + 1] += b[2 * f] * ci - b[2 * f + 1] * cr;
          }
        }
      }
      if (F * n_o > 0) disk_write(new_values, put, out.data(), 16 * F * n_o);
    }
  }
}

void rel4_RmonAmmRmon(const char* K, const char* Rindex, const char* R, const char* metric, int n_o) {
  const FitIndex x = read_fit_index(Rindex, false);
  const int N = x.N(), M = x.M();
  const int64_t ep = x.row_functions();
  std::vector<double> Vp(packed_size(M));
  if (master) disk_read(metric, 0, Vp.data(), 8 * int64_t(Vp.size()));
  mpi_message(Vp.data(), int64_t(Vp.size()), kMsgDouble, 0, 'b');
  std::vector<double> Vinv(int64_t{M} * M);
  for (int p = 0; p < M; ++p)
    for (int q = 0; q <= p; ++q) Vinv[int64_t{p} * M + q] = Vinv[int64_t{q} * M + p] = Vp[packed_size(p) + q];
  const int batch = rel4::fit_batch(M * ep, n_o);
  const std::vector<int> local = x.row_spinors();  // global spinor of each local row function
  std::vector<cplx> X(int64_t{N} * ep, 0.0), Rb, W(int64_t{M} * N), blockv;
  for (int i0 = 0; i0 < n_o; i0 += batch) {
    const int nb = std::min(batch, n_o - i0);
    // Rb[(i - i0) ep + r][m]: the batch's columns R(.; a, i) in full M-vectors.
    Rb.assign(int64_t{nb} * ep * M, 0.0);
    int64_t at = 0, r = 0;
    for (const FitRow& row : x.rows) {
      const int64_t F = int64_t(row.fits.size());
      blockv.resize(F * n_o);
      for (int a = row.first; a < row.first + row.count; ++a, ++r, at += 16 * F * n_o) {
        if (F == 0) continue;
        disk_read(R, at, blockv.data(), 16 * F * n_o);
        for (int i = 0; i < nb; ++i)
          for (int64_t f = 0; f < F; ++f) Rb[((int64_t{i} * ep) + r) * M + row.fits[f]] = blockv[(i0 + i) * F + f];
      }
    }
    for (int i = 0; i < nb; ++i) {
      const cplx* Ri = Rb.data() + int64_t{i} * ep * M;
      std::fill(W.begin(), W.end(), 0.0);
      for (int64_t q = 0; q < ep; ++q) {
        cplx* w = W.data() + int64_t{local[q]} * M;
        for (int p = 0; p < M; ++p) {
          cplx z = 0.0;
          const double* vr = Vinv.data() + int64_t{p} * M;
          for (int s = 0; s < M; ++s) z += vr[s] * Ri[q * M + s];
          w[p] = z;
        }
      }
      sum_on_master(W);
      mpi_message(W.data(), 2 * int64_t(W.size()), kMsgDouble, 0, 'b');
      for (int64_t q = 0; q < ep; ++q)
        for (int b = 0; b <= local[q]; ++b) {
          // conj(w) . R in real arithmetic.
          const double* w = reinterpret_cast<const double*>(W.data() + int64_t{b} * M);
          const double* x = reinterpret_cast<const double*>(Ri + q * M);
          double sr = 0.0, si = 0.0;
          for (int p = 0; p < M; ++p) {
            sr += w[2 * p] * x[2 * p] + w[2 * p + 1] * x[2 * p + 1];
            si += w[2 * p] * x[2 * p + 1] - w[2 * p + 1] * x[2 * p];
          }
          X[q * N + b] += cplx(sr, si);
        }
    }
  }
  const int64_t P = packed_size(N);
  std::vector<cplx> Kp(P, 0.0);
  for (int64_t q = 0; q < ep; ++q)
    for (int b = 0; b <= local[q]; ++b) Kp[packed_size(local[q]) + b] = X[q * N + b];
  sum_on_master(Kp);
  if (master) {
    for (cplx& k : Kp) k = -k;
    disk_write(K, 0, Kp.data(), 16 * P);
  }
}

void rel4_EriHF(const char* S, const char* H, const char* values, const char* index, const char* metric,
                const char* C, const char* e, const char* D, const char* F, const char* d, const char* v,
                const char* R, const char* Rindex, double* E, int N, int O, int M, int iterations, double enn,
                double convergence) {
  const char* timers[] = {"Coulomb Matrix", "Transformation (m|nn) -> (m|no)", "Transformation (m|no) -> (m|oo)",
                          "Exchange Matrix", "SCF Equations"};
  for (const char* t : timers) timer(t, '0');
  timer("SCF Equations", '-');
  Rel4Scf s = rel4_scf_begin(S, C, N, O, iterations, convergence);
  if (master) disk_alloc(rel4::kJnn, 16 * packed_size(N));
  for (int it = 0; it < iterations; ++it) {
    rel4_Dnn(D, C, N, O);
    rel4_VmnnDnn(index, values, D, v, 1);
    if (master) riVmmDm(metric, v, d, M, 1);
    rel4_VmnnDm(index, values, rel4::kJnn, d, 1);
    rel4_RmnnCno(Rindex, R, index, values, C, 0, O);
    rel4_RmonAmmRmon(F, Rindex, R, metric, O);
    double e1 = 0.0, eJ = 0.0, eK = 0.0;
    rel4_FnnDnn(H, D, &e1, 0, 0, N);
    rel4_FnnDnn(rel4::kJnn, D, &eJ, 0, 0, N);
    rel4_FnnDnn(F, D, &eK, 0, 0, N);
    if (master) {
      *E = enn + e1 + 0.5 * eJ + 0.5 * eK;
      cadd_Xn(F, F, rel4::kJnn, 0, 0, 0, packed_size(N), 1.0, 1.0);
      cadd_Xn(F, F, H, 0, 0, 0, packed_size(N), 1.0, 1.0);
    }
    if (rel4_scf_step(s, F, C, e, *E, it)) break;
  }
  if (disk_inquire(R) != 0) disk_free(R);
  if (disk_inquire(Rindex) != 0) disk_free(Rindex);
  if (master) disk_free(rel4::kJnn);
  rel4_scf_end(s);
  timer("SCF Equations", '+');
  for (const char* t : timers) timer(t, 'r');
}

}  // namespace qv
