// Theories AM and AM_N1: the model's fitted overlap and one-electron
// matrices over the molecule's o and v functions, built with the atoms
// dealt over the processes, the split orthogonalisation of the basis, the
// one-electron matrices in the orthonormal basis and the orbitals of their
// occupied block. The theories form model matrices, not an energy: task
// ENERGY writes 0 with one line saying so; tasks that need a gradient, and
// headers or elements the driver cannot take, are refused with one line.
// Tests: tests/decks/model_energies/am_matrices_*.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/am/am.hpp"
#include "models/am/am_variants.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_fitted_blocks.hpp"
#include "models/am/records.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

struct Atoms {
  int n = 0, Nf = 0, Nv = 0;
  std::vector<int> slot, Z, Lo, Lv, O, W;
  const double* R = nullptr;
  const unsigned char* amd = nullptr;
  const unsigned char* pair(int a, int b) const { return amd + amd::pair(amd::pair_index(slot[a], slot[b])); }
  const unsigned char* one(int a) const { return amd + amd::one_centre(slot[a]); }
  const unsigned char* triple(int a, int b, int c, int r) const {
    const int nel = amd::get_i(amd, amd::kNel);
    return amd + amd::triple(amd::triple_index(amd::pair_index(slot[a], slot[b]), slot[c], nel)) +
           amd::triple_region(r);
  }
};

// Kind 0 o-o (packed Nf), 1 v-o (full Nv x Nf), 2 v-v (packed Nv).
struct Kind {
  bool packed;
  int rows, cols;
};
Kind kind_of(const Atoms& m, int kind) {
  return kind == 0 ? Kind{true, m.Nf, m.Nf} : kind == 1 ? Kind{false, m.Nv, m.Nf} : Kind{true, m.Nv, m.Nv};
}
int64_t kind_size(const Kind& k) { return k.packed ? packed_size(k.rows) : int64_t{k.rows} * k.cols; }

// Adds the nr x nc block at rows r0 and columns c0: B itself (first index
// fastest), or B held as its nc x nr transpose.
void place(double* out, const Kind& k, int r0, int c0, const double* B, int nr, int nc, bool transposed) {
  for (int q = 0; q < nc; ++q)
    for (int p = 0; p < nr; ++p) {
      const double v = transposed ? B[q + nc * p] : B[p + nr * q];
      const int r = r0 + p, c = c0 + q;
      if (k.packed) {
        if (c <= r) out[packed_index(r, c)] += v;
      } else {
        out[r + int64_t{k.rows} * c] += v;
      }
    }
}

// The row and column sets of a kind for atoms a (rows) and b (columns).
void sets(const Atoms& m, int kind, int a, int b, int* La, int* Lb, int* r0, int* c0) {
  *La = kind <= 1 ? (kind == 0 ? m.Lo[a] : m.Lv[a]) : m.Lv[a];
  *Lb = kind == 2 ? m.Lv[b] : m.Lo[b];
  *r0 = kind == 0 ? m.O[a] : m.W[a] - m.Nf;
  *c0 = kind == 2 ? m.W[b] - m.Nf : m.O[b];
}

void build(double* out, const Atoms& m, int kind, bool fock) {
  const Kind k = kind_of(m, kind);
  const int64_t size = kind_size(k);
  double* mine = master ? out : arena_alloc<double>(size > 0 ? size : 1);
  for (int64_t i = 0; i < size; ++i) mine[i] = 0.0;
  double* B = arena_alloc<double>(2 * 256);
  double* T = B + 256;
  for (int a = 0; a < m.n; ++a) {
    if (a % Nproc != Iproc) continue;
    for (int b = 0; b < m.n; ++b) {
      if (k.packed && b > a) continue;
      int La, Lb, r0, c0;
      sets(m, kind, a, b, &La, &Lb, &r0, &c0);
      if (La < 0 || Lb < 0) continue;
      const int nr = nset(La), nc = nset(Lb);
      for (int i = 0; i < nr * nc; ++i) B[i] = 0.0;
      if (b == a) {
        if (!fock) {
          if (kind != 1)
            for (int i = 0; i < nr; ++i) B[i + nr * i] = 1.0;
        } else {
          double values[amd::kMaxL + 1] = {};
          const int key = kind;  // foo, fvo, fvv
          const int count = amd::get_i(m.one(a), amd::kOneCentreCounts + 4 * key);
          for (int l = 0; l < std::min(count, amd::kMaxL + 1); ++l)
            values[l] = amd::get_d(m.one(a), amd::kOneCentreKey[key].offset + 8 * l);
          am_pFii(B, values, La, Lb);
          for (int c = 0; c < m.n; ++c) {
            if (c == a) continue;
            const bool a_lower = m.Z[a] <= m.Z[c];
            const int keys[3][2] = {{8, 11}, {9, 12}, {10, 13}};  // ii, jj
            const int key2 = keys[kind][a_lower ? 0 : 1];
            am_pFij(T, m.R + 3 * (a_lower ? a : c), m.R + 3 * (a_lower ? c : a), m.pair(a, c) + amd::region(key2), La,
                    Lb, kind == 1 ? -1 : 0, 0);
            for (int i = 0; i < nr * nc; ++i) B[i] += T[i];
          }
        }
        place(mine, k, r0, c0, B, nr, nc, false);
        continue;
      }
      // The lower atomic number leads; on equal numbers the earlier atom (b) in
      // the packed kinds and the v atom (a, the rows) in the v-o kind.
      const bool a_leads = m.Z[a] < m.Z[b] || (kind == 1 && m.Z[a] == m.Z[b]);
      const int lead = a_leads ? a : b, other = a_leads ? b : a;
      const int lL = a_leads ? La : Lb, lO = a_leads ? Lb : La;
      // Row set of the leading atom: o or v by kind and by which atom leads.
      int key, region;
      if (kind == 0)
        key = fock ? 4 : 0, region = 0;
      else if (kind == 2)
        key = fock ? 7 : 3, region = 3;
      else if (a_leads)
        key = fock ? 5 : 1, region = 1;  // v of the leading atom, o of the other
      else
        key = fock ? 6 : 2, region = 2;
      am_pFij(T, m.R + 3 * lead, m.R + 3 * other, m.pair(a, b) + amd::region(key), lL, lO, 1, 0);
      for (int i = 0; i < nr * nc; ++i) B[i] = T[i];
      if (fock)
        for (int c = 0; c < m.n; ++c) {
          if (c == a || c == b) continue;
          double* T3 = T;
          am_pFijk(T3, m.R + 3 * lead, m.R + 3 * other, m.R + 3 * c, m.triple(lead, other, c, region), lL, lO, 0);
          for (int i = 0; i < nr * nc; ++i) B[i] += T3[i];
        }
      place(mine, k, r0, c0, B, nr, nc, !a_leads);
    }
  }
  arena_free(B);
  mpi_message(mine, size, kMsgDouble, 0, '+');
  if (!master) arena_free(mine);
}

// The fitted overlap and one-electron matrices of one kind, complete on
// the master.
void am_pSnn(double* out, const Atoms& m, int kind) { build(out, m, kind, false); }
void am_pFnn(double* out, const Atoms& m, int kind) { build(out, m, kind, true); }

}  // namespace

void am_energy(int variant, int level) {
  if (level > 0)
    stop_together(" %s: the AM model matrices give no gradient or Hessian; the task asks for level %d\n",
                  variant == 0 ? "AM" : "AM_N1", level);
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  auto* amd = arena_alloc<unsigned char>(amd::kBytes);
  if (master) disk_read(am_rec::kAmData, 0, amd, amd::kBytes);
  mpi_message(amd, amd::kBytes, kMsgChar, 0, 'b');
  am_pinit(amd);
  const AmHeader h = am_header(amd);
  if (!(h.vo == 1 && h.bf == 0 && h.nr0 == 2 && h.s != 0))
    stop_together(
        " AM: the model matrices take the header vo=1 bf=0 nr=2,* s!=0, not eq=%d df=%d vo=%d bf=%d "
        "nr=%d,%d s=%d\n",
        h.eq, h.df, h.vo, h.bf, h.nr0, h.nr1, h.s);
  Atoms m;
  m.n = mol->natom;
  m.R = mol->xyz;
  m.amd = amd;
  for (int a = 0; a < m.n; ++a) {
    const int Z = mol->z[a];
    const int slot = Z >= 0 && Z <= amd::kMaxZ ? amd::get_i(amd, amd::kSlot + 4 * Z) : -1;
    if (slot < 0) stop_together(" AM: element %d has no slot in the AM data file\n", Z);
    const unsigned char* e = amd + amd::element(slot);
    m.slot.push_back(slot);
    m.Z.push_back(Z);
    m.Lo.push_back(amd::get_i(e, amd::kL));
    m.Lv.push_back(amd::get_i(e, amd::kLv));
    m.O.push_back(m.Nf);
    m.Nf += nset(m.Lo.back());
  }
  for (int a = 0; a < m.n; ++a) m.W.push_back(m.Nf + m.Nv), m.Nv += nset(m.Lv[a]);
  const int Nf = m.Nf, Nv = m.Nv;
  if (master) {
    std::printf("\n Nr=%d Nf=%d+%d\n", m.n, Nf, Nv);
    std::fflush(stdout);
  }
  const int64_t po = packed_size(Nf), pv = packed_size(Nv), vo = int64_t{Nv} * Nf;
  const int64_t total = 3 * (po + vo + pv) + po + Nf + int64_t{Nf} * Nf + vo + int64_t{Nv} * Nv + int64_t{Nf} * Nf +
                        Nf + 2 * int64_t{Nf} * Nf + 1;
  double* w = arena_alloc<double>(total);
  double *Soo = w, *Svo = Soo + po, *Svv = Svo + vo, *Foo = Svv + pv, *Fvo = Foo + po, *Fvv = Fvo + vo;
  double *Hoo = Fvv + pv, *Hvo = Hoo + po, *Hvv = Hvo + vo, *Doo = Hvv + pv, *d0 = Doo + po;
  double *Xoo = d0 + Nf, *Xvo = Xoo + int64_t{Nf} * Nf, *Xvv = Xvo + vo, *Coo = Xvv + int64_t{Nv} * Nv;
  double *eo = Coo + int64_t{Nf} * Nf, *tmp = eo + Nf;
  if (master) {
    for (int i = 0; i < Nf; ++i) d0[i] = 0.0;
    am_d0n(d0, mol->z, amd, m.n);
    for (int i = 0; i < Nf; ++i) d0[i] *= 0.5;
  }
  timer("S", '0'), timer("S", '-');
  am_pSnn(Soo, m, 0), am_pSnn(Svo, m, 1), am_pSnn(Svv, m, 2);
  timer("S", '+'), timer("S", 'r');
  timer("H", '0'), timer("H", '-');
  am_pFnn(Foo, m, 0), am_pFnn(Fvo, m, 1), am_pFnn(Fvv, m, 2);
  timer("H", '+'), timer("H", 'r');
  timer("B", '0'), timer("B", '-');
  am_S12(Xoo, Xvo, Xvv, Soo, Svo, Svv, Nf, Nv);
  if (master) {
    // Doo = S^1/2 diag(d0) S^1/2 with S^1/2 = Soo Xoo; Hoo = Xoo^T Foo Xoo.
    double* half = tmp;
    double* t2 = tmp + int64_t{Nf} * Nf;
    mulmm(Soo, Xoo, half, Nf, Nf, Nf, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    for (int j = 0; j < Nf; ++j)
      for (int i = 0; i < Nf; ++i) t2[i + int64_t{Nf} * j] = half[i + int64_t{Nf} * j] * d0[j];
    mulmm(t2, half, Doo, Nf, Nf, Nf, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    mulmm(Foo, Xoo, half, Nf, Nf, Nf, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(Xoo, half, Hoo, Nf, Nf, Nf, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (Nv > 0) {
      // U = Xvv^T Fvo + 1/2 Xvo^T Foo (Nv x Nf); Hvv = Xvv^T Fvv Xvv + U Xvo + Xvo^T U^T;
      // Hvo = (Xvv^T Fvo + Xvo^T Foo) Xoo.
      std::vector<double> U(vo), A(vo), Fv(int64_t{Nv} * Nv), G(vo);
      mulmm(Xvv, Fvo, U.data(), Nv, Nv, Nf, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(Xvo, Foo, A.data(), Nv, Nf, Nf, 1.0, 0.0, kStoreTransposed, kStorePacked, kStoreFull);
      for (int64_t i = 0; i < vo; ++i) G[i] = U[i] + A[i], U[i] += 0.5 * A[i];
      mulmm(Fvv, Xvv, Fv.data(), Nv, Nv, Nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      mulmm(Xvv, Fv.data(), Hvv, Nv, Nv, Nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      std::vector<double> UX(int64_t{Nv} * Nv);
      mulmm(U.data(), Xvo, UX.data(), Nv, Nf, Nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      for (int i = 0; i < Nv; ++i)
        for (int j = 0; j <= i; ++j) Hvv[packed_index(i, j)] += UX[i + int64_t{Nv} * j] + UX[j + int64_t{Nv} * i];
      mulmm(G.data(), Xoo, Hvo, Nv, Nf, Nf, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      std::printf("Foo:\n");
      prmat(Hoo, Nf, 0, 0);
      std::printf("Fvo:\n");
      prmat(Hvo, Nv, Nf, 0);
      std::printf("Fvv:\n");
      prmat(Hvv, Nv, 0, 0);
      std::printf("Doo:\n");
      prmat(Doo, Nf, 0, 0);
    }
  }
  timer("B", '+'), timer("B", 'r');
  diagonalize(Hoo, Coo, eo, Nf);
  if (master) {
    std::printf("eo:\n");
    prmat(eo, 1, Nf, 0);
    std::printf("Coo:\n");
    prmat(Coo, Nf, Nf, 0);
    // No step forms an energy: the record holds 0, the dipole and gradient zeros.
    std::printf(" AM: model matrices only, no energy\n");
    const double zero = 0.0, dipole[9] = {};
    disk_write(rec::kEnergy, 0, &zero, sizeof zero);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    std::vector<double> g(3 * int64_t{m.n}, 0.0);
    disk_write(rec::kGradient, 0, g.data(), sizeof(double) * g.size());
  }
  arena_free(w);
  arena_free(amd);
  arena_free(mol);
}

}  // namespace qv
