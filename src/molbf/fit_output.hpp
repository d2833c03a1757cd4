// The written forms of the density-fitting task: the report of fit errors and
// atomic multipoles, the "$multipole" files, the "$mdf" fragment groups and
// the atom fit files. Master formats and writes.
//
// File names come from the "moldf" keys "molecule" (one %s: the molecule
// name) and "atom" (one %d: the atomic number). A template is text, never a
// format: it may hold exactly that one conversion plus "%%", and no path
// separator, so every file lands in the working directory.
//
// Element rows Z: L[Z] highest l, c[Z][l], o[Z][l] contracted counts,
// mpole[Z][l][0] the multipole of the first contracted function of l.
// X[i]: 4 K_i values of molecule i, column after column (density, then the
// x, y, z polarisation densities); K_i = sum (2l+1)(c+o) over its atoms.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

// The "moldf" keys of the two templates, for the messages.
inline constexpr char kMdfMoleculeKey[] = "molecule";
inline constexpr char kMdfAtomKey[] = "atom";

// Stops with one line naming the key unless the template is empty (or, with
// to_stdout, begins with "-") or holds exactly one "%<conv>" beside any "%%"
// and no '/'.
void mdf_template_check(const char* key, const char* tmpl, char conv, bool to_stdout);
// The template with its conversion replaced by value and "%%" by "%"; stops
// with one line naming the key when the name would hold a '/'.
std::string mdf_file_name(const char* key, const char* tmpl, char conv, const char* value);
// The report: part 0 the density column, part 1 the polarisation columns
// (molecules whose columns 1..3 all vanish print nothing). errors 2K.
void mdf_print(const char* const* names, const double* errors, const double* const* X, double** const* mpole,
               const int32_t* const* elements, const int32_t* Nq, const int32_t* const* c, const int32_t* const* o,
               const int32_t* L, int K, int part);
// One "$multipole" file per molecule (column 0); nothing for an empty
// template or K < 1.
void mdf_o_d(const char* tmpl, const char* const* names, const double* const* X, double** const* mpole,
             const int32_t* const* elements, const int32_t* Nq, const int32_t* const* c, const int32_t* const* o,
             const int32_t* L, int K);
// Per-coefficient scales of one molecule: the 2l+1 entries of the first
// function of each l get mpole[Z][l][0], all others 1.
void mdf_sl(double* scale, double** const* mpole, const int32_t* const* counts, const int32_t* L,
            const int32_t* elements, int Nq);
// One "$mdf" group: d, and V, W packed lower triangles over the molecule's
// coefficients.
void mdf_o_dV(FILE* stream, const double* d, const double* V, const double* W, const int32_t* const* counts,
              const int32_t* L, const int32_t* elements, int Nq);
// One "$mdf" group per molecule, d, V, W rescaled by mdf_sl, to the file of
// the template or (template "-...") to standard output. The owner of a
// molecule sends its d, Ao, Wo to the master. All processes call it.
void mdf_w_dV(const char* tmpl, const char* const* names, const double* const* d, const double* const* Ao,
              const double* const* Wo, double** const* mpole, const int32_t* const* counts, const int32_t* L,
              const int32_t* const* elements, const int32_t* Nq, const int32_t* owners, int K);
// One atom fit file per element row with L >= 0: the fixed function (l = 0,
// qo > 0) and the c+o contracted functions of each l over the primitive fit
// functions. Nothing for an empty template or rows < 1.
void mbf_atsave(const char* tmpl, const double* const* C0, double** const* C, const int32_t* const* n,
                const int32_t* const* c, const int32_t* const* o, const int32_t* L, const int32_t* qo, int rows);
// Diagnostic of a response matrix Q (K x K, symmetric) in a metric M
// (packed): "v:" and "C:" M's eigenpairs; "U:" U = M^-1 Q M^-1 (packed, M^-1
// with |eigenvalue|^-1); "u:" and "C:" U's eigenpairs with the given vector
// as one more column; "w:" and "C:" the eigenpairs of Q in the metric M;
// six decimals, master only. Stops naming it on a zero eigenvalue of M.
void mdf_test_W(const double* Q, const double* M, const double* vector, int K);

}  // namespace qv
