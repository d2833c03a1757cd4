// Local Fock blocks and virtual domains (local_domains.hpp).
// Tests: tests/decks/scf/rilmp2_*.in (with ecut at 0 every virtual is in
// every domain and the energy is the canonical RI-MP2 one).
#include "scf/local/local_domains.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/sparse_records.hpp"

namespace qv {

// Builds the local-orbital Fock blocks and the virtual and atom domains, and projects the occupied
// space out of the basis. Data passes between steps as records on the master, as 8-byte reals or
// 4-byte integers. localFoo and Sno_select must be entered by every process, because their
// multiply calls come before any early return; the other record routines return at once off the
// master. Selections are stored as a block of counts followed by fixed-width rows. projYno
// rebuilds the projector that projCno applies, so both need the same S and occupied coefficients.
void localFoo(const char* out, const char* fock, const char* coefficients, int N, int first, int count) {
  std::vector<double> F, C, P, O;
  if (master) {
    F.assign(packed_size(N) + 1, 0.0);
    disk_read(fock, 0, F.data(), 8 * packed_size(N));
    C.assign(int64_t{N} * count + 1, 0.0);
    // Orbitals lie one after another, N values each, so the byte offset is 8 * first * N; with N =
    // 10 and first = 3 the read starts at byte 240.
    if (count > 0) disk_read(coefficients, 8 * int64_t{first} * N, C.data(), 8 * int64_t{N} * count);
    P.assign(int64_t{N} * count + 1, 0.0);
    O.assign(packed_size(count) + 1, 0.0);
  }
  multiply(master ? F.data() : nullptr, master ? C.data() : nullptr, master ? P.data() : nullptr, N, N, count, 1.0,
           0.0, kStorePacked, kStoreFull, kStoreFull);
  // The second half of C^T (F C). The result is symmetric, so only its packed triangle is formed,
  // which is the layout localKvo reads back.
  multiply(master ? C.data() : nullptr, master ? P.data() : nullptr, master ? O.data() : nullptr, count, N, count,
           1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master && count > 0) disk_write(out, 0, O.data(), 8 * packed_size(count));
}

void localKvo(const char* rvo, const char* foo, const char* fvv, const char* kvo, int no, int nv, double ecut) {
  if (!master) return;
  std::vector<double> K(int64_t{no} * nv + 1, 0.0), fo(packed_size(no) + 1, 0.0), fv(packed_size(nv) + 1, 0.0);
  if (int64_t{no} * nv > 0) disk_read(rvo, 0, K.data(), 8 * int64_t{no} * nv);
  if (no > 0) disk_read(foo, 0, fo.data(), 8 * packed_size(no));
  if (nv > 0) disk_read(fvv, 0, fv.data(), 8 * packed_size(nv));
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      double& k = K[int64_t{i} * nv + a];
      // Overwrites the integral with its estimate, so K holds estimates from here on. An integral
      // of 0.5 over a gap of 2.0 becomes 0.25 / 2.0 = 0.125 and passes an ecut of 0.1.
      k = k * k / (fv[packed_index(a, a)] - fo[packed_index(i, i)]);
    }
  std::printf("Evo:\n");
  prmat(K.data(), nv, no, 0);
  // One buffer holds the whole record: no counts, then no rows of nv entries, so count and list
  // are views into it and it is written in one piece.
  std::vector<int32_t> words(no + int64_t{no} * nv + 1, 0);
  int32_t* count = words.data();
  int32_t* list = words.data() + no;
  for (int i = 0; i < no; ++i) {
    int c = 0;
    // The test is negated on purpose: a comparison with NaN is false, so a 0/0 estimate stays in
    // the domain, whereas K >= ecut would drop it.
    for (int a = 0; a < nv; ++a)
      if (!(ecut > K[int64_t{i} * nv + a])) list[int64_t{i} * nv + c++] = a;
    // A full row has no room for the end mark, so readers must also respect the count. With nv = 4
    // and virtuals 0 and 2 kept, the row is 0, 2, -1, 0 and the count 2.
    if (c < nv) list[int64_t{i} * nv + c] = -1;
    count[i] = c;
  }
  disk_write(kvo, 0, words.data(), 4 * (no + int64_t{no} * nv));
  std::printf("Lv:\n");
  primat(count, no, 1, 4);
  std::printf("Kvo:\n");
  print_index(list, count, nv, no);
  std::fflush(stdout);
}

namespace {

std::vector<double> unpacked(const char* record, int N) {
  std::vector<double> p(packed_size(N) + 1, 0.0), A(int64_t{N} * N + 1, 0.0);
  disk_read(record, 0, p.data(), 8 * packed_size(N));
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j < N; ++j) A[i * N + j] = p[packed_index(i, j)];
  return A;
}

// Stores the lower triangle only; A must be symmetric, since whatever stands above the diagonal is
// lost.
void write_packed(const char* record, const std::vector<double>& A, int N) {
  std::vector<double> p(packed_size(N) + 1, 0.0);
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j <= i; ++j) p[packed_index(i, j)] = A[i * N + j];
  disk_write(record, 0, p.data(), 8 * packed_size(N));
}

}  // namespace

void projCno(const char* S, const char* F, const char* coefficients, const char* S_out, const char* F_out,
             const char* P_out, int N, int nocc) {
  if (!master) return;
  const std::vector<double> Sd = unpacked(S, N), Fd = unpacked(F, N);
  std::vector<double> C(int64_t{N} * nocc + 1, 0.0);
  if (nocc > 0) disk_read(coefficients, 0, C.data(), 8 * int64_t{N} * nocc);
  // CS = C^T S (nocc x N); P^T row-major (row k: projected function k).
  std::vector<double> CS(int64_t{nocc} * N + 1, 0.0), Pt(int64_t{N} * N + 1, 0.0), St(int64_t{N} * N + 1, 0.0);
  sparse::product_rm(C.data(), false, Sd.data(), false, CS.data(), nocc, N, N, 1.0, 0.0);
  for (int64_t k = 0; k < N; ++k) Pt[k * N + k] = 1.0;
  // Subtracts S C C^T from the identity already in Pt, which gives P^T; written row by row, that
  // is P with column k contiguous.
  sparse::product_rm(CS.data(), true, C.data(), false, Pt.data(), N, nocc, N, -1.0, 1.0);
  St = Sd;
  // S - (C^T S)^T (C^T S) equals P^T S P only when C^T S C = 1, so the occupied orbitals must be
  // orthonormal over S. F has no such shortcut and takes the full triple product below.
  sparse::product_rm(CS.data(), true, CS.data(), false, St.data(), N, nocc, N, -1.0, 1.0);
  std::vector<double> PF(int64_t{N} * N + 1, 0.0), Ft(int64_t{N} * N + 1, 0.0);
  sparse::product_rm(Pt.data(), false, Fd.data(), false, PF.data(), N, N, N, 1.0, 0.0);
  sparse::product_rm(PF.data(), false, Pt.data(), true, Ft.data(), N, N, N, 1.0, 0.0);
  disk_write(P_out, 0, Pt.data(), 8 * int64_t{N} * N);
  write_packed(S_out, St, N);
  write_packed(F_out, Ft, N);
}

// The cut is relative to each row's own maximum. For populations 0.9, 0.05, 0.3 and factor 0.1 the
// limit is 0.09, giving the row 0, 2, 0 and count 2. Unused entries are 0, which is also a valid
// index, so only the count tells where a row ends. A row of zeros keeps every index, as 0 >= 0
// holds.
void sno_select(const double* Q, int32_t* list, int32_t* count, int width, int rows, double factor) {
  for (int i = 0; i < rows; ++i) {
    const double* q = Q + int64_t{i} * width;
    int32_t* row = list + int64_t{i} * width;
    for (int a = 0; a < width; ++a) row[a] = 0;
    double top = 0.0;
    for (int a = 0; a < width; ++a) top = q[a] > top ? q[a] : top;
    int c = 0;
    for (int a = 0; a < width; ++a)
      if (q[a] >= factor * top) row[c++] = a;
    count[i] = c;
  }
}

void Sno_select(const char* s12, const char* coefficients, const char* atom_offsets, const char* kro, int N,
                int first, double factor, int no, int natoms) {
  std::vector<double> half, C, X;
  if (master) {
    half.assign(packed_size(N) + 1, 0.0);
    disk_read(s12, 0, half.data(), 8 * packed_size(N));
    C.assign(int64_t{N} * no + 1, 0.0);
    if (no > 0) disk_read(coefficients, 8 * int64_t{first} * N, C.data(), 8 * int64_t{N} * no);
    X.assign(int64_t{N} * no + 1, 0.0);
  }
  // X = S^1/2 C holds the orbitals in the Loewdin basis, where squared coefficients can be summed
  // per atom without overlap terms.
  multiply(master ? half.data() : nullptr, master ? C.data() : nullptr, master ? X.data() : nullptr, N, N, no, 1.0,
           0.0, kStorePacked, kStoreFull, kStoreFull);
  if (!master) return;
  std::vector<int32_t> off(natoms + 1);
  disk_read(atom_offsets, 0, off.data(), 4 * (int64_t{natoms} + 1));
  std::vector<double> Q(int64_t{no} * natoms + 1, 0.0);
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < natoms; ++a) {
      double s = 0.0;
      // Functions of atom a run from off[a] up to but excluding off[a + 1], so the offsets need
      // natoms + 1 entries.
      for (int mu = off[a]; mu < off[a + 1]; ++mu) s += X[int64_t{i} * N + mu] * X[int64_t{i} * N + mu];
      Q[int64_t{i} * natoms + a] = s;
    }
  std::vector<int32_t> words(no + int64_t{no} * natoms + 1, 0);
  sno_select(Q.data(), words.data() + no, words.data(), natoms, no, factor);
  disk_write(kro, 0, words.data(), 4 * (no + int64_t{no} * natoms));
  std::printf("Qro:\n");
  prmat(Q.data(), natoms, no, 0);
  std::printf("kro:\n");
  primat(words.data() + no, natoms, no, 4);
  std::fflush(stdout);
}

// Updates the gradient record in place: it must already hold the three-index part, and a second
// call would add the projector part again.
void projYno(const char* gradient, const char* coefficients, const char* S, const char* F, const char* Y,
             const char* dnn, const char* wnn, int N, int nocc) {
  if (!master) return;
  const int64_t NN = int64_t{N} * N;
  const std::vector<double> Sd = unpacked(S, N), Fd = unpacked(F, N), Dd = unpacked(dnn, N), Wd = unpacked(wnn, N);
  std::vector<double> C(int64_t{N} * nocc + 1, 0.0), Yd(NN + 1, 0.0), G(int64_t{N} * nocc + 1, 0.0);
  if (nocc > 0) {
    disk_read(coefficients, 0, C.data(), 8 * int64_t{N} * nocc);
    disk_read(gradient, 0, G.data(), 8 * int64_t{N} * nocc);
  }
  disk_read(Y, 0, Yd.data(), 8 * NN);
  // P = 1 - C C^T S row-major (P[mu][nu] = P(mu, nu)); C is row-major
  // nocc x N (orbital i row i).
  std::vector<double> CS(int64_t{nocc} * N + 1, 0.0), P(NN + 1, 0.0);
  sparse::product_rm(C.data(), false, Sd.data(), false, CS.data(), nocc, N, N, 1.0, 0.0);  // (S c_i)^T
  // Here P itself is row-major, the transpose of the layout projCno writes; the identity is added
  // on the diagonal afterwards.
  sparse::product_rm(C.data(), true, CS.data(), false, P.data(), N, nocc, N, -1.0, 0.0);
  for (int64_t mu = 0; mu < N; ++mu) P[mu * N + mu] += 1.0;
  // F~ = P^T F P and S~ = P^T S P on the orthonormal occupied set, so
  // dE/dP gains 2 F P dE/dF~ + 2 S P dE/dS~; Y holds a quarter of dE/dP.
  std::vector<double> XP(NN + 1, 0.0), X(NN + 1, 0.0);
  sparse::product_rm(Fd.data(), false, P.data(), false, XP.data(), N, N, N, 1.0, 0.0);
  // The factor 0.5 is the 2 of the derivative times the quarter that Y carries. This product
  // overwrites X, and the S P W product below adds to it, so their order matters.
  sparse::product_rm(XP.data(), false, Dd.data(), false, X.data(), N, N, N, 0.5, 0.0);
  sparse::product_rm(Sd.data(), false, P.data(), false, XP.data(), N, N, N, 1.0, 0.0);
  sparse::product_rm(XP.data(), false, Wd.data(), false, X.data(), N, N, N, 0.5, 1.0);
  // Row-major Yr[k][nu] = Y(nu, k) (the record holds Y(nu, k) at k N + nu).
  for (int64_t nu = 0; nu < N; ++nu)
    for (int64_t k = 0; k < N; ++k) Yd[k * N + nu] += X[nu * N + k];
  // G^T (nocc x N): row i += -(Y S c_i + S Y^T c_i)^T.
  std::vector<double> CY(int64_t{nocc} * N + 1, 0.0);
  // (Y S c_i)(nu) = sum_k Y(nu, k) (S c_i)(k) = sum_k CS[i][k] Yr[k][nu].
  sparse::product_rm(CS.data(), false, Yd.data(), false, G.data(), nocc, N, N, -1.0, 1.0);
  // (S Y^T c_i)(mu) = sum_k S(mu, k) sum_nu Y(nu, k) c_i(nu) = sum_k S(mu, k) (Yr c_i)(k).
  sparse::product_rm(C.data(), false, Yd.data(), true, CY.data(), nocc, N, N, 1.0, 0.0);
  // Multiplying the rows of CY by S from the right applies S to each orbital's vector, which is
  // valid because S is symmetric.
  sparse::product_rm(CY.data(), false, Sd.data(), false, G.data(), nocc, N, N, -1.0, 1.0);
  disk_write(gradient, 0, G.data(), 8 * int64_t{N} * nocc);
  std::printf("%s:\n", gradient);
  prmat(G.data(), N, nocc, 0);
  std::fflush(stdout);
}

}  // namespace qv
