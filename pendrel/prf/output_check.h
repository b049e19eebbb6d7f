// Write errors on a conversion's output file: a full disk or a failed
// close must never pass for success.
#pragma once

struct Stream;

// Ends the program with status 1 and a message naming the file when a
// write to out has failed so far.
void checkOutput(Stream* out, const char* name);

// Writes out and closes; on any loss, the same report and end.
void closeOutput(Stream* out, const char* name);
