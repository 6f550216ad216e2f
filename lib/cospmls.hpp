// The cosine-series tables of one bandwidth, order after order, as the
// transforms with tables on the fly need them: one DCT plan for all orders of
// a call, and the cosines and sines of the nodes computed once. Each table is
// bit for bit the one CosPmlTableGen builds with the same scratch.
#ifndef SPHTRANS_COSPMLS_HPP
#define SPHTRANS_COSPMLS_HPP

#include <fftw3.h>

namespace sphtrans_detail {

class CosTableBuilder {
 public:
  // scratch: the 9bw doubles CosPmlTableGen would take. The plan, made at
  // the first build, is made on the arrays CosPmlTableGen plans on, so FFTW
  // picks the same codelets. When it cannot be had, every build falls back
  // to CosPmlTableGen itself.
  CosTableBuilder(int bw, double *scratch);
  CosTableBuilder(const CosTableBuilder &) = delete;
  CosTableBuilder &operator=(const CosTableBuilder &) = delete;
  // Destroys the plan (later builds fall back to CosPmlTableGen). A call,
  // not a destructor: the library carries no unwinding tables (a destructor
  // would need them, since FFTW's functions are not noexcept in C++).
  void release();

  // The cospml_table of order m into result[0, TableSize(m, bw)).
  void build(int m, double *result);
  // Someone else wrote scratch[6bw, 8bw), where the node values live.
  void forget_nodes() { nodes_ready_ = false; }

 private:
  int bw_;
  double *scratch_;
  fftw_plan plan_ = nullptr;
  bool planned_ = false, nodes_ready_ = false;
};

}  // namespace sphtrans_detail

#endif  // SPHTRANS_COSPMLS_HPP
