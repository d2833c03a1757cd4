// The method rows the folders declare, joined as at start-up, give every
// theory word of the Hartree-Fock road the answers its former word lists
// gave: known or not, SCF class, tighter SCF convergence, natural orbitals,
// stored-road gradient, the "$ci" settings, and for each reference and
// integral road what the method check does and whether the method writes
// its own two-particle density. The table was taken from those lists.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "control/theory_words.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"
#include "models/qm/energy/variant_rows.hpp"
#include "runtime/model_rows.hpp"
#include "scf/hartree_fock/hf_gradient.hpp"
#include "scf/hf_energy/method_dispatch.hpp"

namespace qv {
namespace {

// The program joins the method rows at start-up; this test program does so
// before any of its tests (the theory-word predicates read them too).
class RowsJoined : public ::testing::Environment {
  void SetUp() override { register_method_rows(); }
};
const ::testing::Environment* const kRowsJoined = ::testing::AddGlobalTestEnvironment(new RowsJoined);

// closed shell, restricted open shell, unrestricted; stored, then direct integrals.
constexpr MethodCase kCases[6] = {{1, true, false}, {1, false, false}, {0, false, false},
                                  {1, true, true},  {1, false, true},  {0, false, true}};

// What hf_method_check does: "" passes silently, "P" prints the line and
// goes on, "S" stops with the line, "N" stops naming a method not built yet.
struct Word {
  const char* word;
  int known, scf, tight, natural, stored_gradient, ci;
  int writes_density[6];
  const char* verdict[6];
};

const Word kWords[] = {
    {"HF", 1, 4, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"CASSCF", 1, 0, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"MCSCF", 1, 1, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"TCSCF", 1, 2, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"HF2", 1, 3, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"GSCI", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"GCI_DISK", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"GCI", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"GCI1", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"GCI2", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"CCI1", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"CCI2", 1, 0, 1, 1, 0, 0, {0, 0, 0, 0, 0, 0}, {}},
    {"CIS",
     1,
     4,
     0,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "S theory CIS needs a closed-shell or unrestricted reference, not a restricted open shell\n", "",
      "S theory CIS needs the stored integrals, not direct ones\n",
      "S theory CIS needs the stored integrals, not direct ones\n",
      "S theory CIS needs the stored integrals, not direct ones\n"}},
    {"CISM",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "", "", "S theory CISM needs the stored integrals, not direct ones\n",
      "S theory CISM needs the stored integrals, not direct ones\n",
      "S theory CISM needs the stored integrals, not direct ones\n"}},
    {"CIS01",
     1,
     4,
     0,
     0,
     0,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CIS0 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CIS0 runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n"}},
    {"CCD_OLD",
     1,
     4,
     1,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "S theory CCD_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n", "",
      "S theory CCD_OLD needs the stored integrals, not direct ones\n",
      "S theory CCD_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n",
      "S theory CCD_OLD needs the stored integrals, not direct ones\n"}},
    {"CID_OLD",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CID_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n", "",
      "S theory CID_OLD needs the stored integrals, not direct ones\n",
      "S theory CID_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n",
      "S theory CID_OLD needs the stored integrals, not direct ones\n"}},
    {"OMP2",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"",
      "S theory OMP2 optimises the virtual space of a closed-shell restricted reference only, not a restricted open "
      "shell\n",
      "S theory OMP2 optimises the virtual space of a closed-shell restricted reference only, not an unrestricted "
      "one\n",
      "S theory OMP2 needs the stored integrals, not direct ones\n",
      "S theory OMP2 needs the stored integrals, not direct ones\n",
      "S theory OMP2 needs the stored integrals, not direct ones\n"}},
    {"OCID",
     1,
     4,
     1,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"",
      "S theory OCID optimises the virtual space of a closed-shell restricted reference only, not a restricted open "
      "shell\n",
      "S theory OCID optimises the virtual space of a closed-shell restricted reference only, not an unrestricted "
      "one\n",
      "S theory OCID needs the stored integrals, not direct ones\n",
      "S theory OCID needs the stored integrals, not direct ones\n",
      "S theory OCID needs the stored integrals, not direct ones\n"}},
    {"MP2",
     1,
     4,
     0,
     1,
     1,
     0,
     {1, 1, 1, 0, 0, 0},
     {"", "", "", "", "S theory MP2 needs a closed shell with direct integrals\n",
      "S theory MP2 needs a closed shell with direct integrals\n"}},
    {"MP2DF",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "", "", "S theory MP2DF needs the stored integrals, not direct ones\n",
      "S theory MP2DF needs the stored integrals, not direct ones\n",
      "S theory MP2DF needs the stored integrals, not direct ones\n"}},
    {"MP2DF_PARAM",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "", "", "S theory MP2DF_PARAM needs the stored integrals, not direct ones\n",
      "S theory MP2DF_PARAM needs the stored integrals, not direct ones\n",
      "S theory MP2DF_PARAM needs the stored integrals, not direct ones\n"}},
    {"LMP2",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"S theory LMP2 needs direct integrals (\"$integral direct=1\"), not stored ones\n",
      "S theory LMP2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LMP2 runs on a closed-shell reference only, not an unrestricted one\n", "",
      "S theory LMP2 needs a closed shell with direct integrals\n",
      "S theory LMP2 needs a closed shell with direct integrals\n"}},
    {"LMP2_N5",
     1,
     4,
     0,
     1,
     1,
     0,
     {1, 0, 0, 1, 0, 0},
     {"", "S theory LMP2_N5 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LMP2_N5 runs on a closed-shell reference only, not an unrestricted one\n", "",
      "S theory LMP2_N5 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LMP2_N5 runs on a closed-shell reference only, not an unrestricted one\n"}},
    {"LCCD",
     1,
     4,
     0,
     0,
     1,
     0,
     {1, 0, 0, 1, 0, 0},
     {"", "S theory LCCD runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LCCD runs on a closed-shell reference only, not an unrestricted one\n", "",
      "S theory LCCD runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LCCD runs on a closed-shell reference only, not an unrestricted one\n"}},
    {"CCD&MP2",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 1, 0, 0},
     {"", "S theory CCD&MP2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CCD&MP2 runs on a closed-shell reference only, not an unrestricted one\n", "",
      "S theory CCD&MP2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CCD&MP2 runs on a closed-shell reference only, not an unrestricted one\n"}},
    {"LCCD+MP2",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 1, 0, 0},
     {"", "S theory LCCD+MP2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LCCD+MP2 runs on a closed-shell reference only, not an unrestricted one\n", "",
      "S theory LCCD+MP2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory LCCD+MP2 runs on a closed-shell reference only, not an unrestricted one\n"}},
    {"CISPT2",
     1,
     4,
     0,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"", "", "", "S theory CISPT2 needs the stored integrals, not direct ones\n",
      "S theory CISPT2 needs the stored integrals, not direct ones\n",
      "S theory CISPT2 needs the stored integrals, not direct ones\n"}},
    {"PT3",
     1,
     4,
     0,
     0,
     1,
     1,
     {0, 0, 0, 0, 0, 0},
     {"S theory PT3 has no correlated method: the run would give the SCF energy only\n",
      "S theory PT3 has no correlated method: the run would give the SCF energy only\n",
      "S theory PT3 has no correlated method: the run would give the SCF energy only\n",
      "S theory PT3 has no correlated method: the run would give the SCF energy only\n",
      "S theory PT3 has no correlated method: the run would give the SCF energy only\n",
      "S theory PT3 has no correlated method: the run would give the SCF energy only\n"}},
    {"PT4DQ",
     1,
     4,
     0,
     0,
     1,
     1,
     {0, 0, 0, 0, 0, 0},
     {"S theory PT4DQ has no correlated method: the run would give the SCF energy only\n",
      "S theory PT4DQ has no correlated method: the run would give the SCF energy only\n",
      "S theory PT4DQ has no correlated method: the run would give the SCF energy only\n",
      "S theory PT4DQ has no correlated method: the run would give the SCF energy only\n",
      "S theory PT4DQ has no correlated method: the run would give the SCF energy only\n",
      "S theory PT4DQ has no correlated method: the run would give the SCF energy only\n"}},
    {"PT4SDQ",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory PT4SDQ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory PT4SDQ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory PT4SDQ needs the stored integrals, not direct ones\n",
      "S theory PT4SDQ needs the stored integrals, not direct ones\n",
      "S theory PT4SDQ needs the stored integrals, not direct ones\n"}},
    {"PT4SDTQ",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory PT4SDTQ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory PT4SDTQ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory PT4SDTQ needs the stored integrals, not direct ones\n",
      "S theory PT4SDTQ needs the stored integrals, not direct ones\n",
      "S theory PT4SDTQ needs the stored integrals, not direct ones\n"}},
    {"MP3",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory MP3 runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory MP3 needs the stored integrals, not direct ones\n",
      "S theory MP3 needs the stored integrals, not direct ones\n",
      "S theory MP3 needs the stored integrals, not direct ones\n"}},
    {"MP4D",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory MP4D runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory MP4D runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory MP4D needs the stored integrals, not direct ones\n",
      "S theory MP4D needs the stored integrals, not direct ones\n",
      "S theory MP4D needs the stored integrals, not direct ones\n"}},
    {"MP4DQ",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory MP4DQ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory MP4DQ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory MP4DQ needs the stored integrals, not direct ones\n",
      "S theory MP4DQ needs the stored integrals, not direct ones\n",
      "S theory MP4DQ needs the stored integrals, not direct ones\n"}},
    {"MP4SDQ",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory MP4SDQ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory MP4SDQ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory MP4SDQ needs the stored integrals, not direct ones\n",
      "S theory MP4SDQ needs the stored integrals, not direct ones\n",
      "S theory MP4SDQ needs the stored integrals, not direct ones\n"}},
    {"MP4SDTQ",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory MP4SDTQ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory MP4SDTQ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory MP4SDTQ needs the stored integrals, not direct ones\n",
      "S theory MP4SDTQ needs the stored integrals, not direct ones\n",
      "S theory MP4SDTQ needs the stored integrals, not direct ones\n"}},
    {"CID",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CID runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CID needs the stored integrals, not direct ones\n",
      "S theory CID needs the stored integrals, not direct ones\n",
      "S theory CID needs the stored integrals, not direct ones\n"}},
    {"CCD",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCD runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCD needs the stored integrals, not direct ones\n",
      "S theory CCD needs the stored integrals, not direct ones\n",
      "S theory CCD needs the stored integrals, not direct ones\n"}},
    {"CCD4S",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCD4S runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCD4S needs the stored integrals, not direct ones\n",
      "S theory CCD4S needs the stored integrals, not direct ones\n",
      "S theory CCD4S needs the stored integrals, not direct ones\n"}},
    {"CCD4ST",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCD4ST runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCD4ST needs the stored integrals, not direct ones\n",
      "S theory CCD4ST needs the stored integrals, not direct ones\n",
      "S theory CCD4ST needs the stored integrals, not direct ones\n"}},
    {"CISD",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CISD runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CISD needs the stored integrals, not direct ones\n",
      "S theory CISD needs the stored integrals, not direct ones\n",
      "S theory CISD needs the stored integrals, not direct ones\n"}},
    {"CCSD",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCSD runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCSD needs the stored integrals, not direct ones\n",
      "S theory CCSD needs the stored integrals, not direct ones\n",
      "S theory CCSD needs the stored integrals, not direct ones\n"}},
    {"CCSD4T",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCSD4T runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCSD4T needs the stored integrals, not direct ones\n",
      "S theory CCSD4T needs the stored integrals, not direct ones\n",
      "S theory CCSD4T needs the stored integrals, not direct ones\n"}},
    {"CCSD4T#1",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCSD4T#1 runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCSD4T#1 needs the stored integrals, not direct ones\n",
      "S theory CCSD4T#1 needs the stored integrals, not direct ones\n",
      "S theory CCSD4T#1 needs the stored integrals, not direct ones\n"}},
    {"CCSD4T#2",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 1, 0, 0, 0},
     {"", "S theory CCSD4T#2 runs on a closed-shell or unrestricted reference only, not a restricted open shell\n", "",
      "S theory CCSD4T#2 needs the stored integrals, not direct ones\n",
      "S theory CCSD4T#2 needs the stored integrals, not direct ones\n",
      "S theory CCSD4T#2 needs the stored integrals, not direct ones\n"}},
    {"CC2",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CC2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CC2 runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CC2 needs the stored integrals, not direct ones\n",
      "S theory CC2 needs the stored integrals, not direct ones\n",
      "S theory CC2 needs the stored integrals, not direct ones\n"}},
    {"CCSDSD",
     1,
     4,
     1,
     1,
     1,
     1,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CCSDSD runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CCSDSD runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CCSDSD needs the stored integrals, not direct ones\n",
      "S theory CCSDSD needs the stored integrals, not direct ones\n",
      "S theory CCSDSD needs the stored integrals, not direct ones\n"}},
    {"CC0D",
     1,
     4,
     1,
     1,
     0,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CC0D runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CC0D runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CC0D needs the stored integrals, not direct ones\n",
      "S theory CC0D needs the stored integrals, not direct ones\n",
      "S theory CC0D needs the stored integrals, not direct ones\n"}},
    {"CISDI",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CISDI runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CISDI runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CISDI needs the stored integrals, not direct ones\n",
      "S theory CISDI needs the stored integrals, not direct ones\n",
      "S theory CISDI needs the stored integrals, not direct ones\n"}},
    {"CCSDI",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CCSDI runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CCSDI runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CCSDI needs the stored integrals, not direct ones\n",
      "S theory CCSDI needs the stored integrals, not direct ones\n",
      "S theory CCSDI needs the stored integrals, not direct ones\n"}},
    {"CC02",
     1,
     4,
     1,
     1,
     0,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CC02 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CC02 runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CC02 needs the stored integrals, not direct ones\n",
      "S theory CC02 needs the stored integrals, not direct ones\n",
      "S theory CC02 needs the stored integrals, not direct ones\n"}},
    {"CIS0",
     1,
     4,
     0,
     0,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CIS0 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CIS0 runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n",
      "S theory CIS0 needs the stored integrals, not direct ones\n"}},
    {"CIS2",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CIS2 runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CIS2 runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CIS2 needs the stored integrals, not direct ones\n",
      "S theory CIS2 needs the stored integrals, not direct ones\n",
      "S theory CIS2 needs the stored integrals, not direct ones\n"}},
    {"CIS2X",
     1,
     4,
     1,
     1,
     1,
     0,
     {1, 0, 0, 0, 0, 0},
     {"", "S theory CIS2X runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory CIS2X runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory CIS2X needs the stored integrals, not direct ones\n",
      "S theory CIS2X needs the stored integrals, not direct ones\n",
      "S theory CIS2X needs the stored integrals, not direct ones\n"}},
    {"CI(3)",
     1,
     4,
     0,
     1,
     1,
     0,
     {1, 1, 0, 0, 0, 0},
     {"", "",
      "S theory CI(3) runs on a closed-shell or restricted open-shell reference only, not an unrestricted one\n",
      "S theory CI(3) needs the stored integrals, not direct ones\n",
      "S theory CI(3) needs the stored integrals, not direct ones\n",
      "S theory CI(3) needs the stored integrals, not direct ones\n"}},
    {"CI(",
     1,
     4,
     0,
     1,
     1,
     0,
     {1, 1, 0, 0, 0, 0},
     {"", "", "S theory CI( runs on a closed-shell or restricted open-shell reference only, not an unrestricted one\n",
      "S theory CI( needs the stored integrals, not direct ones\n",
      "S theory CI( needs the stored integrals, not direct ones\n",
      "S theory CI( needs the stored integrals, not direct ones\n"}},
    {"CI(X",
     1,
     4,
     0,
     1,
     1,
     0,
     {1, 1, 0, 0, 0, 0},
     {"", "", "S theory CI(X runs on a closed-shell or restricted open-shell reference only, not an unrestricted one\n",
      "S theory CI(X needs the stored integrals, not direct ones\n",
      "S theory CI(X needs the stored integrals, not direct ones\n",
      "S theory CI(X needs the stored integrals, not direct ones\n"}},
    {"CI",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'CI' names no method: Hartree-Fock only\n", "P theory 'CI' names no method: Hartree-Fock only\n",
      "P theory 'CI' names no method: Hartree-Fock only\n", "P theory 'CI' names no method: Hartree-Fock only\n",
      "P theory 'CI' names no method: Hartree-Fock only\n", "P theory 'CI' names no method: Hartree-Fock only\n"}},
    {"S_CCSD",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, "S theory S_CCSD needs the stored integrals, not direct ones\n",
      "S theory S_CCSD needs the stored integrals, not direct ones\n",
      "S theory S_CCSD needs the stored integrals, not direct ones\n"}},
    {"U_MP2",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, "S theory U_MP2 needs the stored integrals, not direct ones\n",
      "S theory U_MP2 needs the stored integrals, not direct ones\n",
      "S theory U_MP2 needs the stored integrals, not direct ones\n"}},
    {"SN_X",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"UN_X",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"RM_CCSD",
     1,
     4,
     0,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"RN_01CIS",
     1,
     4,
     0,
     1,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     // The AO-basis restricted bench runs it.
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"R_CCSD",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, "S theory R_CCSD runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory R_CCSD runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory R_CCSD needs the stored integrals, not direct ones\n", "S theory R_CCSD needs the stored integrals, not direct ones\n",
      "S theory R_CCSD needs the stored integrals, not direct ones\n"}},
    {"R_",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, "S theory R_ runs on a closed-shell reference only, not a restricted open shell\n",
      "S theory R_ runs on a closed-shell reference only, not an unrestricted one\n",
      "S theory R_ needs the stored integrals, not direct ones\n", "S theory R_ needs the stored integrals, not direct ones\n",
      "S theory R_ needs the stored integrals, not direct ones\n"}},
    {"SN_CCD&MP2",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"SN_CCSD&MP2",
     1,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"DFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'DFT' names no method: Hartree-Fock only\n", "P theory 'DFT' names no method: Hartree-Fock only\n",
      "P theory 'DFT' names no method: Hartree-Fock only\n", "P theory 'DFT' names no method: Hartree-Fock only\n",
      "P theory 'DFT' names no method: Hartree-Fock only\n", "P theory 'DFT' names no method: Hartree-Fock only\n"}},
    {"TDDFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'TDDFT' names no method: Hartree-Fock only\n", "P theory 'TDDFT' names no method: Hartree-Fock only\n",
      "P theory 'TDDFT' names no method: Hartree-Fock only\n", "P theory 'TDDFT' names no method: Hartree-Fock only\n",
      "P theory 'TDDFT' names no method: Hartree-Fock only\n",
      "P theory 'TDDFT' names no method: Hartree-Fock only\n"}},
    {"RIDFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'RIDFT' names no method: Hartree-Fock only\n", "P theory 'RIDFT' names no method: Hartree-Fock only\n",
      "P theory 'RIDFT' names no method: Hartree-Fock only\n", "P theory 'RIDFT' names no method: Hartree-Fock only\n",
      "P theory 'RIDFT' names no method: Hartree-Fock only\n",
      "P theory 'RIDFT' names no method: Hartree-Fock only\n"}},
    {"RIMP2",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'RIMP2' names no method: Hartree-Fock only\n", "P theory 'RIMP2' names no method: Hartree-Fock only\n",
      "P theory 'RIMP2' names no method: Hartree-Fock only\n", "P theory 'RIMP2' names no method: Hartree-Fock only\n",
      "P theory 'RIMP2' names no method: Hartree-Fock only\n",
      "P theory 'RIMP2' names no method: Hartree-Fock only\n"}},
    {"DFT_N4",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'DFT_N4' names no method: Hartree-Fock only\n",
      "P theory 'DFT_N4' names no method: Hartree-Fock only\n",
      "P theory 'DFT_N4' names no method: Hartree-Fock only\n",
      "P theory 'DFT_N4' names no method: Hartree-Fock only\n",
      "P theory 'DFT_N4' names no method: Hartree-Fock only\n",
      "P theory 'DFT_N4' names no method: Hartree-Fock only\n"}},
    {"OSDFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'OSDFT' names no method: Hartree-Fock only\n", "P theory 'OSDFT' names no method: Hartree-Fock only\n",
      "P theory 'OSDFT' names no method: Hartree-Fock only\n", "P theory 'OSDFT' names no method: Hartree-Fock only\n",
      "P theory 'OSDFT' names no method: Hartree-Fock only\n",
      "P theory 'OSDFT' names no method: Hartree-Fock only\n"}},
    {"DFCIS",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'DFCIS' names no method: Hartree-Fock only\n", "P theory 'DFCIS' names no method: Hartree-Fock only\n",
      "P theory 'DFCIS' names no method: Hartree-Fock only\n", "P theory 'DFCIS' names no method: Hartree-Fock only\n",
      "P theory 'DFCIS' names no method: Hartree-Fock only\n",
      "P theory 'DFCIS' names no method: Hartree-Fock only\n"}},
    {"LEDFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'LEDFT' names no method: Hartree-Fock only\n", "P theory 'LEDFT' names no method: Hartree-Fock only\n",
      "P theory 'LEDFT' names no method: Hartree-Fock only\n", "P theory 'LEDFT' names no method: Hartree-Fock only\n",
      "P theory 'LEDFT' names no method: Hartree-Fock only\n",
      "P theory 'LEDFT' names no method: Hartree-Fock only\n"}},
    {"LE1DFT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'LE1DFT' names no method: Hartree-Fock only\n",
      "P theory 'LE1DFT' names no method: Hartree-Fock only\n",
      "P theory 'LE1DFT' names no method: Hartree-Fock only\n",
      "P theory 'LE1DFT' names no method: Hartree-Fock only\n",
      "P theory 'LE1DFT' names no method: Hartree-Fock only\n",
      "P theory 'LE1DFT' names no method: Hartree-Fock only\n"}},
    {"LEHF",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'LEHF' names no method: Hartree-Fock only\n", "P theory 'LEHF' names no method: Hartree-Fock only\n",
      "P theory 'LEHF' names no method: Hartree-Fock only\n", "P theory 'LEHF' names no method: Hartree-Fock only\n",
      "P theory 'LEHF' names no method: Hartree-Fock only\n", "P theory 'LEHF' names no method: Hartree-Fock only\n"}},
    {"PS_HF",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'PS_HF' names no method: Hartree-Fock only\n", "P theory 'PS_HF' names no method: Hartree-Fock only\n",
      "P theory 'PS_HF' names no method: Hartree-Fock only\n", "P theory 'PS_HF' names no method: Hartree-Fock only\n",
      "P theory 'PS_HF' names no method: Hartree-Fock only\n",
      "P theory 'PS_HF' names no method: Hartree-Fock only\n"}},
    {"GUESS",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'GUESS' names no method: Hartree-Fock only\n", "P theory 'GUESS' names no method: Hartree-Fock only\n",
      "P theory 'GUESS' names no method: Hartree-Fock only\n", "P theory 'GUESS' names no method: Hartree-Fock only\n",
      "P theory 'GUESS' names no method: Hartree-Fock only\n",
      "P theory 'GUESS' names no method: Hartree-Fock only\n"}},
    {"QM",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'QM' names no method: Hartree-Fock only\n", "P theory 'QM' names no method: Hartree-Fock only\n",
      "P theory 'QM' names no method: Hartree-Fock only\n", "P theory 'QM' names no method: Hartree-Fock only\n",
      "P theory 'QM' names no method: Hartree-Fock only\n", "P theory 'QM' names no method: Hartree-Fock only\n"}},
    {"MM",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'MM' names no method: Hartree-Fock only\n", "P theory 'MM' names no method: Hartree-Fock only\n",
      "P theory 'MM' names no method: Hartree-Fock only\n", "P theory 'MM' names no method: Hartree-Fock only\n",
      "P theory 'MM' names no method: Hartree-Fock only\n", "P theory 'MM' names no method: Hartree-Fock only\n"}},
    {"AM",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'AM' names no method: Hartree-Fock only\n", "P theory 'AM' names no method: Hartree-Fock only\n",
      "P theory 'AM' names no method: Hartree-Fock only\n", "P theory 'AM' names no method: Hartree-Fock only\n",
      "P theory 'AM' names no method: Hartree-Fock only\n", "P theory 'AM' names no method: Hartree-Fock only\n"}},
    {"NONE",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'NONE' names no method: Hartree-Fock only\n", "P theory 'NONE' names no method: Hartree-Fock only\n",
      "P theory 'NONE' names no method: Hartree-Fock only\n", "P theory 'NONE' names no method: Hartree-Fock only\n",
      "P theory 'NONE' names no method: Hartree-Fock only\n", "P theory 'NONE' names no method: Hartree-Fock only\n"}},
    {"HFF",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'HFF' names no method: Hartree-Fock only\n", "P theory 'HFF' names no method: Hartree-Fock only\n",
      "P theory 'HFF' names no method: Hartree-Fock only\n", "P theory 'HFF' names no method: Hartree-Fock only\n",
      "P theory 'HFF' names no method: Hartree-Fock only\n", "P theory 'HFF' names no method: Hartree-Fock only\n"}},
    {"RHF",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'RHF' names no method: Hartree-Fock only\n", "P theory 'RHF' names no method: Hartree-Fock only\n",
      "P theory 'RHF' names no method: Hartree-Fock only\n", "P theory 'RHF' names no method: Hartree-Fock only\n",
      "P theory 'RHF' names no method: Hartree-Fock only\n", "P theory 'RHF' names no method: Hartree-Fock only\n"}},
    {"UHF",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'UHF' names no method: Hartree-Fock only\n", "P theory 'UHF' names no method: Hartree-Fock only\n",
      "P theory 'UHF' names no method: Hartree-Fock only\n", "P theory 'UHF' names no method: Hartree-Fock only\n",
      "P theory 'UHF' names no method: Hartree-Fock only\n", "P theory 'UHF' names no method: Hartree-Fock only\n"}},
    {"CCSDT",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'CCSDT' names no method: Hartree-Fock only\n", "P theory 'CCSDT' names no method: Hartree-Fock only\n",
      "P theory 'CCSDT' names no method: Hartree-Fock only\n", "P theory 'CCSDT' names no method: Hartree-Fock only\n",
      "P theory 'CCSDT' names no method: Hartree-Fock only\n",
      "P theory 'CCSDT' names no method: Hartree-Fock only\n"}},
    {"",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory '' names no method: Hartree-Fock only\n", "P theory '' names no method: Hartree-Fock only\n",
      "P theory '' names no method: Hartree-Fock only\n", "P theory '' names no method: Hartree-Fock only\n",
      "P theory '' names no method: Hartree-Fock only\n", "P theory '' names no method: Hartree-Fock only\n"}},
    {"MP2X",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'MP2X' names no method: Hartree-Fock only\n", "P theory 'MP2X' names no method: Hartree-Fock only\n",
      "P theory 'MP2X' names no method: Hartree-Fock only\n", "P theory 'MP2X' names no method: Hartree-Fock only\n",
      "P theory 'MP2X' names no method: Hartree-Fock only\n", "P theory 'MP2X' names no method: Hartree-Fock only\n"}},
    {"LCCD_OLD",
     0,
     4,
     0,
     0,
     0,
     0,
     {0, 0, 0, 0, 0, 0},
     {"P theory 'LCCD_OLD' names no method: Hartree-Fock only\n",
      "P theory 'LCCD_OLD' names no method: Hartree-Fock only\n",
      "P theory 'LCCD_OLD' names no method: Hartree-Fock only\n",
      "P theory 'LCCD_OLD' names no method: Hartree-Fock only\n",
      "P theory 'LCCD_OLD' names no method: Hartree-Fock only\n",
      "P theory 'LCCD_OLD' names no method: Hartree-Fock only\n"}},
};

std::string code(const MethodVerdict& v) {
  switch (v.kind) {
    case MethodVerdict::Kind::kRuns:
      return "";
    case MethodVerdict::Kind::kLine:
      return "P" + v.line;
    case MethodVerdict::Kind::kStop:
      return "S" + v.line;
    case MethodVerdict::Kind::kPending:
      return "N" + v.line;
  }
  return "?";
}

TEST(MethodRows, WordsKeepTheirFlags) {
  register_method_rows();
  for (const Word& w : kWords) {
    const TheoryWord* t = theory_word(w.word);
    EXPECT_EQ(hf_theory_known(w.word), w.known) << w.word;
    EXPECT_EQ(static_cast<int>(theory_scf_class(w.word)), w.scf) << w.word;
    // The driver tightened the standard SCF for the words of list L and, by
    // a rule of its own, for MP2.
    const bool tightened =
        (w.scf == static_cast<int>(ScfClass::kStandard) && w.tight != 0) || std::strcmp(w.word, "MP2") == 0;
    EXPECT_EQ(theory_scf_class(w.word) == ScfClass::kStandard && t != nullptr && t->tight, tightened) << w.word;
    EXPECT_EQ(t != nullptr && t->natural, w.natural != 0) << w.word;
    EXPECT_EQ(hf_stored_gradient(w.word), w.stored_gradient != 0) << w.word;
    EXPECT_EQ(ntheory(w.word, "CI"), w.ci) << w.word;
  }
}

TEST(MethodRows, RowsKeepTheirVerdicts) {
  register_method_rows();
  for (const Word& w : kWords)
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(code(hf_method_verdict(w.word, kCases[k])), w.verdict[k] != nullptr ? w.verdict[k] : "")
          << w.word << " case " << k;
      EXPECT_EQ(hf_method_writes_density(w.word, kCases[k]), w.writes_density[k] != 0) << w.word << " case " << k;
      // A row that runs is what the driver calls: exactly the silent verdicts of the words of rows.
      if (hf_method_row(w.word, kCases[k]) != nullptr) {
        EXPECT_EQ(code(hf_method_verdict(w.word, kCases[k])), "") << w.word << " case " << k;
      }
    }
}

// The flags the driver reads for its records and the frozen core, by word.
TEST(MethodRows, RecordFlagsByWord) {
  register_method_rows();
  for (const Word& w : kWords) {
    const TheoryWord* t = theory_word(w.word);
    const bool local =
        std::strcmp(w.word, "LCCD+MP2") == 0 || std::strcmp(w.word, "LMP2_N5") == 0 || std::strcmp(w.word, "LCCD") == 0;
    EXPECT_EQ(t != nullptr && t->dipole_weights, local) << w.word;
    EXPECT_EQ(t != nullptr && t->mcscf_core, std::strcmp(w.word, "CISPT2") == 0) << w.word;
    // The driver's former word rules: RM_ words compute the magnetic
    // integrals, R_ words are test benches, OCID, OMP2 and HF2 run over the
    // active orbitals, CIS and CCSDSD at state 0 are HF and CCSD, CIS01 is CIS0.
    EXPECT_EQ(t != nullptr && t->magnetic, std::strncmp(w.word, "RM_", 3) == 0) << w.word;
    EXPECT_EQ(t != nullptr && t->bench, std::strncmp(w.word, "R_", 2) == 0) << w.word;
    const bool valence =
        std::strcmp(w.word, "OCID") == 0 || std::strcmp(w.word, "OMP2") == 0 || std::strcmp(w.word, "HF2") == 0;
    EXPECT_EQ(t != nullptr && t->valence, valence) << w.word;
    const char* ground = std::strcmp(w.word, "CIS") == 0 ? "HF" : std::strcmp(w.word, "CCSDSD") == 0 ? "CCSD" : "";
    EXPECT_STREQ(t != nullptr && t->ground != nullptr ? t->ground : "", ground) << w.word;
    // The energy dispatch sent PS_ words to the grid-projected energies and
    // GUESS to the guess densities.
    const Road road = t != nullptr ? t->road : Road::kHartreeFock;
    EXPECT_EQ(road == Road::kGridProjected, std::strncmp(w.word, "PS_", 3) == 0) << w.word;
    EXPECT_EQ(road == Road::kGuess, std::strcmp(w.word, "GUESS") == 0) << w.word;
    // CIS and TDDFT count excited states; DFT_N4's gradient is analytic by default.
    EXPECT_EQ(t != nullptr && t->excited, std::strcmp(w.word, "CIS") == 0 || std::strcmp(w.word, "TDDFT") == 0)
        << w.word;
    EXPECT_EQ(t != nullptr && t->analytic, std::strcmp(w.word, "DFT_N4") == 0) << w.word;
    // Every active-space word has its SCF.
    EXPECT_FALSE(t != nullptr && t->scf_pending) << w.word;
    EXPECT_STREQ(t != nullptr && t->alias_of != nullptr ? t->alias_of : "",
                 std::strcmp(w.word, "CIS01") == 0 ? "CIS0" : "")
        << w.word;
  }
}

// The input predicates of the Kohn-Sham, fitted, grid and dual-basis words,
// and the Kohn-Sham driver's words, as the former lists gave them.
TEST(MethodRows, InputPredicatesByWord) {
  register_method_rows();
  const struct {
    const char* word;
    int dft, grid, fit, dual, kohn_sham;
  } cases[] = {
      {"DFT", 1, 1, 1, 0, 1},        {"TDDFT", 1, 1, 1, 0, 1},       {"DFT_CNO", 1, 1, 1, 0, 0},
      {"LEDFT", 1, 1, 1, 0, 1},      {"LE1DFT", 1, 1, 1, 0, 1},      {"RIDFT", 1, 1, 1, 0, 1},
      {"DFCIS", 1, 1, 1, 0, 1},      {"DFT_N4", 2, 1, 0, 0, 1},      {"OSDFT", 0, 0, 1, 0, 1},
      {"RIHFDF", 0, 1, 1, 0, 0},     {"RIMP2DF", 0, 1, 1, 0, 0},     {"RIMP2DF_PARAM", 0, 1, 1, 0, 0},
      {"LEHF", 0, 0, 1, 0, 0},       {"LE2HF", 0, 0, 1, 0, 0},       {"LEHF_N3", 0, 0, 1, 0, 0},
      {"LEMP2_N3", 0, 0, 1, 0, 0},   {"LE2HF_N3", 0, 0, 1, 0, 0},    {"LE2MP2_N3", 0, 0, 1, 0, 0},
      {"TEST_VMNN", 0, 0, 1, 0, 0},  {"TEST_VNNNN", 0, 0, 1, 0, 0},  {"CCD&MP2", 0, 0, 0, 1, 0},
      {"SN_CCD&MP2", 0, 0, 0, 1, 0}, {"SN_CCSD&MP2", 0, 0, 0, 1, 0}, {"R_", 0, 1, 0, 0, 0},
      {"R_CCSD", 0, 1, 0, 0, 0},     {"RI", 0, 0, 0, 0, 0},          {"RIMP2", 0, 0, 1, 0, 0},
      {"RIHF", 0, 0, 1, 0, 0},       {"RILMP2", 0, 0, 1, 0, 0},      {"RM_CCSD", 0, 0, 0, 0, 0},
      {"RN_01CIS", 0, 0, 0, 0, 0},   {"HF", 0, 0, 0, 0, 0},          {"MP2", 0, 0, 0, 0, 0},
      {"CCSD", 0, 0, 0, 0, 0},       {"PS_HF", 0, 0, 0, 0, 0},       {"GUESS", 0, 0, 0, 0, 0},
      {"QM", 0, 0, 0, 0, 0},         {"MM", 0, 0, 0, 0, 0},          {"AM", 0, 0, 0, 0, 0},
      {"NONE", 0, 0, 0, 0, 0},       {"SCRIPT", 0, 0, 0, 0, 0},      {"", 0, 0, 0, 0, 0},
      {"dft", 0, 0, 0, 0, 0},        {"DFT2", 0, 0, 0, 0, 0},        {"SN_CCSD", 0, 0, 0, 0, 0},
      {"LEMP2", 0, 0, 0, 0, 0},      {"RIDFT_X", 0, 0, 0, 0, 0},     {"TEST_V", 0, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ntheory(k.word, "DFT"), k.dft) << k.word;
    EXPECT_EQ(ntheory(k.word, "GRID"), k.grid) << k.word;
    EXPECT_EQ(ntheory(k.word, "FIT"), k.fit) << k.word;
    EXPECT_EQ(ntheory(k.word, "DUAL"), k.dual) << k.word;
    const TheoryWord* t = theory_word(k.word);
    EXPECT_EQ(t != nullptr && t->road == Road::kKohnSham, k.kohn_sham != 0) << k.word;
  }
}

// The Kohn-Sham input settings of every word, as the input's former word
// tests gave them.
TEST(MethodRows, KohnShamInputSettingsByWord) {
  register_method_rows();
  const auto is = [](const char* w, std::initializer_list<const char*> list) {
    for (const char* x : list)
      if (std::strcmp(w, x) == 0) return true;
    return false;
  };
  for (const char* w : {"DFT", "TDDFT", "DFT_CNO", "LEDFT", "LE1DFT", "RIDFT", "DFCIS", "DFT_N4", "OSDFT",
                        "RIHFDF", "RIMP2DF", "LEHF", "LE2HF", "R_CCSD", "RI", "RIHF", "HF", "MP2", "CCSD",
                        "PS_HF", "GUESS", "QM", "MM", "AM", "NONE", "", "dft", "DFT2", "RIDFT_X", "TEST_V"}) {
    const TheoryWord* t = theory_word(w);
    const TheoryWord none{};
    const TheoryWord& k = t != nullptr ? *t : none;
    EXPECT_EQ(k.first_order_scf, is(w, {"RIDFT", "OSDFT"})) << w;
    EXPECT_EQ(k.density_sets, is(w, {"OSDFT"}) ? 2 : is(w, {"TDDFT"}) ? 3 : 1) << w;
    EXPECT_EQ(k.direct_by_default, is(w, {"DFT"})) << w;
    EXPECT_STREQ(k.functional != nullptr ? k.functional : "", is(w, {"RIDFT"}) ? "PBE1" : "") << w;
    EXPECT_EQ(k.no_exact_exchange, is(w, {"DFT", "TDDFT", "DFCIS"})) << w;
    EXPECT_EQ(k.polarizabilities, is(w, {"DFT"})) << w;
    EXPECT_EQ(k.four_index_grid, is(w, {"DFT_N4"})) << w;
    EXPECT_EQ(k.analytic_scalar, is(w, {"DFT"})) << w;
  }
}

// With fit functions the energy dispatch sent the plain LE words and the
// robust "_N3" ones to the pair-fit driver, LE2HF and the RIL words to the
// sparse local one, and the other fitted words to the fitted driver.
TEST(MethodRows, FittedWordsTakeTheirDriver) {
  register_method_rows();
  const struct {
    const char* word;
    Road road;
  } cases[] = {
      {"LEHF", Road::kPairFit},      {"LEHF_N3", Road::kPairFit},   {"LEMP2_N3", Road::kPairFit},
      {"LE2HF_N3", Road::kPairFit},  {"LE2MP2_N3", Road::kPairFit}, {"LE2HF", Road::kLocalFit},
      {"RILHF", Road::kLocalFit},    {"RILMP2", Road::kLocalFit},   {"RILMP2_NO", Road::kLocalFit},
      {"LEDFT", Road::kKohnSham},    {"LE1DFT", Road::kKohnSham},   {"RIHF", Road::kOther},
      {"RIMP2", Road::kOther},       {"RICCSD", Road::kOther},      {"HF", Road::kHartreeFock},
  };
  for (const auto& k : cases) {
    const TheoryWord* t = theory_word(k.word);
    EXPECT_EQ(t != nullptr ? t->road : Road::kHartreeFock, k.road) << k.word;
    EXPECT_EQ(ntheory(k.word, "FIT"), k.road != Road::kHartreeFock ? 1 : 0) << k.word;
  }
}

// The model words as the energy dispatch and the theory input treated them:
// an energy or none, the result block always (B) or on the print key (K),
// the print flag after the energy (k: the key above 0, 0: never, u: unless
// the key is below 0), groups read on the master (with the elements
// present) and on every process, a Hessian allowed, analytic by default.
TEST(MethodRows, ModelWordsKeepTheirRoad) {
  register_method_rows();
  const struct {
    const char* word;
    bool energy;
    char finish, print;
    bool master_input, elements, input, hessian, analytic;
  } cases[] = {
      {"NONE", false, 'K', 'k', false, false, false, true, false},
      {"SCRIPT", true, 'B', 'k', false, false, false, true, true},
      {"FREP", true, 'K', '0', true, false, false, true, false},
      {"H0", true, 'K', 'k', false, false, false, true, true},
      {"6-12", true, 'K', 'k', false, false, false, true, false},
      {"MMA", true, 'K', 'k', false, false, true, true, false},
      {"DM_1", true, 'K', 'k', false, false, true, true, true},
      {"BM_1", true, 'K', 'k', false, false, true, true, true},
      {"MM_1", true, 'K', 'k', false, false, true, true, true},
      {"MM", true, 'K', 'k', true, false, true, true, false},  // refuses a field on the master at input
      {"MM0", true, 'K', 'k', false, false, true, true, true},
      {"MM0_N2", true, 'K', 'k', false, false, true, false, true},
      {"AM1", true, 'B', 'k', true, true, true, true, false},
      {"AM", true, 'B', 'k', true, true, false, true, false},
      {"AM_N1", true, 'K', '0', true, true, false, false, false},
  };
  for (const auto& k : cases) {
    const ModelRow* r = model_row(k.word);
    ASSERT_NE(r, nullptr) << k.word;
    EXPECT_EQ(r->energy != nullptr, k.energy) << k.word;
    EXPECT_EQ(r->finish == ModelFinish::kBlock ? 'B' : 'K', k.finish) << k.word;
    EXPECT_EQ(r->print == ModelPrint::kNever ? '0' : r->print == ModelPrint::kUnlessOff ? 'u' : 'k', k.print) << k.word;
    EXPECT_EQ(r->master_input != nullptr, k.master_input) << k.word;
    EXPECT_EQ(r->elements, k.elements) << k.word;
    EXPECT_EQ(r->input != nullptr, k.input) << k.word;
    EXPECT_EQ(r->hessian, k.hessian) << k.word;
    EXPECT_EQ(r->analytic, k.analytic) << k.word;
  }
  // Each QM variant's model row is its variant row as joined: what the join
  // carries, and what every QM word shares (its energy through the QM frame,
  // the result block on the print flag, no scan of the elements, a Hessian
  // the "energy" group may ask for). The one-process word alone prints its
  // result unless the key turns it off and takes its analytic gradient by
  // default.
  for (const QmVariant& v : qm_variants()) {
    const ModelRow* r = model_row(v.word);
    ASSERT_NE(r, nullptr) << v.word;
    EXPECT_NE(r->energy, nullptr) << v.word;
    EXPECT_EQ(r->finish, ModelFinish::kOnPrint) << v.word;
    EXPECT_EQ(r->print, v.print) << v.word;
    EXPECT_EQ(r->print == ModelPrint::kUnlessOff, v.one_process) << v.word;
    EXPECT_NE(r->master_input, nullptr) << v.word;  // every QM word reads "qmdata" and "qmctrl"
    EXPECT_EQ(r->master_input, v.master_input) << v.word;
    EXPECT_FALSE(r->elements) << v.word;
    EXPECT_EQ(r->input, v.input) << v.word;
    EXPECT_TRUE(r->hessian) << v.word;
    EXPECT_EQ(r->analytic, v.analytic) << v.word;
    EXPECT_EQ(r->analytic, v.one_process) << v.word;
    EXPECT_EQ(r->gradient, v.gradient) << v.word;
    EXPECT_EQ(theory_has_gradient(v.word), v.gradient) << v.word;
    // Without a gradient it reads the task on every process, refusing all but ENERGY.
    if (!v.gradient) {
      EXPECT_NE(r->input, nullptr) << v.word;
    }
  }
  // The same readers as before: MM and MM_1 one, MM0 and MM0_N2 another;
  // every QM word the same groups, every AM word the same data.
  EXPECT_EQ(model_row("MM")->input, model_row("MM_1")->input);
  EXPECT_EQ(model_row("MM0")->input, model_row("MM0_N2")->input);
  EXPECT_NE(model_row("MM")->input, model_row("MM0")->input);
  EXPECT_EQ(model_row("QM")->master_input, model_row("QM_N2F")->master_input);
  EXPECT_EQ(model_row("AM")->master_input, model_row("AM1")->master_input);
  // The QM variants run their own energies.
  EXPECT_NE(model_row("QM_N2")->energy, model_row("QM_N3")->energy);
  for (const char* w : {"HF", "DFT", "CCSD", "MP2", "PS_HF", "GUESS", "DFT_N4", "QMX", "qm", "MM1", "AM2", ""})
    EXPECT_EQ(model_row(w), nullptr) << w;
}

// The words of the singles-doubles drivers' profile tables: each is a
// declared theory word, runs where its driver serves it (the closed-shell
// driver's on a closed shell, the unrestricted driver's on an unrestricted
// reference, both with stored integrals, writing their own two-particle
// density), and is refused with direct integrals, which neither driver takes.
TEST(MethodRows, ProfileWordsRunWhereTheirDriverServes) {
  register_method_rows();
  const struct {
    int (*words)(const char**, int);
    int stored, direct;  // the cases of kCases
    const char* run;     // what the row that runs says
  } drivers[] = {
      {rsd_profile_words, 0, 3, "the closed-shell singles-doubles method"},
      {usd_profile_words, 2, 5, "the unrestricted singles-doubles method"},
  };
  for (const auto& d : drivers) {
    const char* words[kRowWords] = {};
    const int n = d.words(words, kRowWords);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, kRowWords);
    for (int i = 0; i < n; ++i) {
      const std::string w = words[i];
      EXPECT_NE(theory_word(words[i]), nullptr) << w;
      const MethodRow* r = hf_method_row(words[i], kCases[d.stored]);
      ASSERT_NE(r, nullptr) << w;
      EXPECT_STREQ(r->what, d.run) << w;
      EXPECT_TRUE(r->writes_density) << w;
      EXPECT_EQ(code(hf_method_verdict(words[i], kCases[d.direct])),
                "S theory " + w + " needs the stored integrals, not direct ones\n")
          << w;
    }
  }
}

// A row runs or refuses declared words only: each exact word a row names is
// a theory word some folder declares (a row of words nobody declares would
// name a word the input refuses as unknown), and each row's words are a
// null-terminated list of at least one.
TEST(MethodRows, RowsNameDeclaredWords) {
  register_method_rows();
  for (const MethodRow* r : method_rows()) {
    ASSERT_NE(r->words[0], nullptr) << r->what;
    for (int k = 0; k < kRowWords && r->words[k] != nullptr; ++k) {
      const char* w = r->words[k];
      if (!r->prefix) {
        EXPECT_NE(theory_word(w), nullptr) << w << " (" << r->what << ")";
      }
      EXPECT_TRUE(theory_word_known(w)) << w << " (" << r->what << ")";
    }
  }
}

// Joining twice adds nothing: the table is read as the start-up left it.
TEST(MethodRows, JoinedOnce) {
  register_method_rows();
  const size_t n = method_rows().size();
  register_method_rows();
  EXPECT_EQ(method_rows().size(), n);
}

}  // namespace
}  // namespace qv
