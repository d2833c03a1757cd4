// The potential report files of the fit. The pattern is the user's text, so
// it is expanded here (one "%s", one "%d") and never handed to printf.
#include "param/potential_report.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "param/property_vector.hpp"
#include "properties/analysis/electrostatic_potential.hpp"

namespace qv {

namespace {

// The file name, or false for a pattern of other conversions.
bool expand(const char* pattern, const char* name, int index, std::string* out) {
  out->clear();
  // Each of %s and %d is accepted once, and a repeat ends in the false return. With name water and
  // index 1, "%s_%d.out" becomes "water_1.out".
  bool s = false, d = false;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      *out += *p;
      continue;
    }
    // A "%" at the very end of the pattern steps onto the terminator here and is refused below, so
    // the loop cannot run past the string.
    ++p;
    if (*p == 's' && !s) {
      *out += name;
      s = true;
    } else if (*p == 'd' && !d) {
      *out += std::to_string(index);
      d = true;
    } else if (*p == '%') {
      *out += '%';
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void param_fesp(const char* pattern, const FitRun& run) {
  if (pattern == nullptr || pattern[0] == '\0' || run.nmol <= 0) return;
  const bool two = std::string(pattern).find("%d") != std::string::npos;
  int64_t at = 0;
  for (int i = 0; i < run.nmol; ++i) {
    const TrainingMolecule& t = run.tm[i];
    // Tested before property_layout, which stops on steric data. Such a molecule gets no report
    // but still fills 4 w + 1 entries, as in param_f0mol, so at must move past them to stay
    // aligned for the next molecule.
    if (t.kind < 0) {
      at += 4 * int64_t{t.w} + 1;
      continue;
    }
    const PropertyLayout p = property_layout(t, run.s, run.L);
    const int w = t.w;
    if (w > 0) {
      const MoleculeBlock* m = run.molecules[i];
      // Section 19 holds the potentials; v indexes both the reference and the residual vector of
      // the run.
      const int64_t v = at + p.at[19];
      std::vector<double> err(w);
      for (int k = 0; k < w; ++k) err[k] = run.residual[v + k];
      std::string file;
      if (!expand(pattern, run.names[i], 0, &file)) {
        std::printf(" fesp: pattern '%s' takes one %%s and one %%d only\n", pattern);
        return;
      }
      std::printf("esp: %s", file.c_str());
      FILE* f = std::fopen(file.c_str(), "w");
      if (f == nullptr) {
        std::printf("\n fesp: '%s' cannot be opened for writing\n", file.c_str());
      } else {
        print_vmol(f, m->z, m->xyz, t.points, run.reference + v, m->natom, w);
        if (two) {
          std::fclose(f);
          // The pattern has already passed with index 0, so this expansion cannot fail and its
          // result is not tested.
          expand(pattern, run.names[i], 1, &file);
          std::printf(" %s", file.c_str());
          f = std::fopen(file.c_str(), "w");
          if (f == nullptr) std::printf("\n fesp: '%s' cannot be opened for writing\n", file.c_str());
        }
        // Null only when the second file could not be opened; the reference block is already
        // written and closed by then.
        if (f != nullptr) {
          print_vmol(f, m->z, m->xyz, t.points, err.data(), m->natom, w);
          std::fclose(f);
        }
        std::printf(" n=%d\n", w);
      }
    }
    at += p.R;
  }
}

}  // namespace qv
