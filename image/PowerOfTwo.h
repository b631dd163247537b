// Whether a picture's side is a power of two: the one size rule every
// texture here obeys, shared by the picture rules, the window and the tests.
#pragma once

// True when n is a power of two (1, 2, 4, ...); 0 and negative numbers are not.
// Negative numbers are ruled out first: INT_MIN - 1 would overflow.
constexpr bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }
