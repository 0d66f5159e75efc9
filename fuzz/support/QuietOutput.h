#pragma once
// Some code under test prints each value it refuses on standard output: on
// fuzzed input that is thousands of lines a second, burying the fuzzer's own
// report (which goes to standard error). Define one at namespace scope in
// such a target: standard output then goes nowhere for the whole run.
#include <cstdio>

namespace fuzzsupport {

struct QuietOutput {
    QuietOutput() { (void)std::freopen("/dev/null", "w", stdout); }
};

}  // namespace fuzzsupport
