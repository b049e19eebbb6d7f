// A Description written as a PRF file: version 4, or version 2 where it
// fits, the fields in file order.
#pragma once

#include <cstddef>

#include "pendrel/prf/description.h"
#include "pendrel/prf/sink.h"

// 2 when every width table has 128 values and there are at most 15 fonts
// (as many as the old readers hold), else 4.
int prfVersionFor(const Description& d);

// The PRF bytes of d in version 2 or 4, put at the end of out; false, with
// nothing put, when there is no room for them. A 128-value table is
// padded with zeros to 256 entries in version 4.
bool writePrf(const Description& d, int version, Sink* out);
