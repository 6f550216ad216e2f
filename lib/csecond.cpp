// Processor time of the process and its waited-for children, in seconds since
// the first call. The origin is the library's only state between calls.
#include <sys/times.h>
#include <unistd.h>

#include "sphtrans.h"

namespace {
int firstcall = 1;
struct tms buf0;
}  // namespace

extern "C" double csecond(void) {
  if (firstcall) {
    firstcall = 0;
    times(&buf0);
  }
  struct tms now;
  times(&now);
  const clock_t ticks = (now.tms_utime + now.tms_stime + now.tms_cutime + now.tms_cstime) -
                        (buf0.tms_utime + buf0.tms_stime + buf0.tms_cutime + buf0.tms_cstime);
#ifdef __APPLE__
  const double rate = 100.0;
#else
  const double rate = double(sysconf(_SC_CLK_TCK));
#endif
  return double(ticks) / rate;
}
