// The hinting tests' child-process and FreeType helpers, shared with the layer hinting tests.
#include "tessaron/hinting/hinting_test_helpers.cpp"
