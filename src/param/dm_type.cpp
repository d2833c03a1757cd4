// Task DMTYPE: the atoms of one element and the bonds of one element pair
// across a training set, compared by their minimal-basis density blocks in a
// way that does not depend on the orientation of each molecule: populations,
// bond indices, the matrices of squared distances of every group and, for
// the bond groups, a three-dimensional map of those distances by classical
// scaling, printed as a "$molecule" block. The master reads and prints; the
// pair distances of a group are dealt out over the processes by pair number.
#include "param/dm_type.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/parameters/parameter_records.hpp"
#include "molecule/molecule_basis/connectivity.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "param/dm_type_distances.hpp"
#include "param/molecule_paths.hpp"
#include "param/param.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kElements = 103;  // Z = 0 .. 102
// Pairs with a bond index at or below this are printed but do not enter the bond table.
constexpr double kBondThreshold = 0.05;

// The density is stored as its lower triangle, row after row, so an element above the diagonal is
// read from its mirror place: (1, 3) is at 6 + 1 = 7.
double at(const double* D, int64_t i, int64_t j) { return i >= j ? D[packed_size(i) + j] : D[packed_size(j) + i]; }

template <class T>
int cmp3(T a, T b) {
  // Comparing instead of subtracting keeps differences smaller than 1 between doubles, which a
  // conversion to int would turn into 0.
  return a < b ? -1 : a > b ? 1 : 0;
}

// Reorders a table by an index list.
template <class Entry>
void reorder(std::vector<Entry>& table, const std::vector<int32_t>& idx) {
  // The table's size sets the count, so idx may be longer, as it is in DMType. Entry k of the
  // result is the old entry idx[k].
  std::vector<Entry> sorted(table.size());
  for (size_t k = 0; k < table.size(); ++k) sorted[k] = table[idx[k]];
  table.swap(sorted);
}

// Distances of a group row by row: " name k :" then the row to the members before.
template <class Label>
void print_rows(const std::vector<double>& S, int c, Label label) {
  for (int i = 0; i < c; ++i) {
    label(i);
    // S holds the pairs without the diagonal: row i starts at i(i - 1)/2 and has i entries, so
    // pair (3, 1) is at 3 + 1 = 4. Row 0 prints only its label.
    for (int j = 0; j < i; ++j) std::printf(" %9.6lf", S[static_cast<size_t>(i) * (i - 1) / 2 + j]);
    std::printf("\n");
  }
}

// A squared distance below zero is an error. The spare last element of S stays 0 and so cannot set
// it off; with fewer than two members there are no pairs to test.
bool failed(const std::vector<double>& S, int c) {
  if (c < 2) return false;
  double m = S[0];
  for (double v : S) m = v < m ? v : m;
  return m < 0;
}

}  // namespace

// An atom with highest degree l has (l + 1)^2 functions, and l = -1 gives none. Degrees 1, 0, 0
// yield the offsets 0, 4, 5, 6. Without off only the total is returned, which DMType uses to size
// its buffers before it fills them.
int dmt_nllq(int32_t* off, const int32_t* z, const int32_t* L, int n) {
  int nf = 0;
  if (off != nullptr) off[0] = 0;
  for (int k = 0; k < n; ++k) {
    const int l = L[z[k]];
    nf += (l + 1) * (l + 1);
    if (off != nullptr) off[k + 1] = nf;
  }
  return nf;
}

// One entry per atom, its population being the sum of the density's diagonal over the atom's
// functions. The caller advances out by the returned count.
int dmt_iim(DmTypeAtom* out, const double* D, const int32_t* off, const int32_t* z, const int32_t* L, int n, int mol) {
  if (n <= 0) return 0;
  for (int k = 0; k < n; ++k) {
    double q = 0;
    // The diagonal element mu of the packed triangle is at mu(mu + 1)/2 + mu = mu(mu + 3)/2, for
    // example 5 for mu = 2.
    for (int mu = off[k]; mu < off[k + 1]; ++mu) q += D[static_cast<int64_t>(mu) * (mu + 3) / 2];
    out[k] = DmTypeAtom{q, mol, k, z[k], L[z[k]]};
    std::printf(" %8.5lf\n", q);
  }
  return n;
}

// The bond index W is the sum of the squared density elements between two atoms. out needs room
// for n(n - 1)/2 entries, since every pair may pass the threshold.
int dmt_ijm(DmTypeBond* out, const double* D, const double* xyz, const int32_t* off, const int32_t* z, const int32_t* L,
            double threshold, int n, int mol) {
  int count = 0;
  for (int j = 1; j < n; ++j)
    for (int k = 0; k < j; ++k) {
      double W = 0;
      for (int mu = off[j]; mu < off[j + 1]; ++mu)
        for (int nu = off[k]; nu < off[k + 1]; ++nu) W += D[packed_size(mu) + nu] * D[packed_size(mu) + nu];
      std::printf(k + 1 < j ? " %8.5lf" : " %8.5lf\n", W);
      // Written as a negation so that a W that is not a number is left out as well.
      if (!(W > threshold)) continue;
      // The atom of the smaller atomic number first; of one element, the lower index.
      const bool swap = z[j] < z[k];
      // Of one element, swap is false and k < j makes a the lower index. With z[j] = 1 and z[k] =
      // 6 the atoms change places, so Za <= Zb holds for every entry and a pair of elements has
      // one key.
      const int a = swap ? j : k, b = swap ? k : j;
      DmTypeBond& e = out[count++];
      e.W = W;
      // The vector points from b to a and is taken after the swap; dmt_dijz later gets it together
      // with the block in the same atom order.
      for (int x = 0; x < 3; ++x) e.v[x] = xyz[3 * a + x] - xyz[3 * b + x];
      e.mol = mol;
      e.a = a;
      e.b = b;
      e.Za = z[a];
      e.Zb = z[b];
      e.La = L[z[a]];
      e.Lb = L[z[b]];
    }
  return count;
}

// Both the source and the block are packed lower triangles, the block numbered from the atom's
// first function.
void dmt_dii1m(double* block, const double* D, const int32_t* off, int k) {
  const int n = off[k + 1] - off[k];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) block[packed_size(i) + j] = at(D, off[k] + i, off[k] + j);
}

// Atom a may come before or after b in the molecule, so at() picks the stored half. The block runs
// over the functions of a fastest: element (mu, nu) is at nu * na + mu.
void dmt_dij1m(double* block, const double* D, const int32_t* off, int a, int b) {
  const int na = off[a + 1] - off[a], nb = off[b + 1] - off[b];
  for (int nu = 0; nu < nb; ++nu)
    for (int mu = 0; mu < na; ++mu) block[nu * na + mu] = at(D, off[a] + mu, off[b] + nu);
}

// Counts the runs of equal Z, so the table must be sorted by dmt_iicmp first. With a list it also
// writes the K + 1 bounds: Z = 1, 1, 6 gives 0, 2, 3 and returns 2. An empty table returns 0 and
// still sets list[0].
int dmt_ndiiq(int32_t* list, const DmTypeAtom* atoms, int count) {
  int K = 0;
  if (list != nullptr) list[0] = 0;
  for (int k = 1; k <= count; ++k)
    if (k == count || atoms[k].Z != atoms[k - 1].Z) {
      ++K;
      if (list != nullptr) list[K] = k;
    }
  return K;
}

// The same for bonds, where a change of either atomic number starts a new group. k == count is
// tested first and keeps the comparison from reading past the last entry.
int dmt_ndijq(int32_t* list, const DmTypeBond* bonds, int count) {
  int K = 0;
  if (list != nullptr) list[0] = 0;
  for (int k = 1; k <= count; ++k)
    if (k == count || bonds[k].Za != bonds[k - 1].Za || bonds[k].Zb != bonds[k - 1].Zb) {
      ++K;
      if (list != nullptr) list[K] = k;
    }
  return K;
}

// Z leads, which keeps each element in one run for dmt_ndiiq; the population only orders the atoms
// inside the run.
int dmt_iicmp(const void* pa, const void* pb) {
  const auto* a = static_cast<const DmTypeAtom*>(pa);
  const auto* b = static_cast<const DmTypeAtom*>(pb);
  if (a->Z != b->Z) return cmp3(a->Z, b->Z);
  return cmp3(a->q, b->q);
}

// The larger atomic number, Zb, leads: the pair 6, 6 comes before 1, 8. Both numbers must rank
// ahead of W, or dmt_ndijq would split a pair of elements into several groups.
int dmt_ijcmp(const void* pa, const void* pb) {
  const auto* a = static_cast<const DmTypeBond*>(pa);
  const auto* b = static_cast<const DmTypeBond*>(pb);
  if (a->Zb != b->Zb) return cmp3(a->Zb, b->Zb);
  if (a->Za != b->Za) return cmp3(a->Za, b->Za);
  return cmp3(a->W, b->W);
}

// Turns squared distances into inner products about the centre of the points, B = (m_i + m_j -
// mbar - s_ij)/2, with m the row means and mbar their mean. Two points at squared distance 4 have
// m = 2, 2 and mbar = 2, so B is 1 on the diagonal and -1 off it: points at +1 and -1.
void anndist(double* B, const double* S, int n) {
  auto s = [&](int i, int j) { return i == j ? 0.0 : i > j ? S[i * (i - 1) / 2 + j] : S[j * (j - 1) / 2 + i]; };
  std::vector<double> m(n, 0.0);
  double mbar = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m[i] += s(i, j);
    m[i] /= n;
    mbar += m[i];
  }
  if (n > 0) mbar /= n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) B[packed_size(i) + j] = i == j ? m[i] - mbar / 2 : (m[i] + m[j] - mbar - s(i, j)) / 2;
  if (n == 1) B[0] = 0;
}

// Classical scaling: centre the distances, diagonalize, and use the leading eigenpairs as
// coordinates. Every process must make the call because of the shared diagonalization, but only
// the master reads S and writes Y.
void XdistN3(double* Y, const double* S, int n, int k) {
  std::vector<double> B(packed_size(n) + 1), V(static_cast<size_t>(n) * n + 1), e(n + 1);
  if (master) {
    anndist(B.data(), S, n);
    std::printf("S:\n");
    // Pairs of n points without the diagonal form a triangle of n - 1 rows.
    prmat(S, n - 1, 0, 6);
    std::printf("A:\n");
    prmat(B.data(), n, 0, 6);
  }
  // A, V and e live on the master; the solver spreads the work itself.
  diagonalize(B.data(), V.data(), e.data(), n);
  if (!master) return;
  // Only the first k pairs become coordinates, so this ordering has to come before the loop that
  // fills Y.
  ordev(V.data(), e.data(), n, n, -1);
  std::printf("a:\n");
  prmat(e.data(), 1, -n, 6);
  std::printf("C:\n");
  prmat(V.data(), n, n, 6);
  // A point set of fewer than k eigenpairs keeps zeros in the missing coordinates.
  for (int i = 0; i < n * k; ++i) Y[i] = 0;
  for (int c = 0; c < k && c < n; ++c) {
    const double f = e[c] > 0 ? std::sqrt(e[c]) : 1.0;
    // An eigenvector takes n consecutive values in V, while Y keeps the k coordinates of a point
    // together.
    for (int i = 0; i < n; ++i) Y[i * k + c] = f * V[static_cast<size_t>(c) * n + i];
  }
  std::printf("X:\n");
  prmat(Y, n, -k, 6);
}

// All processes run the whole routine. The master reads and broadcasts, sizes always ahead of the
// data they describe, and every message call must be reached by all processes in the same order.
void DMType() {
  // The bits of ab choose the parts: 1 the atoms, 2 the bonds, 3 both, 0 neither.
  int32_t ab = 3, count = 0;
  std::vector<int32_t> L(kElements), o(kElements);
  // 1. Settings and the size of the list.
  if (master) {
    std::printf("\n DM Type");
    if (namelist(stdin, "dmtype", {{"ab", kGroupInt, 1, &ab, from_to(0, 3)}}) != 0) {
      std::printf("ab?\n");
      stop();
    }
    std::printf(" ab=%d\n", ab);
    // The tables are filled before the "atoms" group is read, so an element the input does not
    // name keeps its value. The input lists begin at entry 1, Z = 1.
    qm_L0(L.data(), kElements - 1);
    qm_ne0(o.data(), kElements - 1);
    // The rotation tables of the distances end at degree 3.
    if (namelist(stdin, "atoms",
                 {{"l", kGroupInt, kElements - 1, L.data() + 1, from_to(-1, kDmtMaxDegree)},
                  {"o", kGroupInt, kElements - 1, o.data() + 1, at_least(0)}}) != 0) {
      std::printf("atoms?\n");
      stop();
    }
    // This first reading only counts; the second, with the arrays sized, has to find the same
    // number.
    count = param_list(stdin, nullptr, nullptr, nullptr, -1);
    if (count >= 0) std::printf("\n %4d molecules\n", count);
  }
  // The count goes out even when it is negative, so that the others learn of the error and all
  // stop together.
  int32_t head[2] = {ab, count};
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  ab = head[0];
  count = head[1];
  // A list error has printed its line on the master.
  if (count < 0) stop_together("%s", "");
  if (count < 1) stop_together(" $file: the training set has no molecule\n");
  mpi_message(L.data(), kElements, kMsgInt32, 0, 'b');

  // 2. Molecules (master): counts, electrons and functions.
  const int K = count;
  // One block holds K names followed by K paths of kPathBytes each. On the other processes it is a
  // single byte and the pointers stay null.
  std::vector<char> pool(master ? 2 * kPathBytes * K : 1);
  std::vector<char*> names(K + 1), paths(K + 1);
  std::vector<std::vector<double>> held(master ? K : 0);
  std::vector<int32_t> natom(K, 0), nelec(K, 0);
  int32_t totals[3] = {0, 0, 0};  // atoms, pairs, packed density elements
  if (master) {
    names[0] = pool.data();
    paths[0] = pool.data() + kPathBytes * K;
    if (param_list(stdin, names.data(), paths.data(), nullptr, K) != K)
      stopf(" $file: the list changed between its two readings\n");
    for (int i = 0; i < K; ++i) {
      MoleculeBlock* m = mol_input(paths[i], "molecule", 1, 0);
      if (m == nullptr) stopf("'%s'\n", paths[i]);
      // Storage in doubles keeps the block aligned for its double arrays; the byte count is
      // rounded up, so 100 bytes take 13 doubles.
      held[i].assign(static_cast<size_t>(m->size + 7) / 8, 0.0);
      std::memcpy(held[i].data(), m, static_cast<size_t>(m->size));
      arena_free(m);
      auto* mol = reinterpret_cast<MoleculeBlock*>(held[i].data());
      // The block now lives at another address, so mol_mem runs on the copy before any of its
      // arrays are read. held[i] must not be resized after this.
      mol_mem(mol);
      const int n = mol->natom;
      for (int k = 0; k < n; ++k)
        if (mol->z[k] < 0 || mol->z[k] >= kElements)
          stopf(" %s: atom %d has Z = %d outside 0 .. 102\n", names[i], k + 1, mol->z[k]);
      const int nf = dmt_nllq(nullptr, mol->z, L.data(), n);
      // A positive charge takes electrons away from the sum over the atoms.
      int ne = -mol->fragcharge[0];
      for (int k = 0; k < n; ++k) ne += o[mol->z[k]];
      natom[i] = n;
      nelec[i] = ne;
      totals[0] += n;
      // All pairs are counted, the upper limit for the bond table before the threshold is applied.
      totals[1] += n * (n - 1) / 2;
      totals[2] += static_cast<int32_t>(packed_size(nf));
      std::printf(" %-24s %-16s N=%2d Ne=%3d Nf=%3d\n", names[i], chemf(mol->z, n), n, ne, nf);
    }
    std::printf(" %5d atoms\n %5d bonds\n", totals[0], totals[1]);
    std::printf(" ND = %d\n", totals[2]);
  }
  mpi_message(totals, 3, kMsgInt32, 0, 'b');
  mpi_message(natom.data(), K, kMsgInt32, 0, 'b');
  std::vector<int32_t> offsets(static_cast<size_t>(totals[0]) + K + 1, 0), zall(totals[0] + 1, 0);
  std::vector<double> dens(static_cast<size_t>(totals[2]) + 1, 0.0), xyz(3 * static_cast<size_t>(totals[0]) + 1, 0.0);
  std::vector<int64_t> off_at(K + 1, 0), d_at(K + 1, 0), a_at(K + 1, 0);
  for (int i = 0; i < K; ++i) {
    // Each molecule has one offset more than it has atoms: molecules of 3 and 2 atoms start at 0
    // and 4 in offsets but at 0 and 3 in zall.
    off_at[i + 1] = off_at[i] + natom[i] + 1;
    a_at[i + 1] = a_at[i] + natom[i];
  }

  // 3. Densities (master), one molecule's reference data at a time.
  if (master) {
    for (int i = 0; i < K; ++i) {
      const auto* mol = reinterpret_cast<const MoleculeBlock*>(held[i].data());
      const int n = mol->natom;
      int32_t* off = offsets.data() + off_at[i];
      const int nf = dmt_nllq(off, mol->z, L.data(), n);
      TrainingMolecule t{};
      param_inpmol(paths[i], &t, mol, nullptr, nullptr, nullptr, 0, 0);
      // The orbitals are read below as nf by nf matrices, so a different function count would pair
      // coefficients with the wrong functions.
      if (t.n != nf) stopf(" %-24s Nf=%d|%d\n", names[i], t.n, nf);
      const int M = mol->fragmult[0] > 0 ? mol->fragmult[0] : 1;
      // Splits the electrons by multiplicity M, so that na - nb = M - 1: 9 electrons with M = 2
      // give 5 and 4, 10 with M = 3 give 6 and 4.
      const int na = (nelec[i] + M - 1) / 2, nb = na - M + 1;
      double* D = dens.data() + d_at[i];
      for (int spin = 0; spin < (t.restricted ? 1 : 2); ++spin) {
        const double* C = t.orbitals + static_cast<int64_t>(spin) * nf * nf;
        const double f = t.restricted ? 2 : 1;
        // Orbitals are filled from the first one up, and c < nf ends the sum when there are more
        // electrons than functions. A restricted set runs once with factor 2; otherwise the second
        // set follows nf * nf values later with factor 1.
        for (int c = 0; c < (spin == 0 ? na : nb) && c < nf; ++c)
          for (int mu = 0; mu < nf; ++mu)
            for (int nu = 0; nu <= mu; ++nu)
              D[packed_size(mu) + nu] +=
                  f * C[static_cast<int64_t>(c) * nf + mu] * C[static_cast<int64_t>(c) * nf + nu];
      }
      if (t.block != nullptr) arena_free(t.block);
      d_at[i + 1] = d_at[i] + packed_size(nf);
      std::memcpy(xyz.data() + 3 * a_at[i], mol->xyz, sizeof(double) * 3 * n);
      std::memcpy(zall.data() + a_at[i], mol->z, sizeof(int32_t) * n);
      std::printf(" %-24s Nf=%3d\n", names[i], t.n);
    }
  }
  mpi_message(offsets.data(), static_cast<int64_t>(offsets.size()), kMsgInt32, 0, 'b');
  mpi_message(zall.data(), static_cast<int64_t>(zall.size()), kMsgInt32, 0, 'b');
  mpi_message(dens.data(), static_cast<int64_t>(dens.size()), kMsgDouble, 0, 'b');
  mpi_message(xyz.data(), static_cast<int64_t>(xyz.size()), kMsgDouble, 0, 'b');
  for (int i = 0; i < K; ++i) {
    const int32_t* off = offsets.data() + off_at[i];
    // The other processes do not know the function counts, so all of them rebuild d_at from the
    // last offset of each molecule, which is its nf.
    d_at[i + 1] = d_at[i] + packed_size(off[natom[i]]);
  }

  // 4, 5. Atom and bond tables (master).
  std::vector<DmTypeAtom> atoms(totals[0]);
  std::vector<DmTypeBond> bonds(totals[1]);
  int32_t sizes[2] = {0, 0};
  if (master) {
    for (int i = 0; i < K; ++i) {
      const int n = natom[i];
      sizes[0] += dmt_iim(atoms.data() + sizes[0], dens.data() + d_at[i], offsets.data() + off_at[i],
                          zall.data() + a_at[i], L.data(), n, i);
      std::printf(" %-24s %3d\n", names[i], n);
    }
    std::vector<int32_t> idx(sizes[0] + 1), tmp(sizes[0] + 1);
    icsort(atoms.data(), idx.data(), tmp.data(), dmt_iicmp, sizeof(DmTypeAtom), sizes[0]);
    reorder(atoms, idx);
    for (const DmTypeAtom& a : atoms) std::printf(" %-24s %2s %2d %9.6lf\n", names[a.mol], atsymb(a.Z), a.atom, a.q);
    for (int i = 0; i < K; ++i) {
      const int got = dmt_ijm(bonds.data() + sizes[1], dens.data() + d_at[i], xyz.data() + 3 * a_at[i],
                              offsets.data() + off_at[i], zall.data() + a_at[i], L.data(), kBondThreshold, natom[i], i);
      sizes[1] += got;
      std::printf(" %-24s %3d\n", names[i], got);
    }
    // Cut to the pairs kept before the sort, because reorder and the printing loop go by the
    // vector's size.
    bonds.resize(sizes[1]);
    // There can be more bonds than atoms, so both index lists are sized anew.
    idx.assign(sizes[1] + 1, 0);
    tmp.assign(sizes[1] + 1, 0);
    icsort(bonds.data(), idx.data(), tmp.data(), dmt_ijcmp, sizeof(DmTypeBond), sizes[1]);
    reorder(bonds, idx);
    for (const DmTypeBond& b : bonds)
      std::printf(" %-24s %2s %2s %2d %2d %9.6lf\n", names[b.mol], atsymb(b.Za), atsymb(b.Zb), b.a, b.b, b.W);
    std::printf(" %5d atoms\n %5d bonds\n", sizes[0], sizes[1]);
  }

  // 6. Groups.
  mpi_message(sizes, 2, kMsgInt32, 0, 'b');
  atoms.resize(sizes[0]);
  bonds.resize(sizes[1]);
  // The entries travel as raw bytes, so DmTypeAtom and DmTypeBond must stay plain data without
  // pointers or owning members.
  mpi_message(atoms.data(), static_cast<int64_t>(sizes[0]) * sizeof(DmTypeAtom), kMsgChar, 0, 'b');
  mpi_message(bonds.data(), static_cast<int64_t>(sizes[1]) * sizeof(DmTypeBond), kMsgChar, 0, 'b');
  const int Ka = dmt_ndiiq(nullptr, atoms.data(), sizes[0]), Kb = dmt_ndijq(nullptr, bonds.data(), sizes[1]);
  std::vector<int32_t> ga(Ka + 1), gb(Kb + 1);
  dmt_ndiiq(ga.data(), atoms.data(), sizes[0]);
  dmt_ndijq(gb.data(), bonds.data(), sizes[1]);
  if (master) {
    std::printf(" Ka=%d Kb=%d\n", Ka, Kb);
    primat(ga.data(), 1, -(Ka + 1), 0);
    primat(gb.data(), 1, -(Kb + 1), 0);
  }
  const char* none = "";
  auto name_of = [&](int mol) { return master ? names[mol] : none; };

  // 7. Atom part.
  for (int g = 0; (ab & 1) != 0 && g < Ka; ++g) {
    const int first = ga[g], c = ga[g + 1] - ga[g], Z = atoms[first].Z, l = atoms[first].L;
    // The atom block is a packed triangle: l = 1 has 4 functions and 10 elements.
    const int nL = (l + 1) * (l + 1), np = nL * (nL + 1) / 2;
    std::vector<double> blk(static_cast<size_t>(c) * np + 1);
    for (int i = 0; i < c; ++i) {
      const DmTypeAtom& a = atoms[first + i];
      // Every process copies all the blocks of the group; only the pair distances are divided.
      dmt_dii1m(blk.data() + static_cast<size_t>(i) * np, dens.data() + d_at[a.mol], offsets.data() + off_at[a.mol],
                a.atom);
    }
    if (master) {
      std::printf("\n q=%3d L=%d\n", Z, l);
      for (int i = 0; i < c; ++i) {
        std::printf(" %-24s %2d\n", names[atoms[first + i].mol], atoms[first + i].atom + 1);
        prmat(blk.data() + static_cast<size_t>(i) * np, nL, 0, 6);
      }
      // Every process prints its own pairs next: whole lines only, or theirs land inside ours.
      std::fflush(stdout);
    }
    std::vector<double> S(static_cast<size_t>(c) * (c - 1) / 2 + 1, 0.0);
    for (int j = 2; j <= c; ++j)
      for (int i = 1; i < j; ++i) {
        // i and j count from 1 here. j = 3, i = 2 gives 1 + 1 = 2, the place print_rows expects
        // for row 2, column 1 counted from 0.
        const int p = (j - 1) * (j - 2) / 2 + i - 1;
        // Pair p belongs to process p mod Nproc: of three, process 1 takes 1, 4, 7 and so on. The
        // rest of S stays 0, so the sum over the processes below brings in each distance exactly
        // once.
        if (p % Nproc != Iproc) continue;
        // Starting at -1, a distance that is not set ends up negative and is caught by failed. Of
        // modes 0 and 1 the smaller result counts.
        double r0 = -1, r1 = -1;
        dmt_ddii(&r0, blk.data() + static_cast<size_t>(i - 1) * np, blk.data() + static_cast<size_t>(j - 1) * np, 0, l);
        dmt_ddii(&r1, blk.data() + static_cast<size_t>(i - 1) * np, blk.data() + static_cast<size_t>(j - 1) * np, 1, l);
        std::printf("i=%3d j=%3d r=%12.10lf,%12.10lf\n", i, j, r0, r1);
        std::fflush(stdout);
        S[p] = r0 < r1 ? r0 : r1;
      }
    const int ns = c * (c - 1) / 2;
    mpi_message(S.data(), ns, kMsgDouble, 0, '+');
    if (master) {
      std::printf("R:\n");
      prmat(S.data(), c - 1, 0, 6);
      print_rows(S, c,
                 [&](int i) { std::printf(" %-24s %2d :", name_of(atoms[first + i].mol), atoms[first + i].atom + 1); });
      if (failed(S, c)) {
        std::printf(" error!\n");
        stop();
      }
      std::fflush(stdout);
    }
    // The others print the next group's pairs once these rows are out: ahead
    // of them, a pair line landed inside a row the master was still writing.
    int32_t printed = 1;
    mpi_message(&printed, 1, kMsgInt32, 0, 'b');
  }

  // 8. Bond part.
  for (int g = 0; (ab & 2) != 0 && g < Kb; ++g) {
    const int first = gb[g], c = gb[g + 1] - gb[g];
    // All bonds of a group have the same two elements and so the same degrees, which lets the
    // first one set the block size for all.
    const DmTypeBond& b0 = bonds[first];
    const int na = (b0.La + 1) * (b0.La + 1), nb = (b0.Lb + 1) * (b0.Lb + 1), m = na * nb;
    std::vector<double> blk(static_cast<size_t>(c) * m + 1);
    for (int i = 0; i < c; ++i) {
      const DmTypeBond& b = bonds[first + i];
      double* X = blk.data() + static_cast<size_t>(i) * m;
      dmt_dij1m(X, dens.data() + d_at[b.mol], offsets.data() + off_at[b.mol], b.a, b.b);
      // Each block is converted in place with its own bond vector before any two are compared; the
      // distances below take the blocks without v.
      dmt_dijz(X, b.v, b.La, b.Lb);
    }
    if (master) {
      std::printf("\n q=%3d,%3d L=%d,%d\n", b0.Za, b0.Zb, b0.La, b0.Lb);
      for (int i = 0; i < c; ++i) {
        std::printf(" %-24s %2d %2d\n", names[bonds[first + i].mol], bonds[first + i].a + 1, bonds[first + i].b + 1);
        prmat(blk.data() + static_cast<size_t>(i) * m, na, nb, 6);
      }
    }
    std::vector<double> S(static_cast<size_t>(c) * (c - 1) / 2 + 1, 0.0);
    // With equal elements only the atom index decided which atom is a, so two further modes are
    // tried. With different elements the atomic numbers fix the order.
    const int modes = b0.Za == b0.Zb ? 4 : 2;
    for (int j = 1; j < c; ++j)
      for (int i = 0; i < j; ++i) {
        const int p = j * (j - 1) / 2 + i;
        if (p % Nproc != Iproc) continue;
        double best = 0;
        for (int mode = 0; mode < modes; ++mode) {
          double d = 0;
          dmt_ddij(&d, blk.data() + static_cast<size_t>(i) * m, blk.data() + static_cast<size_t>(j) * m, mode, b0.La,
                   b0.Lb);
          // Mode 0 always sets best, so the initial 0 cannot win as a false minimum.
          if (mode == 0 || d < best) best = d;
        }
        S[p] = best;
      }
    const int ns = c * (c - 1) / 2;
    mpi_message(S.data(), ns, kMsgDouble, 0, '+');
    if (master) {
      print_rows(S, c, [&](int i) {
        std::printf(" %-24s %2d %2d :", name_of(bonds[first + i].mol), bonds[first + i].a + 1, bonds[first + i].b + 1);
      });
      if (failed(S, c)) {
        std::printf(" error!\n");
        stop();
      }
    }
    std::vector<double> Y(3 * static_cast<size_t>(c) + 1, 0.0);
    // Called outside the master's branch because the solver inside needs every process.
    XdistN3(Y.data(), S.data(), c, 3);
    if (master) {
      std::printf("\n");
      for (int i = 1; i < c; ++i) {
        for (int j = 0; j < i; ++j) {
          double r2 = 0;
          for (int x = 0; x < 3; ++x) r2 += (Y[3 * i + x] - Y[3 * j + x]) * (Y[3 * i + x] - Y[3 * j + x]);
          // What the three coordinates miss of each squared distance; values near 0 mean that the
          // map reproduces the group.
          std::printf(" %9.6lf", S[static_cast<size_t>(i) * (i - 1) / 2 + j] - r2);
        }
        std::printf("\n");
      }
      std::printf("$molecule\n cart\n");
      for (int i = 0; i < c; ++i) {
        const DmTypeBond& b = bonds[first + i];
        // The coordinates are printed 100 times larger, 0.0123 as 1.23, and the type names the
        // molecule and the two atoms counted from 1.
        std::printf("2 %12.8lf %12.8lf %12.8lf type=%s_%d_%d\n", 100 * Y[3 * i], 100 * Y[3 * i + 1], 100 * Y[3 * i + 2],
                    names[b.mol], b.a + 1, b.b + 1);
      }
      std::printf("$end\n");
    }
  }
  if (master) std::fflush(stdout);
}

}  // namespace qv
