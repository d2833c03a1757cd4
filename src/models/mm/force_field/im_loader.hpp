// The IM parameters for the parametrisation task: the "$imdata" group and
// the fragment library of one parameter file into the record store.
#pragma once

namespace qv {

// On the master: reads "$imdata" of the file at path (standard input when
// empty) into the IM block, normalises it and writes its 4,534,280 bytes
// under record, then the "$mmfrag" library under fragment_record. Stops on
// a file that cannot be opened, a malformed group or a malformed library.
// Other processes return at once; the caller broadcasts.
void inpim(const char* path, const char* record, const char* fragment_record);

}  // namespace qv
