/*
 * The MEX interface as the gateways use it, declared by its documented
 * signatures for the stand-in layer of the gateway unit tests (mexstub.cpp).
 * It is found before the host's mex.h only in those tests.
 */
#ifndef SPHTRANS_MEXSTUB_MEX_H
#define SPHTRANS_MEXSTUB_MEX_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MexStubArray mxArray;
typedef size_t mwSize;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

void mexErrMsgTxt(const char *errormsg);
const mwSize *mxGetDimensions(const mxArray *pm);
mwSize mxGetNumberOfDimensions(const mxArray *pm);
double *mxGetPr(const mxArray *pm);
double *mxGetPi(const mxArray *pm);
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexFlag);
void *mxMalloc(size_t n);
void *mxCalloc(size_t n, size_t size);
void mxFree(void *ptr);
bool mxIsDouble(const mxArray *pm);
bool mxIsSparse(const mxArray *pm);

#ifdef __cplusplus
}
#endif

#endif /* SPHTRANS_MEXSTUB_MEX_H */
