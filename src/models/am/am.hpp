// AM model: its entry points, the reader of the AM data file into the AM
// parameter record "am_data" (layout: models/am/integrals/am_data.hpp) and
// the printers of that record.
//
// The folder holds the AM model: the data-file reader into the parameter record "am_data" (`am_input`, `am_inpbas`,
// `am_inpecp`, `am_input1`-`am_input3`) and its read hook (`am_pinit`), its printers (`am_print1`-`am_print3`,
// `am_print`, `am_print2ij`, `am_print2iijj`), the AM1 variant table and its refusals (`am_variant`,
// `am_variant_check`), the hub (`am_num`, `am_energy_1p`: the four-index, split and corrected SCF, the reference SCF
// and one-shot over the fragment expansion, the orthogonalised SCF and one-shot, the three-index SCF behind its
// refusal), the AM1 input and driver (`inp_am1`, `am_energy1`) (with df the four-index, reference and orthogonalised
// variants take the model's functional on the molecule's grid or over fragments), the task AM_INTEGRAL (`am_Integral`,
// am_integral.hpp: its group, the passes over atoms, pairs and triples, the printed groups, the contact radius
// `am_rEij` over the pair energy `am_EV0r`; pending: its term drivers `am_intFii`, `am_intFij`, `am_intFijk`,
// `am_intViijj`, `am_intEFVij`, the AM and AM_N1 energies, the fitted and three-index variants of AM1: the
// three-index tensor builders stop). The data-file
// reader also takes element symbols and radial norms of molecule_basis; the AM1 hub runs the model's solvers.
#pragma once
#include "models/am/am_data_file.hpp"

namespace qv {

void am_Integral();  // task AM_INTEGRAL
void am_energy(int variant);
void am_energy1(int level);
void inp_am1();

// Reads the AM data file at library (standard input when empty) for the
// elements with element_mask[Z] != 0 (at least 55 entries) and writes the
// whole record under the name record; every error stops the run.
void am_input(const char* library, const char* record, const int* element_mask);
// Hook run on the "am_data" block after every read or broadcast; the
// record needs no derived fields, so it changes nothing.
void am_pinit(unsigned char* block);
// Group "basis" into the element blocks: 0, 1 after the error line, -1 absent.
int am_inpbas(const AmDataFile& file, unsigned char* block);
// Group "ecp" (the header's ecp > 0): 0; every error stops the run.
int am_inpecp(const AmDataFile& file, unsigned char* block);
// Groups "am1", "am2", "am3": clear the counts of their blocks, then read
// the group: 0, 1 after the error line, -1 when the group is absent.
int am_input1(const AmDataFile& file, unsigned char* block);
int am_input2(const AmDataFile& file, unsigned char* block);
int am_input3(const AmDataFile& file, unsigned char* block);

// Print the record's one-, two- and three-centre parameters as "$am1",
// "$am2", "$am3" groups the reader accepts; am_print the header and element
// entries under a title line.
void am_print1(const unsigned char* block);
void am_print2(const unsigned char* block);
void am_print3(const unsigned char* block);
void am_print(const unsigned char* block, const char* title);
// count fit records (144 bytes each) of one "$am2" key as record lines; the
// second with " m= q=" when mq is non-zero.
void am_print2ij(const char* key, const unsigned char* records, int count);
void am_print2iijj(const char* key, const unsigned char* records, int mq, int count);

}  // namespace qv
