// The compile: description text (PRT) to PRF. The text is read once into
// a Description, version 4 or 2 is chosen from it, and it is written.
#pragma once

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"
#include "runtime/bytes.h"

// The whole text is in `in`; the PRF bytes go to `out`, which is emptied
// first. The console shows what the compile has always shown: the escape
// warnings, those of the font section twice for a version-2 result; then
// for each numeric escape that is read otherwise than written (\27E,
// \300) the check's finding at its place; then the report of an error in
// the text, or the warning for text after the last entry, which is not
// read. False after an error (nothing is put then) or when memory ran out
// (said on the console).
//
// heldInput, where given, is the block that holds in's bytes. When it has
// room for the largest valid result, the result is built in it once the
// text is read and its messages are shown (its pages are in memory already,
// where the sink's would be fresh ones): out then owns the block, heldInput
// is left empty and in must not be read again.
bool convertPrtToPrf(Source* in, Sink* out, Bytes* heldInput = nullptr);
