% The values of synthgate and analysisgate: single harmonics sampled in the
% plug-ins' orientation (matrix column c = colatitude ring c-1), the real-data
% symmetry, a complex matrix with zero imaginary part, round trips, agreement
% with the library called directly (the program `direct`), unchanged inputs.
% Each failure is printed; the function errors at the end if any.
function gateway_values (direct)
  failures = {};
  randn ('state', 20240611);

  % ---- single harmonics, from Octave's own Legendre functions ----------------
  % legendre(..., 'norm') has unit L2 norm on [-1, 1] but no (-1)^m; check that
  % against hand-derived P(1, 1) and P(2, m) before relying on it.
  x = [-0.9 -0.3 0.2 0.7];
  hand = [-sqrt(3)/2 * sqrt(1 - x.^2);
          sqrt(5/8) * (3*x.^2 - 1);
          -sqrt(15)/2 * x .* sqrt(1 - x.^2);
          sqrt(15)/4 * (1 - x.^2)];
  p1 = legendre (1, x, 'norm');
  p2 = legendre (2, x, 'norm');
  ours = [-p1(2, :); p2(1, :); -p2(2, :); p2(3, :)];
  if (max (abs (ours(:) - hand(:))) > 8 * eps)
    failures{end+1} = 'legendre(l, x, ''norm'') does not have the expected sign convention';
  end

  bw = 5;
  tol_harmonic = 64 * eps;
  for lm = [0 0; 1 1; 2 -1; 3 2; 4 -3; 4 4; 3 -3]'
    l = lm(1); m = lm(2);
    Y = harmonic (l, m, bw);
    k = tesserindex (m, l, bw) + 1;
    e = zeros (bw^2, 1);
    e(k) = 1;
    c = analysisgate (Y);
    if (max (abs (c - e)) > tol_harmonic)
      failures{end+1} = sprintf (['analysisgate of the harmonic (l, m) = (%d, %d), bw %d: ' ...
                                  'error %.3g at index %d'], l, m, bw, worst (c, e));
    end
    S = synthgate (e);
    if (max (abs (S(:) - Y(:))) > tol_harmonic)
      failures{end+1} = sprintf (['synthgate of the unit coefficient (l, m) = (%d, %d), ' ...
                                  'bw %d: error %.3g at index %d'], l, m, bw, worst (S(:), Y(:)));
    end
  end

  % ---- real matrices ---------------------------------------------------------
  for bw = [1 2 5 8]
    X = randn (2*bw);
    c = analysisgate (X);
    % The negative orders are filled by exact copies and negations.
    for m = 1:bw-1
      for l = m:bw-1
        pos = c(tesserindex (m, l, bw) + 1);
        neg = c(tesserindex (-m, l, bw) + 1);
        if (real (neg) != (-1)^m * real (pos) || imag (neg) != -(-1)^m * imag (pos))
          failures{end+1} = sprintf (['analysisgate of a real matrix, bw %d: f(%d, %d) is ' ...
                                      'not (-1)^m conj f(%d, %d)'], bw, l, -m, l, m);
        end
      end
    end
    Xc = complex (X, zeros (size (X)));
    if (! iscomplex (Xc))
      failures{end+1} = 'complex(X, 0) did not stay complex';
    end
    cc = analysisgate (Xc);
    if (max (abs (cc - c)) > 16 * bw * eps * max (abs (c)))
      failures{end+1} = sprintf (['analysisgate, bw %d: complex matrix with zero imaginary ' ...
                                  'part differs from the real one by %.3g at index %d'], ...
                                 bw, worst (cc, c));
    end
  end

  % ---- round trips (19, 20, 21, 33: plans at odd and even region offsets) ----
  for bw = [1:8 16 19 20 21 33 64]
    x = complex (randn (bw^2, 1), randn (bw^2, 1));
    y = analysisgate (synthgate (x));
    if (max (abs (y - x)) > 32 * (bw + 1) * eps * max (abs (x)))
      failures{end+1} = sprintf ('analysisgate(synthgate(x)), bw %d: error %.3g at index %d', ...
                                 bw, worst (y, x));
    end
  end

  % ---- the library called directly, on the same arrays -----------------------
  for bw = [3 8 20]
    x = complex (randn (bw^2, 1), randn (bw^2, 1));
    X = complex (randn (2*bw), randn (2*bw));
    R = randn (2*bw);
    r = randn (bw^2, 1);
    % {what, plug-in result, direct result}
    runs = {
      'synthgate, complex column', synthgate(x),    run_direct(direct, 'synthesis', bw, 0, x)
      'synthgate, real column',    synthgate(r),    run_direct(direct, 'synthesis', bw, 0, r)
      'analysisgate, complex',     analysisgate(X), run_direct(direct, 'analysis', bw, 0, X)
      'analysisgate, real',        analysisgate(R), run_direct(direct, 'analysis', bw, 1, R)
    };
    for i = 1:rows (runs)
      [what, got, want] = runs{i, :};
      if (! isequal (size (got), size (want)) ...
          || max (abs (got(:) - want(:))) > 4 * eps * max (abs (want(:))))
        failures{end+1} = sprintf ('%s, bw %d: differs from the library called directly', ...
                                   what, bw);
      end
    end
  end

  % ---- inputs unchanged (real ones are lent to the plug-in, not copied) ------
  bw = 6;
  inputs = {
    'synthgate',    @synthgate,    randn(bw^2, 1)
    'synthgate',    @synthgate,    complex(randn(bw^2, 1), randn(bw^2, 1))
    'analysisgate', @analysisgate, randn(2*bw)
    'analysisgate', @analysisgate, complex(randn(2*bw), randn(2*bw))
  };
  for i = 1:rows (inputs)
    [name, g, v] = inputs{i, :};
    kept = v + 0;  % a copy of its own, not a shared reference
    g (v);
    if (! isequal (v, kept))
      failures{end+1} = sprintf ('%s changed its %s input', name, ...
                                 merge (iscomplex (kept), 'complex', 'real'));
    end
  end

  report (failures, 'gateway_values');
end

% Position of f(l, m) in the order-packed column, counted from 0.
function k = tesserindex (m, l, bw)
  if (m >= 0)
    k = m*bw - m*(m-1)/2 + (l - m);
  else
    k = (bw-1)*(bw+2)/2 + (bw-1+m)*(bw+m)/2 + l + m + 1;
  end
end

% The harmonic P(l, |m|)(cos theta) e^(i m phi) / sqrt(2 pi), times (-1)^m for
% m < 0, on the grid as a plug-in matrix: element (r, c) at longitude
% phi = pi (r-1) / bw and colatitude theta = (2c-1) pi / (4bw).
function Y = harmonic (l, m, bw)
  theta = (2*(0:2*bw-1) + 1) * pi / (4*bw);
  phi = pi * (0:2*bw-1)' / bw;
  a = abs (m);
  P = legendre (l, cos (theta), 'norm');
  p = (-1)^a * P(a+1, :);
  Y = exp (1i * m * phi) * p / sqrt (2*pi);
  if (m < 0)
    Y = (-1)^m * Y;
  end
end

% The library's result for the same input, through the program `direct`.
function out = run_direct(direct, kind, bw, real_data, in)
  fin = [tempname() '.in'];
  fout = [tempname() '.out'];
  fid = fopen (fin, 'wb');
  fwrite (fid, [real(in(:)); imag(in(:))], 'double');
  fclose (fid);
  [status, text] = system (sprintf ('"%s" %s %d %d "%s" "%s"', direct, kind, bw, real_data, ...
                                    fin, fout));
  delete (fin);
  if (status != 0)
    error ('gateway_values: %s failed: %s', direct, text);
  end
  fid = fopen (fout, 'rb');
  parts = fread (fid, Inf, 'double');
  fclose (fid);
  delete (fout);
  n = numel (parts) / 2;
  out = complex (parts(1:n), parts(n+1:end));
  if (strcmp (kind, 'synthesis'))
    out = reshape (out, 2*bw, 2*bw);
  end
end

function [err, k] = worst (got, want)
  [err, k] = max (abs (got(:) - want(:)));
end
