// Ring and particle-particle terms over sliced records. For
// each outer orbital i the owner broadcasts the amplitude slice i, every
// process adds the products of the integral (or density) slices it holds,
// and the partial sums meet on the owner of i; the ring term's sum is
// broadcast back since both blocks (l; i) and (i; l) receive it. The
// unrestricted ring term adds to slice i only: its partial sums are reduced
// onto the owner of i alone. Products are matrix products of the blocks
// (first index fastest). Tests:
// tests/correlation/conventional/ring_terms_test.cpp.
#include "correlation/conventional/ring_terms.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// C += alpha op(A) op(B), nv x nv; codes 1 plain, -1 transposed.
void mm(const double* A, int ca, const double* B, int cb, double* C, int nv, double alpha) {
  mulmm_ld(A, nv, ca, B, nv, cb, C, nv, nv, nv, nv, alpha, 1.0);
}

// M = T - T^T / 2 for one nv x nv block.
void skew_half(const double* T, int64_t nv, double* M) {
  for (int64_t b = 0; b < nv; ++b)
    for (int64_t a = 0; a < nv; ++a) M[a + nv * b] = T[a + nv * b] - 0.5 * T[b + nv * a];
}

// Block s' = factor (2 s - s^T) of every nv x nv block of count blocks.
void tilde(const double* s, int64_t nv, int64_t count, double factor, double* out) {
  const int64_t m = nv * nv;
  for (int64_t q = 0; q < count * m; q += m)
    for (int64_t b = 0; b < nv; ++b)
      for (int64_t a = 0; a < nv; ++a) out[q + a + nv * b] = factor * (2.0 * s[q + a + nv * b] - s[q + b + nv * a]);
}

// C (n x m) += alpha op(A) op(B), op(A) n x k with leading dimension of A as stored.
void mmg(const double* A, int ca, const double* B, int cb, double* C, int64_t n, int64_t k, int64_t m, double alpha) {
  if (n * k * m == 0) return;
  const int lda = static_cast<int>(ca == 1 ? n : k), ldb = static_cast<int>(cb == 1 ? k : m);
  mulmm_ld(A, lda, ca, B, ldb, cb, C, static_cast<int>(n), static_cast<int>(n), static_cast<int>(k),
           static_cast<int>(m), alpha, 1.0);
}

}  // namespace

void TRvvooc(const char* G, const char* T, const char* J, const char* K, int no, int nv) {
  const int64_t m = int64_t{nv} * nv, S = m * no;
  double* t = arena_alloc<double>(std::max<int64_t>(4 * S + 2 * m, 1));
  double* acc = t + S;
  double* jj = acc + S;
  double* kk = jj + S;
  double* M = kk + S;
  double* g = M + m;
  for (int64_t i = 0; i < no; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(T, 8 * slice_position(i, Nproc) * S, t, 8 * S);
    mpi_message(t, S, kMsgDouble, owner, 'b');
    std::fill(acc, acc + S, 0.0);
    for (int64_t k = Iproc, pos = 0; k < no; k += Nproc, ++pos) {
      disk_read(J, 8 * pos * S, jj, 8 * S);
      disk_read(K, 8 * pos * S, kk, 8 * S);
      const double* tk = t + m * k;
      skew_half(tk, nv, M);
      for (int64_t l = 0; l < no; ++l) {
        mm(tk, 1, jj + m * l, 1, acc + m * l, nv, -1.0);
        mm(jj + m * l, 1, tk, 1, acc + m * l, nv, -1.0);
        mm(kk + m * l, 1, M, 1, acc + m * l, nv, 2.0);
      }
    }
    mpi_message(acc, S, kMsgDouble, owner, '+');
    mpi_message(acc, S, kMsgDouble, owner, 'b');
    for (int64_t l = 0; l < no; ++l) {
      const double* x = acc + m * l;
      if (Iproc == slice_owner(l, Nproc)) {
        const int64_t at = (slice_position(l, Nproc) * no + i) * m;
        disk_read(G, 8 * at, g, 8 * m);
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) g[a + nv * b] += x[b + nv * a];
        disk_write(G, 8 * at, g, 8 * m);
      }
      if (Iproc == owner) {
        const int64_t at = (slice_position(i, Nproc) * no + l) * m;
        disk_read(G, 8 * at, g, 8 * m);
        for (int64_t e = 0; e < m; ++e) g[e] += x[e];
        disk_write(G, 8 * at, g, 8 * m);
      }
    }
  }
  arena_free(t);
}

void TPvvooc(const char* S, const char* T, const char* PJ, const char* PK, int no, int nv) {
  const int64_t m = int64_t{nv} * nv, Sz = m * no, L = local_slices(no);
  double* t = arena_alloc<double>(std::max<int64_t>(4 * Sz + m, 1));
  double* s = t + Sz;
  double* w = s + Sz;
  double* p = w + Sz;
  double* M = p + Sz;
  for (int64_t i = 0; i < no; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      disk_read(T, 8 * slice_position(i, Nproc) * Sz, t, 8 * Sz);
      disk_read(S, 8 * slice_position(i, Nproc) * Sz, w, 8 * Sz);
      tilde(w, nv, no, 2.0, s);
    }
    mpi_message(t, Sz, kMsgDouble, owner, 'b');
    mpi_message(s, Sz, kMsgDouble, owner, 'b');
    for (int64_t k = Iproc, pos = 0; k < no; k += Nproc, ++pos) {
      const double* tk = t + m * k;
      disk_read(PJ, 8 * pos * Sz, p, 8 * Sz);
      for (int64_t l = 0; l < no; ++l) {
        mm(tk, -1, s + m * l, 1, p + m * l, nv, -1.0);
        mm(s + m * l, 1, tk, -1, p + m * l, nv, -1.0);
      }
      disk_write(PJ, 8 * pos * Sz, p, 8 * Sz);
      skew_half(tk, nv, M);
      disk_read(PK, 8 * pos * Sz, p, 8 * Sz);
      for (int64_t l = 0; l < no; ++l) mm(s + m * l, 1, M, -1, p + m * l, nv, 2.0);
      disk_write(PK, 8 * pos * Sz, p, 8 * Sz);
    }
  }
  for (int64_t pos = 0; pos < L; ++pos) {
    disk_read(PJ, 8 * pos * Sz, p, 8 * Sz);
    for (int64_t q = 0; q < Sz; q += m)
      for (int64_t b = 0; b < nv; ++b)
        for (int64_t a = 0; a < b; ++a) p[q + a + nv * b] = p[q + b + nv * a] = 0.5 * (p[q + a + nv * b] + p[q + b + nv * a]);
    disk_write(PJ, 8 * pos * Sz, p, 8 * Sz);
  }
  arena_free(t);
}

void TRvvvvc(const char* G, const char* T, const char* W, int no, int nv) {
  const int64_t v = nv, m = v * v, S = m * no, w3 = m * v;
  double* w = arena_alloc<double>(std::max<int64_t>(w3 + 2 * S, 1));
  double* acc = w + w3;
  double* t = acc + S;
  for (int64_t i = 0; i < no; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      disk_read(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
      disk_read(T, 8 * slice_position(i, Nproc) * S, t, 8 * S);
    } else {
      std::fill(acc, acc + S, 0.0);
    }
    mpi_message(t, S, kMsgDouble, owner, 'b');
    for (int64_t e = Iproc, pos = 0; e < nv; e += Nproc, ++pos) {
      disk_read(W, 8 * pos * w3, w, 8 * w3);
      // acc(x, k) += sum_b W_e(x, b) T(b, e, k; i): rows e nv .. e nv + nv - 1 of T as nv^2 x no.
      mulmm_ld(w, static_cast<int>(m), 1, t + v * e, static_cast<int>(m), 1, acc, static_cast<int>(m),
               static_cast<int>(m), nv, no, 1.0, 1.0);
    }
    mpi_message(acc, S, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
  }
  arena_free(w);
}

void TPvvvvc(const char* S, const char* T, const char* PW, int no, int nv) {
  const int64_t v = nv, m = v * v, Sz = m * no, w3 = m * v, L = local_slices(nv);
  if (!disk_inquire(PW)) disk_alloc(PW, 8 * L * w3);
  double* p = arena_alloc<double>(std::max<int64_t>(w3 + 3 * Sz + 2 * m, 1));
  double* t = p + w3;
  double* s = t + Sz;
  double* r = s + Sz;
  for (int64_t i = 0; i < no; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      disk_read(T, 8 * slice_position(i, Nproc) * Sz, t, 8 * Sz);
      disk_read(S, 8 * slice_position(i, Nproc) * Sz, r, 8 * Sz);
      tilde(r, nv, no, 1.0, s);
    }
    mpi_message(t, Sz, kMsgDouble, owner, 'b');
    mpi_message(s, Sz, kMsgDouble, owner, 'b');
    for (int64_t e = Iproc, pos = 0; e < nv; e += Nproc, ++pos) {
      if (i == 0)
        std::fill(p, p + w3, 0.0);
      else
        disk_read(PW, 8 * pos * w3, p, 8 * w3);
      // PW_e(x, b) += sum_k S'(x, k) T(b, e, k; i).
      mulmm_ld(s, static_cast<int>(m), 1, t + v * e, static_cast<int>(m), -1, p, static_cast<int>(m),
               static_cast<int>(m), no, nv, 1.0, 1.0);
      disk_write(PW, 8 * pos * w3, p, 8 * w3);
    }
  }
  for (int64_t pos = 0; pos < L; ++pos) {
    disk_read(PW, 8 * pos * w3, p, 8 * w3);
    for (int64_t d = 0; d < v; ++d)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t c = 0; c < b; ++c) {
          double& x = p[c + v * d + m * b];
          double& y = p[b + v * d + m * c];
          x = y = 0.5 * (x + y);
        }
    disk_write(PW, 8 * pos * w3, p, 8 * w3);
  }
  arena_free(p);
}

void TRvvoou(const char* G_ss, const char* G_os, const char* T_oo, const char* T_ss, const char* T_os,
             const char* R_oo, const char* R_ss, const char* R_os, const char* R_so, const char* V_os, int no_o,
             int no_s, int nv_o, int nv_s) {
  const int64_t os = nv_o, ss = nv_s, mss = ss * ss, mos = os * ss, moo = os * os;
  const int64_t Sss = mss * no_s, Sos = mos * no_o, Sro = moo * no_s, Soo = moo * no_o, Sso = mss * no_o;
  // Slices i of T_ss, T_os, R_ss, R_os, V_os; slices k of the same (spin s)
  // or of R_oo, R_so, T_oo (spin o); the two accumulators.
  const int64_t sk = std::max(3 * Sss + 2 * Sos + Sro, 2 * Soo + Sso);
  double* ti = arena_alloc<double>(std::max<int64_t>(2 * Sss + 2 * Sos + Sro + sk + Sss + Sos + mss, 1));
  double* ui = ti + Sss;   // T_os slice i
  double* ri = ui + Sos;   // R_ss slice i
  double* qi = ri + Sss;   // R_os slice i
  double* vi = qi + Sro;   // V_os slice i
  double* K0 = vi + Sos;   // slices k
  double* Y = K0 + sk;     // same-spin sum, antisymmetrised on the owner
  double* X = Y + Sss;     // mixed sum
  double* g = X + Sos;
  for (int64_t i = 0; i < no_s; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      const int64_t p = slice_position(i, Nproc);
      disk_read(T_ss, 8 * p * Sss, ti, 8 * Sss);
      disk_read(T_os, 8 * p * Sos, ui, 8 * Sos);
      disk_read(R_ss, 8 * p * Sss, ri, 8 * Sss);
      disk_read(R_os, 8 * p * Sro, qi, 8 * Sro);
      disk_read(V_os, 8 * p * Sos, vi, 8 * Sos);
    }
    mpi_message(ti, 2 * Sss + 2 * Sos + Sro, kMsgDouble, owner, 'b');
    std::fill(Y, Y + Sss + Sos, 0.0);
    double* tk = K0;          // T_ss slice k
    double* rk = tk + Sss;    // R_ss slice k
    double* uk = rk + Sss;    // T_os slice k
    double* vk = uk + Sos;    // V_os slice k
    double* qk = vk + Sos;    // R_os slice k
    for (int64_t k = Iproc, pos = 0; k < no_s; k += Nproc, ++pos) {
      disk_read(T_ss, 8 * pos * Sss, tk, 8 * Sss);
      disk_read(R_ss, 8 * pos * Sss, rk, 8 * Sss);
      disk_read(T_os, 8 * pos * Sos, uk, 8 * Sos);
      disk_read(V_os, 8 * pos * Sos, vk, 8 * Sos);
      disk_read(R_os, 8 * pos * Sro, qk, 8 * Sro);
      for (int64_t l = 0; l < no_s; ++l) {
        mmg(rk + mss * l, 1, ti + mss * k, 1, Y + mss * l, ss, ss, ss, -1.0);
        mmg(rk + mss * i, 1, tk + mss * l, 1, Y + mss * l, ss, ss, ss, -1.0);
      }
      for (int64_t m = 0; m < no_o; ++m) {
        mmg(vk + mos * m, -1, ui + mos * m, 1, Y + mss * k, ss, os, ss, 1.0);
        mmg(uk + mos * m, -1, vi + mos * m, 1, Y + mss * k, ss, os, ss, 1.0);
      }
      for (int64_t l = 0; l < no_o; ++l) {
        mmg(uk + mos * l, 1, rk + mss * i, -1, X + mos * l, os, ss, ss, -1.0);
        mmg(qk + moo * i, -1, uk + mos * l, 1, X + mos * l, os, os, ss, -1.0);
        mmg(vk + mos * l, 1, ti + mss * k, 1, X + mos * l, os, ss, ss, 1.0);
      }
    }
    double* Rk = K0;           // R_oo slice k
    double* Pk = Rk + Soo;     // R_so slice k
    double* Tk = Pk + Sso;     // T_oo slice k
    for (int64_t k = Iproc, pos = 0; k < no_o; k += Nproc, ++pos) {
      disk_read(R_oo, 8 * pos * Soo, Rk, 8 * Soo);
      disk_read(R_so, 8 * pos * Sso, Pk, 8 * Sso);
      disk_read(T_oo, 8 * pos * Soo, Tk, 8 * Soo);
      for (int64_t l = 0; l < no_o; ++l) {
        mmg(Rk + moo * l, 1, ui + mos * k, 1, X + mos * l, os, os, ss, -1.0);
        mmg(ui + mos * k, 1, Pk + mss * l, 1, X + mos * l, os, ss, ss, -1.0);
        mmg(Tk + moo * l, 1, vi + mos * k, 1, X + mos * l, os, os, ss, 1.0);
      }
    }
    mpi_message(Y, Sss + Sos, kMsgDouble, owner, '+');
    if (Iproc != owner) continue;
    const int64_t p = slice_position(i, Nproc);
    for (int64_t l = 0; l < no_s; ++l) {
      disk_read(G_ss, 8 * (p * Sss + mss * l), g, 8 * mss);
      const double* y = Y + mss * l;
      for (int64_t b = 0; b < ss; ++b)
        for (int64_t a = 0; a < ss; ++a) g[a + ss * b] += y[a + ss * b] - y[b + ss * a];
      disk_write(G_ss, 8 * (p * Sss + mss * l), g, 8 * mss);
    }
    disk_read(G_os, 8 * p * Sos, ui, 8 * Sos);
    for (int64_t e = 0; e < Sos; ++e) ui[e] += X[e];
    disk_write(G_os, 8 * p * Sos, ui, 8 * Sos);
  }
  arena_free(ti);
}

void TRvvoouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* R_pp, const char* R_qq, const char* R_pq, const char* R_qp,
              const char* V_pq, int noa, int nob, int nva, int nvb) {
  // The alpha same-spin record: the alpha rings of R_pp, T_pp and the beta
  // rings from the beta-outer slices m, V_qp[m;k]^T = V_pq[k;m] and
  // T_qp[m;i] = T_pq[i;m]^T.
  const int64_t va = nva, vb = nvb, maa = va * va, mab = va * vb;
  const int64_t Saa = maa * noa, Sab = mab * noa;
  double* ti = arena_alloc<double>(std::max<int64_t>(4 * Saa + 2 * Sab + maa, 1));
  double* tk = ti + Saa;
  double* rk = tk + Saa;
  double* Y = rk + Saa;
  double* um = Y + Saa;
  double* vm = um + Sab;
  double* g = vm + Sab;
  for (int64_t i = 0; i < noa; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(T_pp, 8 * slice_position(i, Nproc) * Saa, ti, 8 * Saa);
    mpi_message(ti, Saa, kMsgDouble, owner, 'b');
    std::fill(Y, Y + Saa, 0.0);
    for (int64_t k = Iproc, pos = 0; k < noa; k += Nproc, ++pos) {
      disk_read(T_pp, 8 * pos * Saa, tk, 8 * Saa);
      disk_read(R_pp, 8 * pos * Saa, rk, 8 * Saa);
      for (int64_t l = 0; l < noa; ++l) {
        mmg(rk + maa * l, 1, ti + maa * k, 1, Y + maa * l, va, va, va, -1.0);
        mmg(rk + maa * i, 1, tk + maa * l, 1, Y + maa * l, va, va, va, -1.0);
      }
    }
    for (int64_t m = Iproc, pos = 0; m < nob; m += Nproc, ++pos) {
      disk_read(T_pq, 8 * pos * Sab, um, 8 * Sab);
      disk_read(V_pq, 8 * pos * Sab, vm, 8 * Sab);
      for (int64_t k = 0; k < noa; ++k) {
        mmg(vm + mab * k, 1, um + mab * i, -1, Y + maa * k, va, vb, va, 1.0);
        mmg(um + mab * k, 1, vm + mab * i, -1, Y + maa * k, va, vb, va, 1.0);
      }
    }
    mpi_message(Y, Saa, kMsgDouble, owner, '+');
    if (Iproc != owner) continue;
    const int64_t p = slice_position(i, Nproc);
    for (int64_t l = 0; l < noa; ++l) {
      disk_read(G_pp, 8 * (p * Saa + maa * l), g, 8 * maa);
      const double* y = Y + maa * l;
      for (int64_t b = 0; b < va; ++b)
        for (int64_t a = 0; a < va; ++a) g[a + va * b] += y[a + va * b] - y[b + va * a];
      disk_write(G_pp, 8 * (p * Saa + maa * l), g, 8 * maa);
    }
  }
  arena_free(ti);
  // The beta same-spin and the mixed record are those of the beta group.
  TRvvoou(G_qq, G_pq, T_pp, T_qq, T_pq, R_pp, R_qq, R_pq, R_qp, V_pq, noa, nob, nva, nvb);
}

}  // namespace qv
