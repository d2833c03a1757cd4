// Excited-state densities of TDDFT. The pieces follow the Lagrangian of the
// squared problem for a pure functional: the vv and oo blocks of the
// unrelaxed density from X+Y and X-Y, the orbital-energy weighted terms,
// the second-order kernel term and the linear responses, and the
// relaxation Z/2 in the vo block. Small blocks (nv x n) are formed on the
// master; every product over the basis goes through multiply.
// Tests: tests/dft/tddft (the whole chain against the closed forms written
// out element by element, traces and occupations).
#include "dft/tddft/excited_densities.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// One spin's orbitals and energies on the master (empty elsewhere).
struct ExSpin {
  // C is N x N with one orbital per column, occupied columns first, so the virtual block starts no
  // * N doubles in.
  std::vector<double> C, e;
  int no = 0, nv = 0;
  // Counted in doubles, so record offsets are 8 * at. With N = 10 and Na = 6 the second spin
  // starts at 24, byte 192.
  int64_t at = 0;  // offset of the spin block in an excitation vector
  const double* Co() const { return C.data(); }
  // Off the master C is empty and the null pointer must not be offset, hence the test. ev() has no
  // such test: it is meaningful on the master alone, after the energies were read.
  const double* Cv() const { return C.empty() ? nullptr : C.data() + int64_t{no} * (no + nv); }
  const double* eo() const { return e.data(); }
  const double* ev() const { return e.data() + no; }
};

int ex_spins(int closed) { return closed != 0 ? 1 : 2; }

// The sizes come from the arguments and are set on every process; orbitals and energies are read
// on the master only, and only when asked for.
std::vector<ExSpin> ex_read(const TdOrbitals& o, int N, int Na, int Nb, int closed, bool orbitals, bool energies) {
  std::vector<ExSpin> s(ex_spins(closed));
  for (int k = 0; k < ex_spins(closed); ++k) {
    s[k].no = k == 0 ? Na : Nb;
    s[k].nv = N - s[k].no;
    s[k].at = k == 0 ? 0 : int64_t{Na} * (N - Na);
    // This must follow the sizes: the other processes still need no and nv to enter the same
    // multiply calls with the same dimensions.
    if (!master) continue;
    if (orbitals) {
      s[k].C.resize(int64_t{N} * N);
      disk_read(k == 0 ? o.Ca : o.Cb, 0, s[k].C.data(), 8 * int64_t{N} * N);
    }
    if (energies) {
      s[k].e.resize(N);
      disk_read(k == 0 ? o.ea : o.eb, 0, s[k].e.data(), 8 * int64_t{N});
    }
  }
  return s;
}

const char* pick(int k, const char* a, const char* b) { return k == 0 ? a : b; }

// A zeroed buffer on the master and an empty one elsewhere; the collective calls below get the
// empty buffer's data pointer on the other processes.
std::vector<double> on_master(int64_t n) { return std::vector<double>(master ? n : 0, 0.0); }

// X+Y and X-Y of the spin block x (nv x no) of the state vector.
void plus_minus(const ExSpin& s, const double* x, double w, std::vector<double>& p, std::vector<double>& m) {
  // Both start as copies of x and are scaled element by element with powers of the orbital-energy
  // difference, so x itself stays intact. Only m carries the factor w, so a caller that uses p
  // alone may pass any w.
  const int64_t n = int64_t{s.no} * s.nv;
  p.assign(x, x + n);
  m.assign(x, x + n);
  tdxvo(p.data(), s.eo(), s.ev(), 1, s.no, s.nv);
  tdxvo(m.data(), s.eo(), s.ev(), -1, s.no, s.nv);
  for (double& v : m) v *= w;
}

// Blocks B = A^T Y A' of a packed Y (A: N x r, A': N x c), full r x c, or
// packed when A and A' are the same columns.
void ex_project(const double* A, const double* Ap, const double* Y, double* B, int N, int r, int c, int code) {
  // Two steps through the N x c intermediate Y A'. A packed result is valid only for A = A', where
  // the symmetry of Y makes A^T Y A symmetric.
  std::vector<double> YA = on_master(int64_t{N} * c);
  multiply(Y, Ap, YA.data(), N, N, c, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(A, YA.data(), B, r, N, c, 1.0, 0.0, kStoreTransposed, kStoreFull, code);
}

}  // namespace

// Works per spin in the orbital space, without coefficients. It creates the T and W records that
// the later routines update, so it has to run first. The traces of the vv and oo blocks of T
// cancel, since tr(p p^T) = tr(p^T p): the excitation moves charge but adds none.
void tddfDoo(const char* Da, const char* Db, const char* Wa, const char* Wb, const TdOrbitals& o, const char* XI,
             int N, int Na, int Nb, int closed, double w) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, false, true);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no, nv = sp.nv;
    std::vector<double> x = on_master(int64_t{no} * nv), p, m, g;
    if (master && !x.empty()) disk_read(XI, 8 * sp.at, x.data(), 8 * int64_t(x.size()));
    if (master) {
      plus_minus(sp, x.data(), w, p, m);
      // In terms of x this is (d^2 - w^2) / sqrt(d) * x. For d = 0.5 and w = 0.3, p = 0.7071 x and
      // m = 0.4243 x, so g = 0.3536 x - 0.1273 x = 0.2263 x. It vanishes for a pure orbital
      // transition, where w = d.
      g = p;  // Gm = d XpY - w XmY
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          const int64_t q = int64_t{i} * nv + a;
          g[q] = (sp.ev()[a] - sp.eo()[i]) * p[q] - w * m[q];
        }
    }
    // Zeroed, so a spin without occupied or without virtual orbitals still writes valid records,
    // with T and W zero.
    std::vector<double> Tv = on_master(packed_size(nv)), To = on_master(packed_size(no));
    std::vector<double> Wv = on_master(packed_size(nv)), Wo = on_master(packed_size(no));
    if (no > 0 && nv > 0) {
      // The products come in pairs: the first call overwrites the target (0.0), the second adds to
      // it (1.0), so their order matters.
      multiply(p.data(), p.data(), Tv.data(), nv, no, nv, 0.5, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      multiply(m.data(), m.data(), Tv.data(), nv, no, nv, 0.5, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
      multiply(p.data(), p.data(), To.data(), no, nv, no, -0.5, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      multiply(m.data(), m.data(), To.data(), no, nv, no, -0.5, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
      // p g^T alone is not symmetric; only its sum with g p^T is, and that is what the packed
      // block holds.
      multiply(p.data(), g.data(), Wv.data(), nv, no, nv, 0.25, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      multiply(g.data(), p.data(), Wv.data(), nv, no, nv, 0.25, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
      multiply(p.data(), g.data(), Wo.data(), no, nv, no, 0.25, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      multiply(g.data(), p.data(), Wo.data(), no, nv, no, 0.25, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
    }
    // The other processes leave only here, after the collective products; skipping earlier would
    // leave the master without partners in multiply.
    if (!master) continue;
    // The vo block of both matrices stays zero here; tddfF2 sets it in W and tddfDvo in T.
    std::vector<double> T(t, 0.0), W(t, 0.0);
    submats(T.data(), Tv.data(), no, nv, 0);
    submats(T.data(), To.data(), 0, no, 0);
    submats(W.data(), Wv.data(), no, nv, 0);
    submats(W.data(), Wo.data(), 0, no, 0);
    // Running over the whole triangle is harmless, because T is still zero in the vo block. On the
    // diagonal the term reduces to e_q T_qq.
    for (int q = 0; q < N; ++q)
      for (int r = 0; r <= q; ++r) W[packed_index(q, r)] -= 0.5 * (sp.e[q] + sp.e[r]) * T[packed_index(q, r)];
    disk_write(pick(k, Da, Db), 0, T.data(), 8 * t);
    disk_write(pick(k, Wa, Wb), 0, W.data(), 8 * t);
  }
}

// The half-transformed Q = G Co serves both the oo block for W and the vo block for R. W is
// updated even for a spin without virtuals, where there is no R to write.
void tddfF3(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, const char* Y, int N,
            int Na, int Nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, true, false);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no, nv = sp.nv;
    std::vector<double> G = on_master(t), W = on_master(t), Q = on_master(int64_t{N} * no);
    std::vector<double> Woo = on_master(packed_size(no)), R = on_master(int64_t{nv} * no);
    if (master) {
      disk_read(pick(k, Ya, Yb), 0, G.data(), 8 * t);
      disk_read(pick(k, Wa, Wb), 0, W.data(), 8 * t);
    }
    if (no > 0) {
      multiply(G.data(), sp.Co(), Q.data(), N, N, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(sp.Co(), Q.data(), Woo.data(), no, N, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      if (nv > 0)
        multiply(sp.Cv(), Q.data(), R.data(), nv, N, no, 0.5, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
    if (!master) continue;
    // The oo block leads the packed matrix, so its elements have the same index in W and in Woo:
    // for no = 3 they are the first six.
    for (int64_t q = 0; q < packed_size(no); ++q) W[q] -= 0.25 * Woo[q];
    disk_write(pick(k, Wa, Wb), 0, W.data(), 8 * t);
    // This write starts the right-hand side; tddfF2 and tddfF1 read it back and add to it, so they
    // must come later.
    if (!R.empty()) disk_write(Y, 8 * sp.at, R.data(), 8 * int64_t(R.size()));
  }
}

void tddfF2(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, const char* Y,
            const char* XI, int N, int Na, int Nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, true, true);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no, nv = sp.nv;
    // The sizes agree on all processes, so all of them skip the same spin and the collective calls
    // stay matched.
    if (no == 0 || nv == 0) continue;
    const int64_t nvo = int64_t{no} * nv;
    std::vector<double> K = on_master(t), W = on_master(t), x = on_master(nvo), R = on_master(nvo), p, m;
    if (master) {
      disk_read(pick(k, Ya, Yb), 0, K.data(), 8 * t);
      disk_read(pick(k, Wa, Wb), 0, W.data(), 8 * t);
      disk_read(XI, 8 * sp.at, x.data(), 8 * nvo);
      disk_read(Y, 8 * sp.at, R.data(), 8 * nvo);
      // Only p is used below, so the factor on m is immaterial and 1.0 will do.
      plus_minus(sp, x.data(), 1.0, p, m);
    }
    std::vector<double> Koo = on_master(int64_t{no} * no), Kvv = on_master(int64_t{nv} * nv);
    std::vector<double> PK = on_master(nvo);
    ex_project(sp.Co(), sp.Co(), K.data(), Koo.data(), N, no, no, kStoreFull);
    ex_project(sp.Cv(), sp.Cv(), K.data(), Kvv.data(), N, nv, nv, kStoreFull);
    // The final 1.0 adds Kvv p to the R read from Y, keeping the part from tddfF3.
    multiply(Kvv.data(), p.data(), R.data(), nv, nv, no, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    // Kept apart from R because it is needed twice, with weight -1 in R and -1/2 in W.
    multiply(p.data(), Koo.data(), PK.data(), nv, no, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (!master) continue;
    for (int64_t q = 0; q < nvo; ++q) {
      // R must take PK before the next statement rescales it in place.
      R[q] -= PK[q];
      PK[q] *= -0.5;
    }
    // Puts PK at rows no .. N-1, columns 0 .. no-1 of W, replacing what was there; tddfDvo later
    // corrects this block.
    submat(W.data(), PK.data(), N, N, kStorePacked, no, 0, nv, no, 0);
    disk_write(Y, 8 * sp.at, R.data(), 8 * nvo);
    disk_write(pick(k, Wa, Wb), 0, W.data(), 8 * t);
  }
}

// Adds to the R that tddfF3 started, and leaves T and W alone. The records in Ya and Yb must by
// now hold the response of T, not that of the transition density.
void tddfF1(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Y, int N, int Na, int Nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, true, false);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no, nv = sp.nv;
    if (no == 0 || nv == 0) continue;
    const int64_t nvo = int64_t{no} * nv;
    std::vector<double> K = on_master(t), R = on_master(nvo), B = on_master(nvo);
    if (master) {
      disk_read(pick(k, Ya, Yb), 0, K.data(), 8 * t);
      disk_read(Y, 8 * sp.at, R.data(), 8 * nvo);
    }
    // Virtuals on the left and occupied on the right give nv x no, the same element order as R, so
    // the sum below can run over one flat index.
    ex_project(sp.Cv(), sp.Co(), K.data(), B.data(), N, nv, no, kStoreFull);
    if (!master) continue;
    for (int64_t q = 0; q < nvo; ++q) R[q] += 2.0 * B[q];
    disk_write(Y, 8 * sp.at, R.data(), 8 * nvo);
  }
}

void tddfDvo(const char* Da, const char* Db, const char* Wa, const char* Wb, const TdOrbitals& o, const char* X,
             int N, int Na, int Nb, int closed) {
  // There is no multiply in this routine, so the other processes can return at once.
  if (!master) return;
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, false, true);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no, nv = sp.nv;
    if (no == 0 || nv == 0) continue;
    const int64_t nvo = int64_t{no} * nv;
    std::vector<double> D(t), W(t), z(nvo), b(nvo);
    disk_read(pick(k, Da, Db), 0, D.data(), 8 * t);
    disk_read(pick(k, Wa, Wb), 0, W.data(), 8 * t);
    disk_read(X, 8 * sp.at, z.data(), 8 * nvo);
    // Halved once, for both uses. With Z = 0.08 and e_i = -0.5 the density element becomes 0.04
    // and W changes by -0.04 * (-0.5) = +0.02.
    for (double& v : z) v *= 0.5;
    submat(D.data(), z.data(), N, N, kStorePacked, no, 0, nv, no, 0);
    // The last argument 1 copies the block out of W into b; the 0 below puts it back. The density
    // block is replaced, but W is corrected on top of the value from tddfF2, so a repeated call
    // would subtract the term again.
    submat(W.data(), b.data(), N, N, kStorePacked, no, 0, nv, no, 1);
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) b[int64_t{i} * nv + a] -= z[int64_t{i} * nv + a] * sp.e[i];
    submat(W.data(), b.data(), N, N, kStorePacked, no, 0, nv, no, 0);
    disk_write(pick(k, Da, Db), 0, D.data(), 8 * t);
    disk_write(pick(k, Wa, Wb), 0, W.data(), 8 * t);
  }
}

// Needs the response of the relaxed density, hence a place after tddfDvo.
void tddfWoo(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, int N, int Na,
             int Nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, true, false);
  const int64_t t = packed_size(N);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    const int no = sp.no;
    if (no == 0) continue;
    // Just the leading oo elements of W are read and written back; the vo and vv blocks in the
    // record are untouched.
    const int64_t oo = packed_size(no);
    std::vector<double> K = on_master(t), W = on_master(oo), B = on_master(oo);
    if (master) {
      disk_read(pick(k, Ya, Yb), 0, K.data(), 8 * t);
      disk_read(pick(k, Wa, Wb), 0, W.data(), 8 * oo);
    }
    ex_project(sp.Co(), sp.Co(), K.data(), B.data(), N, no, no, kStorePacked);
    if (!master) continue;
    for (int64_t q = 0; q < oo; ++q) W[q] -= B[q];
    disk_write(pick(k, Wa, Wb), 0, W.data(), 8 * oo);
  }
}

namespace {

// C M C^T (packed) of a packed orbital-space M.
void ex_to_basis(const ExSpin& s, const double* M, double* A, int N) {
  std::vector<double> CM = on_master(int64_t{N} * N);
  // Co() is the start of the whole coefficient matrix, so all N orbitals enter here, not just the
  // occupied ones.
  multiply(s.Co(), M, CM.data(), N, N, N, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(CM.data(), s.Co(), A, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

}  // namespace

// The ground-state part is subtracted in the local copy M; the records Wa and Wb stay as they
// were.
void tddfWnn(const char* W, const TdOrbitals& o, const char* Wa, const char* Wb, int N, int Na, int Nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, Na, Nb, closed, true, true);
  const int64_t t = packed_size(N);
  std::vector<double> total = on_master(t);
  for (int k = 0; k < ex_spins(closed); ++k) {
    const ExSpin& sp = s[k];
    std::vector<double> M = on_master(t), A = on_master(t);
    if (master) {
      disk_read(pick(k, Wa, Wb), 0, M.data(), 8 * t);
      // One electron per occupied spin orbital; the closed-shell factor 2 is applied in the sum.
      // An orbital at -0.5 thus adds 2 * 0.5 = 1.0 times its c c^T to the total.
      for (int i = 0; i < sp.no; ++i) M[packed_index(i, i)] -= sp.e[i];
    }
    ex_to_basis(sp, M.data(), A.data(), N);
    if (master)
      for (int64_t q = 0; q < t; ++q) total[q] += (closed != 0 ? 2.0 : 1.0) * A[q];
  }
  if (master) disk_write(W, 0, total.data(), 8 * t);
}

// na and nb decide only how many diagonal elements get the 1, as the transformation takes all N
// orbitals. Zeros therefore give the bare difference density, and the true occupations the density
// of the state.
void tddfDnn(const char* total, const char* outA, const char* outB, const TdOrbitals& o, const char* inA,
             const char* inB, int N, int na, int nb, int closed) {
  const std::vector<ExSpin> s = ex_read(o, N, na, nb, closed, true, false);
  const int64_t t = packed_size(N);
  std::vector<double> sum = on_master(t);
  for (int k = 0; k < ex_spins(closed); ++k) {
    std::vector<double> M = on_master(t), A = on_master(t);
    if (master) {
      disk_read(pick(k, inA, inB), 0, M.data(), 8 * t);
      for (int i = 0; i < (k == 0 ? na : nb); ++i) M[packed_index(i, i)] += 1.0;
    }
    ex_to_basis(s[k], M.data(), A.data(), N);
    if (!master) continue;
    // Written after the input of this spin was read in full, so outA may name the same record as
    // inA. The spin density goes out without the closed-shell factor 2, which enters the total
    // alone.
    disk_write(pick(k, outA, outB), 0, A.data(), 8 * t);
    for (int64_t q = 0; q < t; ++q) sum[q] += (closed != 0 ? 2.0 : 1.0) * A[q];
  }
  if (master && total != nullptr) disk_write(total, 0, sum.data(), 8 * t);
}

}  // namespace qv
