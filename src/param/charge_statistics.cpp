// Reference charges as environment statistics: classes of equal bonded
// environment, grouped by element and then by charge value. The charge texts are exact
// for integers and halves, so that atoms of equal formal charge share a
// label; other values keep 27 decimals, which tells apart any two charges
// the statistics' tolerance separates.
#include "param/charge_statistics.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/sorting.hpp"
#include "param/environments.hpp"
#include "runtime/process.hpp"

namespace qv {

// Tries an integer, then a half, then a decimal text. A label that already has text is left alone,
// so mol_nqs must clear the labels first if charges are to replace them.
void abt_snq(char* label, int w, double x) {
  if (w < 1 || label[0] != '\0') return;
  char text[128];
  // Both casts drop the fraction, so comparing back shows whether x is an exact integer or half:
  // -1.5 gives k = -1, which differs, and j = -3, which equals 2 * x, hence "-3/2".
  const int k = static_cast<int>(x);
  const int j = static_cast<int>(2 * x);
  if (x == k)
    std::snprintf(text, sizeof text, k == 0 ? "0" : "%+d", k);
  else if (2 * x == j)
    std::snprintf(text, sizeof text, "%+d/%d", j, 2);
  else
    std::snprintf(text, sizeof text, "%*.*lf", w - 1, w > 5 ? w - 5 : 0, x);
  // For w = 32 the decimal text has 27 places and a point, which leaves three characters for sign
  // and integer digits: -12.3 fits in 31, while -123.4 needs 32 and stops.
  if (!std::isfinite(x) || std::fabs(x) >= 1e9 || std::strlen(text) > static_cast<size_t>(w - 1))
    stopf(" sq: charge %g does not fit a type label of %d characters\n", x, w - 1);
  // The length plus one takes the closing zero along.
  std::memcpy(label, text, std::strlen(text) + 1);
}

// Clearing and filling are separate calls, told apart by records being null. Clearing zeroes the
// full width of each label, not just its first byte.
void mol_nqs(MoleculeBlock* const* molecules, const TrainingMolecule* records, const char* const* names, int M) {
  (void)names;
  if (!master) return;
  for (int i = 0; i < M; ++i) {
    MoleculeBlock* mol = molecules[i];
    const int w = mol->labellen;
    for (int a = 0; a < mol->natom; ++a) {
      char* label = mol->atomtype + static_cast<size_t>(a) * w;
      if (records == nullptr)
        std::memset(label, 0, static_cast<size_t>(w));
      else
        abt_snq(label, w, records[i].charges[a]);
    }
  }
}

// Sorts indices rather than values, so values stays as it was. bounds needs room for n + 1
// entries, as every value may form its own group.
int mol_nq_po(const double* values, int32_t* order, int32_t* bounds, int n, double tol) {
  // An empty list still counts as one group, with bounds 0, 0.
  if (n <= 1) {
    if (n == 1) order[0] = 0;
    bounds[0] = 0;
    bounds[1] = n;
    return 1;
  }
  std::vector<int32_t> tmp(n);
  for (int k = 0; k < n; ++k) order[k] = k;
  ivsort(values, order, tmp.data(), n);
  int G = 0;
  bounds[0] = 0;
  // Each value is compared with its neighbour, not with the first of its group, so a group can be
  // wider than tol: with tol = 0.1 the values 0, 0.06 and 0.12 form one group.
  for (int k = 1; k < n; ++k)
    if (std::fabs(values[order[k]] - values[order[k - 1]]) >= tol) bounds[++G] = k;
  bounds[++G] = n;
  // Within a group the values count as equal, so the indices go back to ascending order and the
  // classes keep the order they had before.
  for (int g = 0; g < G; ++g) nsort(order + bounds[g], tmp.data(), bounds[g + 1] - bounds[g]);
  return G;
}

namespace {

// mol and atom count from 0; m is 0 until the size pass and then gives the lengths of memberZ (m),
// sub (m * m) and records (m + 1).
struct ChargeAtom {
  int mol, atom, z, m;
  double q;
  std::vector<int32_t> memberZ, sub;
  std::vector<EnvRecord> records;
};

void atom_line(const ChargeAtom& a, const char* const* names) {
  std::printf(" %-24s %2d  %3d %6.3lf  %2d |", names[a.mol], a.atom + 1, a.z, a.q, a.m);
  abt_pab(a.memberZ.data(), a.sub.data(), a.m);
}

}  // namespace

// Atoms are first sorted into classes of equal environment, then the classes into element groups,
// then those by charge. The later steps reorder only index lists; the atoms vector stays in
// reading order.
void mol_nq(const MoleculeBlock* const* molecules, const TrainingMolecule* records, const char* const* names, int M) {
  if (!master) return;
  // 1. Charges against the total charge.
  int N = 0;
  for (int i = 0; i < M; ++i) {
    const MoleculeBlock* mol = molecules[i];
    double sum = 0;
    for (int a = 0; a < mol->natom; ++a) sum += records[i].charges[a];
    // The molecule's charge is that of its first fragment entry, or 0 without fragments.
    const int Q = mol->nfrag > 0 ? mol->fragcharge[0] : 0;
    // A mismatch is only marked with "?" and stops nothing: charges adding up to 0.9999 against +1
    // are off by 1e-4, well above the tolerance.
    std::printf(" %-24s %+2d%c", names[i], Q, std::fabs(sum - Q) > kChargeTol ? '?' : ' ');
    prmat(records[i].charges, 1, mol->natom, 1);
    if (mol->natom <= 0) std::printf("\n");
    N += mol->natom;
  }
  // 2, 3. Radii, depth.
  std::vector<double> ra(kEnvZ), rb(kEnvPairs);
  int K = 2;
  const int r = abt_rab_r(stdin, ra.data(), rb.data(), &K, kEnvZ);
  std::printf("\n K = %d\n", K);
  std::printf("\nrb:\n");
  prmat(rb.data(), r + 1, 0, 0);
  std::printf(" Nq = %d\n", N);

  // 4. Bond matrices.
  std::vector<std::vector<int32_t>> bonds(M);
  std::vector<ChargeAtom> atoms(N);
  for (int i = 0, a = 0; i < M; ++i) {
    const MoleculeBlock* mol = molecules[i];
    const int n = mol->natom;
    bonds[i].assign(static_cast<size_t>(n) * n, 0);
    abt_br(bonds[i].data(), mol->z, mol->xyz, rb.data(), n);
    std::printf("\n %-24s\n", names[i]);
    prmat(records[i].charges, 1, n, 3);
    std::printf("\n");
    primat(mol->z, 1, n, 0);
    std::printf("\n");
    primat(bonds[i].data(), n, -n, 0);
    for (int k = 0; k < n; ++k, ++a) atoms[a] = ChargeAtom{i, k, mol->z[k], 0, records[i].charges[k], {}, {}, {}};
  }
  // 5. Neighbourhood sizes.
  for (ChargeAtom& e : atoms) {
    const MoleculeBlock* mol = molecules[e.mol];
    // This call returns just the size. The arrays are sized from it in the next pass, before
    // abt_bn fills them.
    e.m = abt_bn(nullptr, mol->z, nullptr, bonds[e.mol].data(), e.atom, mol->natom, K);
    std::printf(" %-24s %2d  %3d %6.3lf  %2d\n", names[e.mol], e.atom + 1, e.z, e.q, e.m);
  }
  // 6. Neighbourhoods and signatures.
  std::vector<const EnvRecord*> sig(N);
  for (int a = 0; a < N; ++a) {
    ChargeAtom& e = atoms[a];
    const MoleculeBlock* mol = molecules[e.mol];
    e.memberZ.resize(e.m);
    e.sub.resize(static_cast<size_t>(e.m) * e.m);
    e.records.resize(e.m + 1);
    abt_bn(e.memberZ.data(), mol->z, e.sub.data(), bonds[e.mol].data(), e.atom, mol->natom, K);
    std::printf("\n %-24s %2d  %3d %6.3lf\n", names[e.mol], e.atom + 1, e.z, e.q);
    primat(e.memberZ.data(), 1, e.m, 0);
    std::printf("\n");
    primat(e.sub.data(), e.m, -e.m, 0);
    abt_ca(e.records.data(), e.memberZ.data(), e.sub.data(), e.m);
    abt_oa(e.records.data(), e.memberZ.data(), e.sub.data(), e.m);
    std::printf("\n");
    // Prints the records as a plain integer matrix of 5 by m, which works only while EnvRecord is
    // five adjacent 32-bit integers beginning with layer.
    primat(&e.records[0].layer, 5, e.m, 0);
    std::printf("\n");
    primat(e.sub.data(), e.m, -e.m, 0);
    // The pointer goes into this atom's records, which must keep their storage until the last
    // class is printed.
    sig[a] = e.records.data();
  }
  // 7. Sorted atoms and their classes.
  std::vector<int32_t> order(N), tmp(std::max(N, 1));
  for (int a = 0; a < N; ++a) order[a] = a;
  icsort(sig.data(), order.data(), tmp.data(), abt_cmpn, sizeof(const EnvRecord*), N);
  std::vector<int32_t> start;
  std::printf("  %6d\n", 1);
  for (int s = 0; s < N; ++s) {
    // Sorted order puts equal signatures side by side, so one comparison with the predecessor
    // finds each class start. The number of the first class is already printed above the loop.
    if (s == 0 || abt_cmpn(&sig[order[s - 1]], &sig[order[s]]) != 0) {
      start.push_back(s);
      if (s > 0) std::printf("+ %6d\n", static_cast<int>(start.size()));
    } else if (std::fabs(atoms[order[s]].q - atoms[order[s - 1]].q) > kChargeTol) {
      // Same environment but another charge than the atom before: the environment at this depth
      // does not settle the charge.
      std::printf("!\n");
    }
    atom_line(atoms[order[s]], names);
  }
  const int No = static_cast<int>(start.size());
  start.push_back(N);
  std::printf("\n Nq = %d\n No = %d\n", N, No);
  primat(start.data(), No + 1, 1, 0);

  // 9. Element groups.
  std::vector<int32_t> eg = {0};
  // Only neighbouring classes are compared, which relies on the sort keeping the classes of an
  // element together. Classes with z = 1, 1, 6 give the bounds 0, 2, 3.
  for (int c = 1; c < No; ++c)
    if (atoms[order[start[c]]].z != atoms[order[start[c - 1]]].z) eg.push_back(c);
  eg.push_back(No);
  if (No <= 1) eg = {0, No};
  const int Mq = static_cast<int>(eg.size()) - 1;
  std::printf(" Mq = %d\n", Mq);
  primat(eg.data(), Mq + 1, 1, 0);

  // 10. Charge groups within each element group; classes (with their
  // atoms) reordered by charge.
  std::vector<int32_t> order2;
  // Three levels of bounds, each indexing the next: op[g] points into cg, cg[h] into start2, and
  // start2[c] into order2, which holds the atoms.
  std::vector<int32_t> start2, cg = {0}, op = {0};
  for (int g = 0; g < Mq; ++g) {
    const int c0 = eg[g], nc = eg[g + 1] - eg[g];
    if (nc <= 0) {
      // With no classes at all the single group is empty; it still needs its bound, so that op
      // keeps Mq + 1 entries.
      op.push_back(static_cast<int>(cg.size()) - 1);
      continue;
    }
    std::vector<double> q(nc);
    // The first atom's charge stands for the whole class, even where a "!" was printed.
    for (int c = 0; c < nc; ++c) q[c] = atoms[order[start[c0 + c]]].q;
    std::vector<int32_t> o(nc), b(nc + 1);
    // For class charges 0.5, -0.2, 0.5 the order is 1, 0, 2 and the bounds are 0, 1, 3: the class
    // at -0.2 comes first, then the two at 0.5.
    const int G = mol_nq_po(q.data(), o.data(), b.data(), nc, kChargeTol);
    std::printf("\n q = %3d:\n", atoms[order[start[c0]]].z);
    prmat(q.data(), nc, 1, 0);
    std::printf("o:\n");
    primat(o.data(), nc, 1, 0);
    std::printf("n:\n");
    primat(b.data(), G + 1, 1, 0);
    for (int h = 0; h < G; ++h) {
      for (int k = b[h]; k < b[h + 1]; ++k) {
        // o counts within the element group, so c0 brings it back to a class number.
        const int c = c0 + o[k];
        start2.push_back(static_cast<int>(order2.size()));
        for (int s = start[c]; s < start[c + 1]; ++s) order2.push_back(order[s]);
      }
      cg.push_back(static_cast<int>(start2.size()));
    }
    op.push_back(static_cast<int>(cg.size()) - 1);
  }
  start2.push_back(N);
  const int Np = static_cast<int>(cg.size()) - 1;
  std::printf("\n Np = %d\n", Np);
  primat(cg.data(), Np + 1, 1, 0);
  std::printf("op:\n");
  primat(op.data(), Mq + 1, 1, 0);

  // 12. The atoms in the new order.
  for (int s = 0; s < N; ++s) atom_line(atoms[order2[s]], names);

  // 13. Element groups, charge groups, classes.
  for (int g = 0; g < Mq; ++g) {
    // An element group without charge groups has no first atom to take z from.
    if (op[g] >= op[g + 1]) continue;
    std::printf("\n q = %3d:\n", atoms[order2[start2[cg[op[g]]]]].z);
    for (int h = op[g]; h < op[g + 1]; ++h) {
      std::printf("  p = %6.3lf:\n\n", atoms[order2[start2[cg[h]]]].q);
      for (int c = cg[h]; c < cg[h + 1]; ++c) {
        // All atoms of a class have the same signature, so the first one's records are printed for
        // them all.
        const ChargeAtom& f = atoms[order2[start2[c]]];
        primat(&f.records[0].layer, 5, f.m, 0);
        std::printf("\n");
        for (int s = start2[c]; s < start2[c + 1]; ++s) atom_line(atoms[order2[s]], names);
        std::printf("\n");
      }
    }
  }

  // 14. The closing block.
  long long msum = 0;
  for (int c = 0; c < No; ++c) msum += atoms[order2[start2[c]]].m;
  std::printf("l %d %d %lld\n", K, No, msum);
  abt_rab_p(ra.data(), rb.data(), r + 1);
  for (int c = 0; c < No; ++c) {
    const ChargeAtom& f = atoms[order2[start2[c]]];
    // Unlike the atom-type block, each class line has its reference charge after the element,
    // again taken from the first atom.
    std::printf("k %3d %12.9lf %d", f.z, f.q, f.records[0].next);
    for (int l = 1; l < f.m; ++l) {
      const EnvRecord& x = f.records[l];
      std::printf(" %2d %d %d %d %d", x.z, x.layer, x.prev, x.same, x.next);
    }
    std::printf("\n");
  }
}

}  // namespace qv
