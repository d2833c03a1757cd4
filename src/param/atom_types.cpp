// The statistics of task ABT. Every atom of the set gets the signature of its
// neighbourhood within K bonds; runs of equal signatures in sorted order are
// the classes. A class whose atoms carry different type labels ("!" lines)
// means the labels are not a function of the environment at this depth, and
// no typing block is printed. Class names are checked to fit a label before
// any is written, so that no label is cut or overrun.
#include "param/atom_types.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/sorting.hpp"
#include "param/molecule_paths.hpp"
#include "runtime/process.hpp"

namespace qv {

// Compares the atomic number first, so the label decides only within one element: Z = 6 with label
// "X" comes before Z = 7 with label "A". mol_abt passes it to icsort, and abt_sqm uses a result of
// 0 as its test for an equal entry.
int abt_sq_cmp(const void* a, const void* b) {
  const auto* x = static_cast<const AtomTypeEntry*>(a);
  const auto* y = static_cast<const AtomTypeEntry*>(b);
  if (x->z != y->z) return x->z < y->z ? -1 : 1;
  const int c = std::strncmp(x->label, y->label, sizeof x->label);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A linear search through the table for each atom. mol_abt runs it twice: first without index to
// collect the distinct entries, then, once the table is sorted, with index to give each atom its
// place in the final order. The caller must leave room for up to n new entries after nt.
int abt_sqm(int32_t* index, AtomTypeEntry* table, const char* labels, const int32_t* Z, int width, int nt, int n) {
  const size_t cut = static_cast<size_t>(std::min(width, 32));
  // Never more than the 32 bytes of the entry are copied. A width of 8 copies 8 bytes and leaves
  // the rest at the zeros of e{}.
  for (int i = 0; i < n; ++i) {
    AtomTypeEntry e{};
    std::memcpy(e.label, labels + static_cast<size_t>(i) * width, cut);
    // With labels 32 bytes wide or wider the last byte could be a character. Cutting here makes
    // labels that differ only after character 31 one entry, if their Z agree.
    e.label[31] = '\0';
    e.z = Z[i];
    int k = 0;
    while (k < nt && abt_sq_cmp(&table[k], &e) != 0) ++k;
    // A failed search leaves k == nt, which is also the place of the new entry, so index[i] = k
    // below holds for found and appended entries alike.
    if (k == nt) table[nt++] = e;
    if (index != nullptr) index[i] = k;
  }
  return nt;
}

void abt_sq_p(const AtomTypeEntry* table, int nt) {
  int w = 0;
  for (int k = 0; k < nt; ++k) w = std::max(w, static_cast<int>(std::strlen(table[k].label)));
  for (int k = 0; k < nt; ++k) {
    // The padding is printed as an empty string of width w - len, which lines up the last column:
    // with a longest label of 5, one of 2 gets 3 blanks.
    const int len = static_cast<int>(std::strlen(table[k].label));
    std::printf(" %3d \"%s\"%*s %3d\n", k + 1, table[k].label, w - len, "", table[k].z);
  }
}

// A name is the element symbol and the number of atoms in each layer, with a number added when
// several classes would read the same. Each signature must end in a record whose layer and z are
// both -1, since the count runs up to it.
int abt_sc(AtomTypeEntry* out, const EnvRecord* const* signatures, int No, int K) {
  // One row of K counts per class; layer l of class c is at c * K + l - 1.
  std::vector<int32_t> counts(static_cast<size_t>(No) * K, 0);
  std::vector<int32_t> number(No, 0);
  for (int c = 0; c < No; ++c) {
    // Record 0 is the central atom, which gives the class its element and is not counted.
    for (const EnvRecord* r = signatures[c] + 1; !(r->layer == -1 && r->z == -1); ++r) {
      // A layer outside 1 .. K would be counted outside this class's row.
      if (r->layer < 1 || r->layer > K) stopf("m=%d!\n", r->layer);
      ++counts[static_cast<size_t>(c) * K + r->layer - 1];
    }
    // The nearest earlier class of the same family numbers this one.
    for (int d = c - 1; d >= 0; --d)
      if (signatures[d]->z == signatures[c]->z &&
          std::equal(&counts[static_cast<size_t>(d) * K], &counts[static_cast<size_t>(d + 1) * K],
                     &counts[static_cast<size_t>(c) * K])) {
        // The first class of a family gets its number 1 only when a second one turns up, so a
        // unique name stays at 0 and has no suffix. Three classes with the counts 4, 9 end as |1,
        // |2 and |3: the third meets the second first and takes 2 + 1.
        if (number[d] == 0) number[d] = 1;
        number[c] = number[d] + 1;
        break;
      }
  }
  int longest = 0;
  for (int c = 0; c < No; ++c) {
    const int32_t* n = &counts[static_cast<size_t>(c) * K];
    // Trailing empty layers are dropped, but one count always stays: with K = 2 the counts 4, 0
    // give ":4" and the counts 0, 0 give ":0".
    int last = 1;
    for (int l = 1; l <= K; ++l)
      if (n[l - 1] != 0) last = l;
    std::string name = atsymb(std::abs(signatures[c]->z));
    for (int l = 1; l <= last; ++l) name += ":" + std::to_string(n[l - 1]);
    if (number[c] > 0) name += "|" + std::to_string(number[c]);
    // A name of 31 characters and its closing zero just fill the label, so this check has to come
    // before the copy.
    if (name.size() > 31) stopf(" $rb: class name '%s' longer than 31 characters (depth m %d)\n", name.c_str(), K);
    out[c] = AtomTypeEntry{};
    std::memcpy(out[c].label, name.c_str(), name.size());
    out[c].z = signatures[c]->z;
    longest = std::max(longest, static_cast<int>(name.size()));
  }
  return longest;
}

namespace {

// One atom of the set with its neighbourhood.
struct AtomEnv {
  // mol, atom and type count from 0, type into the sorted table; m is the number of atoms in the
  // neighbourhood, the central one included.
  int mol, atom, type, m;
  // memberZ has m entries, the central atom first, and sub is an m by m matrix over the same
  // members.
  std::vector<int32_t> memberZ, sub;
  std::vector<EnvRecord> records;
};

}  // namespace

// The passes share a running index a that counts the atoms molecule by molecule. Sorting moves
// only the list order, so atoms, sig and the molecules keep their places and later steps reach an
// atom as atoms[order[s]].
void mol_abt(MoleculeBlock* const* molecules, const char* const* names, const char* spec, int M) {
  if (!master) return;
  // 1. Radii and depth.
  std::printf("\n AB\n");
  std::vector<double> ra(kEnvZ), rb(kEnvPairs);
  int K = 2;
  const int r = abt_rab_r(stdin, ra.data(), rb.data(), &K, kEnvZ);
  if (K < 1) stopf(" $rb: depth m %d below 1\n", K);
  std::printf("\n K = %d\n", K);
  std::printf("\nrb:\n");
  prmat(rb.data(), r + 1, 0, 4);

  // 2. Counts.
  int N = 0;
  long long NN = 0;
  for (int i = 0; i < M; ++i) {
    N += molecules[i]->natom;
    NN += static_cast<long long>(molecules[i]->natom) * molecules[i]->natom;
  }
  std::printf(" M = %6d\n N = %6d  NN = %8lld\n", M, N, NN);

  // 3. The atom-type table, sorted.
  std::vector<AtomTypeEntry> table(static_cast<size_t>(N) + 1);
  int Np = 0;
  for (int i = 0; i < M; ++i)
    Np = abt_sqm(nullptr, table.data(), molecules[i]->atomtype, molecules[i]->z, molecules[i]->labellen, Np,
                 molecules[i]->natom);
  {
    std::vector<int32_t> idx(Np), tmp(Np);
    for (int k = 0; k < Np; ++k) idx[k] = k;
    // icsort orders the index list and leaves the table as it is; the entries are then gathered
    // through a second vector, because moving them in place would overwrite some not yet read.
    icsort(table.data(), idx.data(), tmp.data(), abt_sq_cmp, sizeof(AtomTypeEntry), Np);
    std::vector<AtomTypeEntry> sorted(Np);
    for (int k = 0; k < Np; ++k) sorted[k] = table[idx[k]];
    std::copy(sorted.begin(), sorted.end(), table.begin());
  }
  // Exactly Np entries remain. The second abt_sqm pass finds every atom's entry among them and so
  // appends nothing past the end.
  table.resize(Np);
  std::printf(" Np = %5d\n", Np);
  abt_sq_p(table.data(), Np);
  int wlabel = 0;
  for (const AtomTypeEntry& e : table) wlabel = std::max(wlabel, static_cast<int>(std::strlen(e.label)));

  // 4. Type indices and bond matrices.
  std::vector<AtomEnv> atoms(N);
  std::vector<std::vector<int32_t>> bonds(M);
  for (int i = 0, a = 0; i < M; ++i) {
    const MoleculeBlock* mol = molecules[i];
    const int n = mol->natom;
    std::vector<int32_t> index(n);
    abt_sqm(index.data(), table.data(), mol->atomtype, mol->z, mol->labellen, Np, n);
    bonds[i].assign(static_cast<size_t>(n) * n, 0);
    abt_br(bonds[i].data(), mol->z, mol->xyz, rb.data(), n);
    std::printf(" %-24s", names[i]);
    for (int k = 0; k < n; ++k, ++a) {
      atoms[a].mol = i;
      atoms[a].atom = k;
      atoms[a].type = index[k];
      std::printf(" %3d", index[k] + 1);
    }
    std::printf("\n");
  }

  // 5. Neighbourhood sizes.
  for (int i = 0, a = 0; i < M; ++i) {
    const MoleculeBlock* mol = molecules[i];
    std::printf("\n");
    for (int k = 0; k < mol->natom; ++k, ++a) {
      // Without output arrays abt_bn only returns the size; step 6 calls it again once the arrays
      // have that size.
      atoms[a].m = abt_bn(nullptr, mol->z, nullptr, bonds[i].data(), k, mol->natom, K);
      std::printf(" %-24s  %3d %32s %2d\n", names[i], mol->z[k], table[atoms[a].type].label, atoms[a].m);
    }
  }

  // 6. Signatures.
  std::vector<const EnvRecord*> sig(N);
  for (int a = 0; a < N; ++a) {
    AtomEnv& e = atoms[a];
    const MoleculeBlock* mol = molecules[e.mol];
    e.memberZ.resize(e.m);
    e.sub.resize(static_cast<size_t>(e.m) * e.m);
    e.records.resize(e.m + 1);
    abt_bn(e.memberZ.data(), mol->z, e.sub.data(), bonds[e.mol].data(), e.atom, mol->natom, K);
    abt_ca(e.records.data(), e.memberZ.data(), e.sub.data(), e.m);
    abt_oa(e.records.data(), e.memberZ.data(), e.sub.data(), e.m);
    // sig points into the records of each atom, so neither atoms nor any records vector may be
    // resized from here on.
    sig[a] = e.records.data();
  }

  // 7. Sorted atoms and their classes.
  std::vector<int32_t> order(N), tmp(std::max(N, 1));
  for (int a = 0; a < N; ++a) order[a] = a;
  icsort(sig.data(), order.data(), tmp.data(), abt_cmpn, sizeof(const EnvRecord*), N);
  std::vector<int32_t> start;
  for (int s = 0; s < N; ++s)
    if (s == 0 || abt_cmpn(&sig[order[s - 1]], &sig[order[s]]) != 0) start.push_back(s);
  const int No = static_cast<int>(start.size());
  // The closing N lets class c run from start[c] to start[c + 1] - 1, the last one included:
  // classes of 2 and 3 atoms give 0, 2, 5.
  start.push_back(N);
  std::printf("\n Nq = %d\n No = %d\n", N, No);

  // 8. Class names.
  std::vector<const EnvRecord*> first(No);
  for (int c = 0; c < No; ++c) first[c] = sig[order[start[c]]];
  std::vector<AtomTypeEntry> cname(No);
  const int wname = abt_sc(cname.data(), first.data(), No, K);
  for (int c = 0; c < No; ++c) std::printf(" \"%-s\"\n", cname[c].label);

  // 9. Class names into empty labels, the molecules written out.
  if (spec != nullptr && spec[0] != '\0') {
    std::printf("\n file = %s\n", spec);
    for (int c = 0; c < No; ++c)
      for (int s = start[c]; s < start[c + 1]; ++s) {
        const AtomEnv& e = atoms[order[s]];
        MoleculeBlock* mol = molecules[e.mol];
        const int w = mol->labellen;
        char* label = mol->atomtype + static_cast<size_t>(e.atom) * w;
        // A label read from the input is kept. The types were taken in step 4, before any label is
        // filled here, so the comparison below still sees the labels as they were read.
        if (w < 1 || label[0] != '\0') continue;
        const size_t len = std::min(std::strlen(cname[c].label), static_cast<size_t>(w - 1));
        std::memcpy(label, cname[c].label, len);
        label[len] = '\0';
      }
    const bool each = std::strchr(spec, '*') != nullptr;
    for (int i = 0; i < M; ++i) {
      if (!each) {
        przmat(stdout, molecules[i], "", 1);
        continue;
      }
      char path[kPathBytes];
      dfnmol(path, spec, names[i]);
      FILE* f = std::fopen(path, "w");
      if (f == nullptr) {
        std::printf("'%s' !\n", path);
        // A file that cannot be opened costs only that molecule's output; the statistics go on.
        continue;
      }
      przmat(f, molecules[i], "", 1);
      std::fclose(f);
    }
  }

  // 10, 11. The classes against the labels.
  int ne = 0;
  for (int c = 0; c < No; ++c) {
    std::printf("\n");
    const int t0 = atoms[order[start[c]]].type;
    for (int s = start[c]; s < start[c + 1]; ++s) {
      const AtomEnv& e = atoms[order[s]];
      const bool odd = e.type != t0;
      // Counts the atoms that differ from the first of their class, not the classes: types 2, 2, 5
      // add 1.
      ne += odd ? 1 : 0;
      // A negative width makes printf pad on the right, so names and labels are left-justified.
      std::printf("%c %*s %3d %*s %3d %-24s %3d |", odd ? '!' : ' ', -wname, cname[c].label, e.memberZ[0], -wlabel,
                  table[e.type].label, e.atom + 1, names[e.mol], e.m);
      abt_pab(e.memberZ.data(), e.sub.data(), e.m);
    }
  }
  std::printf("ne=%d\n", ne);
  if (ne > 0) return;

  // 12. The typing block, classes in the order of their types.
  std::vector<int32_t> ctype(No), corder(No), ctmp(std::max(No, 1));
  long long msum = 0;
  for (int c = 0; c < No; ++c) {
    ctype[c] = atoms[order[start[c]]].type;
    corder[c] = c;
    // One atom per class is counted, since each "k" line describes one representative
    // neighbourhood.
    msum += atoms[order[start[c]]].m;
  }
  iisort(ctype.data(), corder.data(), ctmp.data(), No);
  std::printf("\nnt=%d\n", Np);
  std::printf("l %d %d %lld\n", K, No, msum);
  for (const AtomTypeEntry& e : table) std::printf("t %3d %s\n", e.z, e.label);
  abt_rab_p(ra.data(), rb.data(), r + 1);

  // 13. One "k" line per class.
  for (int q = 0; q < No; ++q) {
    const int c = corder[q];
    const AtomEnv& e = atoms[order[start[c]]];
    std::printf("k %3d", e.memberZ[0]);
    if (wlabel > 0)
      std::printf(" %*s", -wlabel, table[e.type].label);
    else
      std::printf(" %2s", atsymb(std::abs(e.memberZ[0])));
    // The central atom needs only its element and next; the loop below writes five numbers for
    // each other member, and none when m is 1.
    std::printf(" %d", e.records[0].next);
    for (int l = 1; l < e.m; ++l) {
      const EnvRecord& x = e.records[l];
      std::printf(" %2d %d %d %d %d", x.z, x.layer, x.prev, x.same, x.next);
    }
    std::printf("\n");
  }
}

}  // namespace qv
