// Reference charges as environment statistics. The charge texts are exact
// for integers and halves, so that atoms of equal formal charge share a
// label; other values keep 27 decimals, which tells apart any two charges
// the statistics' tolerance separates.
#include "param/charge_statistics.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/runtime/process.hpp"

namespace qv {

void abt_snq(char* label, int w, double x) {
  if (w < 1 || label[0] != '\0') return;
  char text[128];
  const int k = static_cast<int>(x);
  const int j = static_cast<int>(2 * x);
  if (x == k)
    std::snprintf(text, sizeof text, k == 0 ? "0" : "%+d", k);
  else if (2 * x == j)
    std::snprintf(text, sizeof text, "%+d/%d", j, 2);
  else
    std::snprintf(text, sizeof text, "%*.*lf", w - 1, w > 5 ? w - 5 : 0, x);
  if (!std::isfinite(x) || std::fabs(x) >= 1e9 || std::strlen(text) > static_cast<size_t>(w - 1))
    stopf(" sq: charge %g does not fit a type label of %d characters\n", x, w - 1);
  std::memcpy(label, text, std::strlen(text) + 1);
}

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

}  // namespace qv
