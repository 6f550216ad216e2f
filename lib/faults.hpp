// A seam for tests of the library's own failure paths. In test builds
// (SPHTRANS_FAULT_INJECTION) the k-th resource that the library acquires for
// itself fails, counting from 1 (0 fails none); otherwise nothing ever fails
// here and the check compiles away.
#ifndef SPHTRANS_FAULTS_HPP
#define SPHTRANS_FAULTS_HPP

namespace sphtrans_detail {

#ifdef SPHTRANS_FAULT_INJECTION
inline int fail_acquisition_at = 0;
inline int acquisitions = 0;
inline bool acquisition_fails() { return ++acquisitions == fail_acquisition_at; }
#else
constexpr bool acquisition_fails() { return false; }
#endif

}  // namespace sphtrans_detail

#endif  // SPHTRANS_FAULTS_HPP
