// The local MP2 pair kernels over atom domains (local_atom_kernels.hpp).
//
// A pair block over atom domains lives on the projected functions of its
// atoms, which overlap (S~) and may be linearly dependent. The pair-
// canonical basis drops the directions of S~ below the threshold and
// diagonalises F~ in the rest, so the preconditioner divides by exact
// energy differences there. The blocks are kept with element (p, q) at p +
// q w; every operation here is symmetric under transposing all blocks, so
// the products treat them as row-major arrays.
// Tests: tests/decks/correlation/rilmp2_no_water.in (energy, and the orbital
// gradient against central differences).
#include "scf/local/local_atom_kernels.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/local_pair_kernels.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

using sparse::PairIndex;

std::vector<double> shared_packed(const char* record, int n) {
  const int64_t e = packed_size(n);
  std::vector<double> v(e + 1, 0.0);
  if (master && e > 0) disk_read(record, 0, v.data(), 8 * e);
  if (e > 0) mpi_message(v.data(), e, kMsgDouble, 0, 'b');
  return v;
}

void read_block(const char* record, int64_t at, std::vector<double>& b, int64_t n) {
  b.assign(n + 1, 0.0);
  if (n > 0) disk_read(record, 8 * at, b.data(), 8 * n);
}

// Dense w x w over the domain's functions of a packed N x N matrix.
void dense_sub(std::vector<double>& out, const std::vector<double>& A, const PairIndex& p,
               const std::vector<int32_t>& D, int64_t w) {
  std::vector<double> packed(packed_size(w) + 1, 0.0);
  extract_Amm(A.data(), packed.data(), p.goff.data(), D.data(), static_cast<int>(D.size()));
  out.assign(w * w + 1, 0.0);
  for (int64_t a = 0; a < w; ++a)
    for (int64_t b = 0; b < w; ++b) out[a * w + b] = packed[packed_index(a, b)];
}

// The basis functions of an ascending atom list, in the compressed order.
std::vector<int32_t> functions_of(const PairIndex& p, const int32_t* atoms, int n) {
  std::vector<int32_t> f;
  for (int a = 0; a < n; ++a)
    for (int32_t mu = p.goff[atoms[a]]; mu < p.goff[atoms[a] + 1]; ++mu) f.push_back(mu);
  return f;
}

// G(rows[r], cols[c]) += x B(r, c), B row-major, G dense N x N.
void scatter_dense(std::vector<double>& G, int N, const double* B, const std::vector<int32_t>& rows,
                   const std::vector<int32_t>& cols, double x) {
  const int64_t nc = static_cast<int64_t>(cols.size());
  for (size_t r = 0; r < rows.size(); ++r)
    for (int64_t c = 0; c < nc; ++c) G[int64_t{rows[r]} * N + cols[c]] += x * B[static_cast<int64_t>(r) * nc + c];
}

// The packed symmetric part (G + G^T)/2 of a dense n x n matrix.
std::vector<double> packed_symmetric(const std::vector<double>& G, int n) {
  std::vector<double> out(packed_size(n) + 1, 0.0);
  for (int64_t a = 0; a < n; ++a)
    for (int64_t b = 0; b <= a; ++b) out[packed_index(a, b)] = 0.5 * (G[a * n + b] + G[b * n + a]);
  return out;
}

// T~ = 2T - T^T of a w x w block.
void tilde(std::vector<double>& out, const std::vector<double>& t, int64_t w) {
  out.assign(w * w + 1, 0.0);
  for (int64_t a = 0; a < w; ++a)
    for (int64_t b = 0; b < w; ++b) out[a * w + b] = 2.0 * t[a * w + b] - t[b * w + a];
}

int64_t canon_size(const PairIndex& p, int k, int j) {
  const int64_t w = p.width(k, j);
  return w + w * w;
}

}  // namespace

void local_add_Xabij(const char* dst, const char* src, const char* index, double x, double y) {
  local_add_vvoo(dst, src, index, x, y);
}
void local_TabGba(const char* A, const char* B, const char* index, double* result) {
  local_dot_vvoo(A, B, index, result);
}
void local_Xbaji(const char* Y, const char* index) { local_sym_vvoo(Y, index); }

void local_Fvv(const char* canon, const char* index, const char* S, const char* F, double thr) {
  PairIndex p = sparse::read_pair_index(index);
  const int N = p.goff[p.nv];
  const std::vector<double> Sp = shared_packed(S, N), Fp = shared_packed(F, N);
  int64_t total = 0;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) total += canon_size(p, k, j);
  if (disk_inquire(canon) == 0) disk_alloc(canon, 8 * total);
  std::vector<int32_t> D;
  std::vector<double> packed, V, e, Fs, FV, Fn, out;
  int64_t at = 0;
  p.keep.assign(int64_t{p.nown} * p.no, 0);
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      p.domain(p.orb[k], j, D);
      const int w = static_cast<int>(p.functions(D));
      out.assign(int64_t{w} + int64_t{w} * w + 1, 0.0);
      int n = 0;
      if (w > 0) {
        packed.assign(packed_size(w) + 1, 0.0);
        extract_Amm(Sp.data(), packed.data(), p.goff.data(), D.data(), static_cast<int>(D.size()));
        V.assign(int64_t{w} * w + 1, 0.0);
        e.assign(w + 1, 0.0);
        jacdiag(packed.data(), V.data(), e.data(), w, 0);
        ordev(V.data(), e.data(), w, w, -1);
        while (n < w && e[n] >= thr) ++n;
        for (int c = 0; c < n; ++c) {
          const double f = 1.0 / std::sqrt(e[c]);
          for (int q = 0; q < w; ++q) V[int64_t{c} * w + q] *= f;
        }
        // F' = V^T F_sub V over the n kept vectors, then its eigenvectors in V.
        dense_sub(Fs, Fp, p, D, w);
        FV.assign(int64_t{w} * n + 1, 0.0);  // row c: F_sub v_c
        sparse::product_rm(V.data(), false, Fs.data(), false, FV.data(), n, w, w, 1.0, 0.0);
        Fn.assign(packed_size(n) + 1, 0.0);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b <= a; ++b) {
            double s = 0.0;
            for (int q = 0; q < w; ++q) s += V[int64_t{a} * w + q] * FV[int64_t{b} * w + q];
            Fn[packed_index(a, b)] = s;
          }
        std::vector<double> eps(n + 1, 0.0);
        if (n > 0) jacdiag(Fn.data(), V.data(), eps.data(), n, w);
        for (int c = 0; c < n; ++c) out[c] = eps[c];
        for (int c = 0; c < n; ++c)
          for (int q = 0; q < w; ++q) out[w + int64_t{c} * w + q] = V[int64_t{c} * w + q];
      }
      p.keep[int64_t{k} * p.no + j] = n;
      write_doubles(canon, at, out.data(), int64_t{w} + int64_t{w} * w);
      at += int64_t{w} + int64_t{w} * w;
    }
  std::printf("nv:\n");
  primat(p.keep.data(), p.no, p.nown, 4);
  std::fflush(stdout);
  sparse::write_pair_index(index, p);
}

void local_Tvv(const char* out, const char* G, const char* canon, const char* index, const char* Foo) {
  const PairIndex p = sparse::read_pair_index(index);
  const std::vector<double> fo = shared_packed(Foo, p.no);
  if (disk_inquire(out) == 0) disk_alloc(out, 8 * p.pairstart.back());
  std::vector<double> c, g, VG, H, HV, o;
  int64_t at = 0;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      const int i = p.orb[k];
      const int w = static_cast<int>(p.width(k, j)), n = p.keep[int64_t{k} * p.no + j];
      read_block(canon, at, c, int64_t{w} + int64_t{w} * w);
      at += int64_t{w} + int64_t{w} * w;
      read_block(G, p.at(k, j), g, int64_t{w} * w);
      const double* V = c.data() + w;  // row a: vector a (n rows used)
      // H = V^T G V in the canonical basis, then the division, then back.
      VG.assign(int64_t{n} * w + 1, 0.0);
      sparse::product_rm(V, false, g.data(), false, VG.data(), n, w, w, 1.0, 0.0);
      H.assign(int64_t{n} * n + 1, 0.0);
      sparse::product_rm(VG.data(), false, V, true, H.data(), n, w, n, 1.0, 0.0);
      const double fij = fo[packed_index(i, i)] + fo[packed_index(j, j)];
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) H[int64_t{a} * n + b] /= fij - c[a] - c[b];
      HV.assign(int64_t{n} * w + 1, 0.0);
      sparse::product_rm(H.data(), false, V, false, HV.data(), n, n, w, 1.0, 0.0);
      o.assign(int64_t{w} * w + 1, 0.0);
      sparse::product_rm(V, true, HV.data(), false, o.data(), w, n, w, 1.0, 0.0);
      write_doubles(out, p.at(k, j), o.data(), int64_t{w} * w);
    }
}

void local_TabkjFki(const char* Y, const char* X, const char* index, const char* S, const char* Foo, double thr) {
  const PairIndex p = sparse::read_pair_index(index);
  const int nG = p.nv, N = p.goff[nG];
  const std::vector<double> fo = shared_packed(Foo, p.no), Sp = shared_packed(S, N);
  // The atoms S~ couples at thr.
  std::vector<int32_t> slist(int64_t{nG} * nG + 1, 0), scount(nG + 1, 0);
  index_Snn(Sp.data(), p.goff.data(), slist.data(), scount.data(), nG, thr);
  if (disk_inquire(Y) == 0) disk_alloc(Y, 8 * p.pairstart.back());
  std::vector<std::vector<double>> y(p.no);
  std::vector<std::vector<int32_t>> dom(p.no);
  std::vector<int32_t> E(nG + 1), Ecount(1);
  std::vector<double> xb, SE, SX, Q;
  for (int k = 0; k < p.nown; ++k) {
    const int i = p.orb[k];
    for (int l = 0; l < p.no; ++l) {
      p.domain(i, l, dom[l]);
      const int64_t w = p.functions(dom[l]);
      y[l].assign(w * w + 1, 0.0);
    }
    for (int j = 0; j < p.no; ++j) {
      const std::vector<int32_t>& D = dom[j];
      const int64_t w = p.functions(D);
      if (w == 0) continue;
      read_block(X, p.at(k, j), xb, w * w);
      // E(i, j): the atoms coupled to an atom of the domain.
      int32_t nd = static_cast<int32_t>(D.size());
      index_AikBkj(E.data(), Ecount.data(), slist.data(), scount.data(), D.data(), &nd, nG, nG, 1);
      const int ne = Ecount[0];
      const int64_t we = count_ni(p.goff.data(), E.data(), ne);
      // S_E (we x w, rows over E, columns over D), Q = S_E X S_E^T.
      SE.assign(we * w + 1, 0.0);
      extract_Aij(Sp.data(), SE.data(), p.goff.data(), D.data(), E.data(), nd, ne);
      SX.assign(we * w + 1, 0.0);
      sparse::product_rm(SE.data(), false, xb.data(), false, SX.data(), static_cast<int>(we), static_cast<int>(w),
                         static_cast<int>(w), 1.0, 0.0);
      Q.assign(we * we + 1, 0.0);
      sparse::product_rm(SX.data(), false, SE.data(), true, Q.data(), static_cast<int>(we), static_cast<int>(w),
                         static_cast<int>(we), 1.0, 0.0);
      for (int l = 0; l < p.no; ++l) {
        const double f = fo[packed_index(j, l)];
        if (!(std::fabs(f) >= thr)) continue;
        add_Rnn(y[l].data(), Q.data(), p.goff.data(), dom[l].data(), E.data(), static_cast<int>(dom[l].size()),
                -2.0 * f, ne);
      }
    }
    for (int l = 0; l < p.no; ++l) write_doubles(Y, p.at(k, l), y[l].data(), p.at(k, l + 1) - p.at(k, l));
  }
}

// The Fock terms of the Hylleraas functional, sum_ij T~.(F~ T S~ + S~ T F~)
// over each pair's domain: their derivatives with respect to an element of
// F~ and of S~ summed over the pairs (ij) and (ji) are 2 T~^T S~ T and
// 2 T~^T F~ T, symmetric in the sum. Accumulated dense, so that blocks
// meeting on one element add without a packing rule.
void local_TacijTbcij(const char* T, const char* index, const char* S, const char* F, const char* Wout,
                      const char* Dout) {
  const PairIndex p = sparse::read_pair_index(index);
  const int N = p.goff[p.nv];
  const int64_t NN = int64_t{N} * N;
  const std::vector<double> Sp = shared_packed(S, N), Fp = shared_packed(F, N);
  std::vector<double> Dd(NN + 1, 0.0), Wd(NN + 1, 0.0);
  std::vector<int32_t> D;
  std::vector<double> Ss, Fs, t, tt, A, M;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      p.domain(p.orb[k], j, D);
      const int w = static_cast<int>(p.functions(D));
      if (w == 0) continue;
      dense_sub(Ss, Sp, p, D, w);
      dense_sub(Fs, Fp, p, D, w);
      read_block(T, p.at(k, j), t, int64_t{w} * w);
      tilde(tt, t, w);
      const std::vector<int32_t> f = functions_of(p, D.data(), static_cast<int>(D.size()));
      A.assign(int64_t{w} * w + 1, 0.0);
      M.assign(int64_t{w} * w + 1, 0.0);
      sparse::product_rm(Ss.data(), false, t.data(), false, A.data(), w, w, w, 1.0, 0.0);
      sparse::product_rm(tt.data(), true, A.data(), false, M.data(), w, w, w, 1.0, 0.0);
      scatter_dense(Dd, N, M.data(), f, f, 2.0);
      sparse::product_rm(Fs.data(), false, t.data(), false, A.data(), w, w, w, 1.0, 0.0);
      sparse::product_rm(tt.data(), true, A.data(), false, M.data(), w, w, w, 1.0, 0.0);
      scatter_dense(Wd, N, M.data(), f, f, 2.0);
    }
  if (NN > 0) {
    mpi_message(Dd.data(), NN, kMsgDouble, 0, '+');
    mpi_message(Wd.data(), NN, kMsgDouble, 0, '+');
  }
  if (!master) return;
  const std::vector<double> W = packed_symmetric(Wd, N), Dp = packed_symmetric(Dd, N);
  if (N > 0) {
    disk_write(Wout, 0, W.data(), 8 * packed_size(N));
    disk_write(Dout, 0, Dp.data(), 8 * packed_size(N));
  }
  std::printf("Wnn:\n");
  prmat(W.data(), N, 0, 0);
  std::printf("Dnn:\n");
  prmat(Dp.data(), N, 0, 0);
  std::fflush(stdout);
}

// The occupied coupling of the Hylleraas functional,
// -2 sum_ijl f_jl <T^il, (S_E T~^ij S_E^T) on D(i, l)>, S_E = S~[E(i, j),
// D(i, j)]: its derivative with respect to f_jl is that dot product, with
// respect to the block S_E 2 (Z^T S_E T~ + Z S_E T~^T), Z = -sum_l f_jl T^il
// placed over E(i, j). The same couplings and atoms as local_TabkjFki, so
// these are the derivatives of what the iteration minimised.
void local_TabikTabjk(const char* T, const char* index, const char* S, const char* Foo, const char* W,
                      const char* Dout, double thr) {
  const PairIndex p = sparse::read_pair_index(index);
  const int nG = p.nv, N = p.goff[nG], no = p.no;
  const int64_t NN = int64_t{N} * N;
  const std::vector<double> fo = shared_packed(Foo, no), Sp = shared_packed(S, N);
  std::vector<int32_t> slist(int64_t{nG} * nG + 1, 0), scount(nG + 1, 0);
  index_Snn(Sp.data(), p.goff.data(), slist.data(), scount.data(), nG, thr);
  std::vector<double> d(int64_t{no} * no + 1, 0.0), G(NN + 1, 0.0);
  std::vector<std::vector<double>> tb(no);
  std::vector<std::vector<int32_t>> dom(no);
  std::vector<int32_t> E(nG + 1), Ecount(1);
  std::vector<double> tt, SE, A, B, Q, Z, R, r;
  for (int k = 0; k < p.nown; ++k) {
    const int i = p.orb[k];
    for (int l = 0; l < no; ++l) {
      p.domain(i, l, dom[l]);
      read_block(T, p.at(k, l), tb[l], p.at(k, l + 1) - p.at(k, l));
    }
    for (int j = 0; j < no; ++j) {
      const std::vector<int32_t>& D = dom[j];
      const int64_t w = p.functions(D);
      if (w == 0) continue;
      tilde(tt, tb[j], w);
      int32_t nd = static_cast<int32_t>(D.size());
      index_AikBkj(E.data(), Ecount.data(), slist.data(), scount.data(), D.data(), &nd, nG, nG, 1);
      const int ne = Ecount[0];
      const int64_t we = count_ni(p.goff.data(), E.data(), ne);
      const int iw = static_cast<int>(w), ie = static_cast<int>(we);
      SE.assign(we * w + 1, 0.0);
      extract_Aij(Sp.data(), SE.data(), p.goff.data(), D.data(), E.data(), nd, ne);
      A.assign(we * w + 1, 0.0);
      B.assign(we * w + 1, 0.0);
      Q.assign(we * we + 1, 0.0);
      sparse::product_rm(SE.data(), false, tt.data(), false, A.data(), ie, iw, iw, 1.0, 0.0);
      sparse::product_rm(SE.data(), false, tt.data(), true, B.data(), ie, iw, iw, 1.0, 0.0);
      sparse::product_rm(A.data(), false, SE.data(), true, Q.data(), ie, iw, ie, 1.0, 0.0);
      Z.assign(we * we + 1, 0.0);
      bool any = false;
      for (int l = 0; l < no; ++l) {
        const double f = fo[packed_index(j, l)];
        if (!(std::fabs(f) >= thr)) continue;
        const int ndl = static_cast<int>(dom[l].size());
        const int64_t wl = p.functions(dom[l]);
        if (wl == 0) continue;
        r.assign(wl * wl + 1, 0.0);
        add_Rnn(r.data(), Q.data(), p.goff.data(), dom[l].data(), E.data(), ndl, 1.0, ne);
        double s = 0.0;
        for (int64_t x = 0; x < wl * wl; ++x) s += tb[l][x] * r[x];
        d[int64_t{j} * no + l] -= 2.0 * s;
        add_Rnn(Z.data(), tb[l].data(), p.goff.data(), E.data(), dom[l].data(), ne, -f, ndl);
        any = true;
      }
      if (!any) continue;
      R.assign(we * w + 1, 0.0);
      sparse::product_rm(Z.data(), true, A.data(), false, R.data(), ie, ie, iw, 1.0, 0.0);
      sparse::product_rm(Z.data(), false, B.data(), false, R.data(), ie, ie, iw, 1.0, 1.0);
      scatter_dense(G, N, R.data(), functions_of(p, E.data(), ne), functions_of(p, D.data(), nd), 2.0);
    }
  }
  if (int64_t{no} * no > 0) mpi_message(d.data(), int64_t{no} * no, kMsgDouble, 0, '+');
  if (NN > 0) mpi_message(G.data(), NN, kMsgDouble, 0, '+');
  if (!master) return;
  std::vector<double> Wp(packed_size(N) + 1, 0.0);
  if (N > 0) disk_read(W, 0, Wp.data(), 8 * packed_size(N));
  const std::vector<double> Gp = packed_symmetric(G, N), dp = packed_symmetric(d, no);
  for (int64_t x = 0; x < packed_size(N); ++x) Wp[x] += Gp[x];
  if (N > 0) disk_write(W, 0, Wp.data(), 8 * packed_size(N));
  if (no > 0) disk_write(Dout, 0, dp.data(), 8 * packed_size(no));
}

void local_FcaTcbij(const char* Y, const char* X, const char* index, const char* S, const char* F) {
  const PairIndex p = sparse::read_pair_index(index);
  const int N = p.goff[p.nv];
  const std::vector<double> Sp = shared_packed(S, N), Fp = shared_packed(F, N);
  std::vector<int32_t> D;
  std::vector<double> Ss, Fs, xb, yb, t1, t2;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      p.domain(p.orb[k], j, D);
      const int w = static_cast<int>(p.functions(D));
      if (w == 0) continue;
      dense_sub(Ss, Sp, p, D, w);
      dense_sub(Fs, Fp, p, D, w);
      read_block(X, p.at(k, j), xb, int64_t{w} * w);
      read_block(Y, p.at(k, j), yb, int64_t{w} * w);
      t1.assign(int64_t{w} * w + 1, 0.0);
      t2.assign(int64_t{w} * w + 1, 0.0);
      sparse::product_rm(Fs.data(), false, xb.data(), false, t1.data(), w, w, w, 1.0, 0.0);
      sparse::product_rm(t1.data(), false, Ss.data(), false, yb.data(), w, w, w, 1.0, 1.0);
      sparse::product_rm(Ss.data(), false, xb.data(), false, t2.data(), w, w, w, 1.0, 0.0);
      sparse::product_rm(t2.data(), false, Fs.data(), false, yb.data(), w, w, w, 1.0, 1.0);
      write_doubles(Y, p.at(k, j), yb.data(), int64_t{w} * w);
    }
}

}  // namespace qv
