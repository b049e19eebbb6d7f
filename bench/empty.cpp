// The baseline of the peak-memory comparison: an empty C++ program built
// with the same compiler and flags as pendrel.
int main() { return 0; }
