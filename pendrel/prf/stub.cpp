// Placeholder until the conversions land.
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
void convertPrtToPrf(char*, char*, std::size_t, bool) {}
void convertPrfToPrt(char*, char*, std::size_t) {}
