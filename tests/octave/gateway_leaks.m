% Repeated calls of synthgate and analysisgate keep nothing: the resident size
% of the Octave process after 1000 calls of each (real and complex inputs,
% normal and error ends) stays within a small bound of its size before, and
% after 10000 calls of each with complex input within a tight one. Blocks
% from the host's allocator would be reclaimed by Octave anyway; what this
% catches is what the host cannot reclaim, such as FFTW plans left alive or
% the host's own memory kept by the order of the plug-in's calls.
function gateway_leaks ()
  bw = 16;
  randn ('state', 7);
  x = complex (randn (bw^2, 1), randn (bw^2, 1));
  r = randn (bw^2, 1);
  X = complex (randn (2*bw), randn (2*bw));
  R = randn (2*bw);

  calls = @() run_calls (x, r, X, R);
  for i = 1:50       % let the allocator and FFTW's first-call state settle
    calls ();
  end
  before = resident_bytes ();
  for i = 1:1000
    calls ();
  end
  grown = resident_bytes () - before;

  bound = 2 * 2^20;
  printf ('gateway_leaks: resident size grew by %d bytes over 1000 rounds\n', grown);
  if (grown > bound)
    error ('gateway_leaks: resident size grew by %d bytes (bound %d) over 1000 rounds', ...
           grown, bound);
  end

  % Complex input on its own, many times over: the host splits its parts for
  % the plug-in, and a wrong order of the plug-in's calls keeps over a
  % hundred bytes per call.
  xs = complex (randn (16, 1), randn (16, 1));
  Xs = complex (randn (8), randn (8));
  calls = 10000;
  bound = 128 * 1024;
  for i = 1:200
    synthgate (xs);
    analysisgate (Xs);
  end
  for g = {@synthgate, xs; @analysisgate, Xs}'
    [f, input] = g{:};
    before = resident_bytes ();
    for i = 1:calls
      f (input);
    end
    grown = resident_bytes () - before;
    printf ('gateway_leaks: %s, complex input: resident size grew by %d bytes over %d calls\n', ...
            func2str (f), grown, calls);
    if (grown > bound)
      error ('gateway_leaks: %s with complex input grew by %d bytes (bound %d) over %d calls', ...
             func2str (f), grown, bound, calls);
    end
  end
  printf ('gateway_leaks: all passed\n');
end

function run_calls (x, r, X, R)
  synthgate (x);
  synthgate (r);
  analysisgate (X);
  analysisgate (R);
  try
    synthgate (ones (5, 1));
  catch
  end
  try
    analysisgate (ones (4, 6));
  catch
  end
end

% Resident pages of this process (second field of /proc/self/statm), in bytes.
function n = resident_bytes ()
  fid = fopen ('/proc/self/statm', 'r');
  fields = fscanf (fid, '%d');
  fclose (fid);
  n = fields(2) * 4096;
end
