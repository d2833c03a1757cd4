// Response matrices of the fitted Kohn-Sham model for perturbed densities:
// each perturbed density D1 is fitted with the Coulomb metric V
// (c1 = V^-1 (k|D1)), its exchange-correlation potential is integrated on
// the grid against the fit functions and fitted as well (x = V^-1 b), and the
// matrix over the basis is F = sum_k (mu nu|k) x_k. Collective; records are
// read and written on the master, which alone holds the work arrays.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// The record names and settings FD1DFa and FD2DFa share.
struct XcResponseRecords {
  const char* molecule;
  const char* basis;
  const char* fit;
  const char* grid;
  const char* metric;   // factorised fit metric ("invA")
  const char* c0a;      // ground-state fit coefficients per spin ("da", "db"; slot 0)
  const char* c0b;
  const char* weights;  // grid weights of the point set `fine` selects
};

// Linear response: m perturbed densities per spin (packed, records inA and,
// open shell, inB) -> m matrices per spin (outA, outB): Coulomb of the total
// perturbed density plus the exchange-correlation kernel (second
// derivatives at the fitted ground state) on the fitted perturbed density.
// A closed shell takes the beta density equal to the alpha one (the singlet
// coupling) and writes outA only. When fax is named, the fits of the first
// density (c1 alpha, beta into dax, dbx; x alpha, beta into fax, fbx) are
// written too. cut: integral screening; shift: the metric solver's
// parameter; invert: its mode; four: the scalar four-component kernels;
// fine: 1 the first point set of the grid record.
void FD1DFa(const XcResponseRecords& r, const char* outA, const char* outB, double cut, double shift,
            const char* inA, const char* inB, const char* dax, const char* dbx, const char* fax, const char* fbx,
            const FunctionalDescriptor& functional, int invert, int four, int closed, int m, int fine);
// The exchange-correlation term second order in each perturbed density
// (third derivatives applied twice), no Coulomb part; the fits of the first
// density's potential always go to fax, fbx.
void FD2DFa(const XcResponseRecords& r, const char* outA, const char* outB, double cut, double shift,
            const char* inA, const char* inB, const char* fax, const char* fbx, const FunctionalDescriptor& functional,
            int invert, int four, int closed, int m, int fine);

}  // namespace qv
