// MP2 on orbitals made semicanonical with a density-functional Fock matrix:
// the drivers of the theory words "MP2DF" and "MP2DF_PARAM".
#pragma once

namespace qv {

// The grid terms of the functional, built by the density-functional code
// above this folder and handed in by the caller: the exchange-correlation
// matrices Fa, Fb of the densities Da, Db (restricted != 0: Da serves both
// spins; rebuild != 0 makes the grid and its weights first), and the
// derivatives by the functional's parameters of its term contracted with
// the densities Pa, Pb, written to out.
struct XcGridTerms {
  void (*matrices)(const char* molecule, const char* basis, const char* functional, const char* grid,
                   const char* weights, const char* Da, const char* Db, const char* Fa, const char* Fb, int restricted,
                   int rebuild);
  void (*derivatives)(const char* molecule, const char* basis, const char* functional, const char* grid,
                      const char* weights, const char* out, const char* Da, const char* Db, const char* Pa,
                      const char* Pb, int restricted);
};

// E2 over orbitals rotated in place: the correlated occupied ones made
// semicanonical with F + V_xc (V_xc of the reference density), the virtual
// ones with F; the core is left alone. Adds E2 to E[0] (master) and prints
// the MP2 block; "Da"/"Db" are left holding the correlation densities in
// the orbital basis. gradient (or null): one double per parameter of the
// functional. newgrid != 0 builds the grid. nc core, noa/nob correlated
// occupied orbitals, N functions. Collective.
void EMP2DF(const XcGridTerms& xc, const char* molecule, const char* basis, const char* functional,
            const char* gradient, const char* grid, const char* weights, const char* integrals, const char* Ca,
            const char* Cb, const char* ea, const char* eb, const char* Fa, const char* Fb, const char* Da,
            const char* Db, double* E, int nc, int noa, int nob, int N, int restricted, int newgrid);

// EMP2DF with the parameter derivatives, each checked by central differences
// of the MP2DF energy (" g(i)=" lines: the difference quotient and the
// analytic value less it), then the "PT2>E=" and "PT2>g=" lines. Collective.
void EMP2DF_param(const XcGridTerms& xc, const char* molecule, const char* basis, const char* functional,
                  const char* grid, const char* weights, const char* integrals, const char* Ca, const char* Cb,
                  const char* ea, const char* eb, const char* Fa, const char* Fb, const char* Da, const char* Db,
                  double* E, int nc, int noa, int nob, int N, int restricted);

}  // namespace qv
