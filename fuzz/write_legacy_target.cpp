// Fuzz target: the programs of the write target run on a file of the legacy generation
// (created in backward-compatibility mode), against the same model with the legacy
// generation's rules.
#define CDF_FUZZ_LEGACY 1
#include "fuzz/write_target.cpp"
