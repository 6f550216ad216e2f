%ANALYSISGATE  Spherical-harmonic coefficients from samples on the sphere.
%   c = analysisgate(S) is the forward spherical transform of the sample
%   matrix S: the bw*bw x 1 column c of the coefficients f(l, m), l < bw,
%   of the function sampled in S. S is a 2bw x 2bw matrix of doubles, real
%   or complex, bw >= 1. S is not changed. For samples of a function of
%   bandwidth bw (no degree bw or above) c holds its coefficients up to
%   rounding, and analysisgate(synthgate(c)) gives back c.
%   With no output named the result goes to ans.
%
%   Grid. S(row, col) is the sample at colatitude
%   theta = (2*col - 1)*pi/(4*bw) and longitude phi = (row - 1)*pi/bw,
%   row, col = 1 .. 2bw: each column of S is one ring of constant
%   colatitude, from the north pole down, each row one longitude.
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
%   Real samples. A real S is transformed as real data: the negative orders
%   are not computed but filled in by that symmetry, exactly. A complex S,
%   even one whose imaginary parts are all zero, is transformed as complex
%   data; the two agree to rounding.
%
%   c is made complex, whatever S is. Octave hands back a column whose
%   imaginary parts are all zero as a real one: analysisgate(ones(2)) is
%   real there.
%
%   Bandwidths. bw = 1 .. 1817 (SPHTRANS_MAX_BW in sphtrans.h); beyond it
%   the Legendre recurrence loses accuracy fast. Besides S and c a call
%   takes about 80*bw^2 bytes (112*bw^2 for a real S) and 2 MiB of room
%   for FFTW.
%
%   Errors. Each ends the call without a result; Octave shows the message
%   as "analysisgate: <message>". In the order of the checks:
%     "Too many output arguments."      more than one output asked for
%     "Not enough input arguments."     no input
%     "Too many input arguments."       more than one input
%     "Input must be a full double array!"
%                                       S is not a full double array:
%                                       sparse, single, integer, logical,
%                                       char, a cell or a struct
%     "Input must be a 2*bandwidth x 2*bandwidth square matrix!"
%                                       S has more than two dimensions,
%                                       is not square, or has an odd size
%     "Input must not be empty!"        S is 0 x 0
%     "Bandwidth 1818 is too large: results are accurate only up to bandwidth 1817."
%                                       bw above 1817 (the message names
%                                       S's bw), before anything is taken
%     "Error in allocating memory"      the memory that the call needs
%                                       cannot be had; what the call
%                                       took is given back
%
%   Example: c = analysisgate(ones(2)) gives sqrt(4*pi), the coefficient
%   f(0,0) of the constant 1.
%
%   The plug-in runs FST_semi_fly of the sphtrans library (seminaive at
%   every order, the Legendre tables built during the call) with FFTW
%   linked into it.
%
%   See also SYNTHGATE.
