// For a program linked against the library built with fault injection:
// SPHTRANS_FAIL_ACQUISITION=k in the environment makes the k-th resource that
// the library acquires for itself fail.
#include <cstdlib>

#include "faults.hpp"

namespace {

const bool armed = [] {
  const char *k = std::getenv("SPHTRANS_FAIL_ACQUISITION");
  if (k != nullptr) sphtrans_detail::fail_acquisition_at = std::atoi(k);
  return k != nullptr;
}();

}  // namespace
