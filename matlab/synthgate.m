%SYNTHGATE  Samples on the sphere from spherical-harmonic coefficients.
%   S = synthgate(c) is the inverse spherical transform of the coefficient
%   column c: the 2bw x 2bw matrix S of the samples, on the equiangular
%   grid, of the function of bandwidth bw whose coefficients c holds.
%   c is a bw*bw x 1 column of doubles, real or complex, bw >= 1; a real c
%   counts as a complex one with zero imaginary parts. c is not changed.
%   With no output named the result goes to ans.
%
%   Coefficients. Element k of c (counted from 1) is f(l, m), of degree l
%   and order m, |m| <= l < bw, in blocks of the orders 0, 1, .., bw-1, then
%   -(bw-1), .., -1, each block by ascending degree:
%     m >= 0:  k = m*bw - m*(m-1)/2 + (l - m) + 1
%     m <  0:  k = (bw-1)*(bw+2)/2 + (bw-1+m)*(bw+m)/2 + l + m + 2
%   For bw = 2 the column is f(0,0), f(1,0), f(1,1), f(1,-1).
%
%   Normalisation. f(l, m) multiplies the orthonormal harmonic
%     P(l,|m|)(cos(theta)) * exp(1i*m*phi) / sqrt(2*pi)
%   (times (-1)^m for m < 0), where P(l, m) is the associated Legendre
%   function normalised so that the integral of its square over [-1, 1] is
%   1, with the Condon-Shortley phase (-1)^m inside P. A real function has
%   f(l, -m) = (-1)^m * conj(f(l, m)).
%
%   Grid. S(row, col) is the sample at colatitude
%   theta = (2*col - 1)*pi/(4*bw) and longitude phi = (row - 1)*pi/bw,
%   row, col = 1 .. 2bw: each column of S is one ring of constant
%   colatitude, from the north pole down, each row one longitude.
%
%   S is made complex, whatever c is. Octave hands back a matrix whose
%   imaginary parts are all zero as a real one: synthgate(1) is real there.
%
%   Bandwidths. bw = 1 .. 1817 (SPHTRANS_MAX_BW in sphtrans.h); beyond it
%   the Legendre recurrence loses accuracy fast. Besides c and S a call
%   takes about 80*bw^2 bytes (112*bw^2 for a real c) and 2 MiB of room
%   for FFTW.
%
%   Errors. Each ends the call without a result; Octave shows the message
%   as "synthgate: <message>". In the order of the checks:
%     "Too many output arguments."      more than one output asked for
%     "Not enough input arguments."     no input
%     "Too many input arguments."       more than one input
%     "Input must be a full double array!"
%                                       c is not a full double array:
%                                       sparse, single, integer, logical,
%                                       char, a cell or a struct
%     "Input must be a bandwidth^2 x 1 column vector!"
%                                       c has more than two dimensions,
%                                       not exactly one column, or a row
%                                       count that is not a square
%     "Input must not be empty!"        c is 0 x 1
%     "Bandwidth 1818 is too large: results are accurate only up to bandwidth 1817."
%                                       bw above 1817 (the message names
%                                       c's bw), before anything is taken
%     "Error in allocating memory"      the memory that the call needs
%                                       cannot be had; what the call
%                                       took is given back
%
%   Example: S = synthgate([0; 0; 1; 0]) samples the harmonic of degree 1
%   and order 1 at bw = 2, -sqrt(3)/2*sin(theta)*exp(1i*phi)/sqrt(2*pi).
%
%   The plug-in runs InvFST_semi_fly of the sphtrans library (seminaive at
%   every order, the Legendre tables built during the call) with FFTW
%   linked into it.
%
%   See also ANALYSISGATE.
