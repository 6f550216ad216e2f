% synthgate and analysisgate short of memory. FFTW aborts when it cannot
% allocate, and with it the whole Octave process; the plug-ins make sure it
% never has to. Each step loads a fresh copy of a plug-in (so that its FFTW
% starts from nothing, as in a new Octave process), caps the process's
% address space at its present size plus a headroom (aslimit), calls it and
% lifts the cap: the call returns the uncapped result or fails with "Error in
% allocating memory", from no headroom up to success, and the Octave process
% goes on.
function gateway_memory (plugin_dir)
  failures = {};
  randn ('state', 31);
  bw = 16;
  coeffs = complex (randn (bw^2, 1), randn (bw^2, 1));  % the host splits its parts
  samples = randn (2*bw);                              % the plug-in makes a zero part
  cases = {'synthgate', coeffs; 'analysisgate', samples};
  step = 32 * 1024;
  top = 4 * 2^20;
  copies = tempname ();
  mkdir (copies);
  addpath (copies);
  for c = 1:rows (cases)
    [name, x] = cases{c, :};
    want = feval (name, x);
    own = 0;
    last = '';
    k = 0;
    for headroom = 0:step:top
      k++;
      copy = sprintf ('%s_%d', name, k);
      copyfile (fullfile (plugin_dir, [name '.mex']), fullfile (copies, [copy '.mex']));
      try
        feval (copy);  % loads it and fails on the count of inputs, before any FFTW call
      catch
      end
      aslimit (headroom);
      try
        y = feval (copy, x);
        aslimit ();
        last = 'result';
        if (! isequal (y, want))
          failures{end+1} = sprintf ('%s, %d KiB headroom: a different result', ...
                                     name, headroom / 1024);
        end
      catch err
        aslimit ();
        last = err.message;
        if (strcmp (err.message, [copy ': Error in allocating memory']))
          own++;
        else
          failures{end+1} = sprintf ('%s, %d KiB headroom: "%s"', name, headroom / 1024, ...
                                     err.message);
        end
      end
      clear (copy);
      delete (fullfile (copies, [copy '.mex']));
      if (strcmp (last, 'result'))
        break;
      end
    end
    printf ('gateway_memory: %s failed cleanly %d times, then succeeded at %d KiB headroom\n', ...
            name, own, headroom / 1024);
    if (! strcmp (last, 'result'))
      failures{end+1} = sprintf ('%s: no success up to %d KiB headroom', name, top / 1024);
    end
    if (own == 0)
      failures{end+1} = sprintf ('%s: no step was short of memory', name);
    end
  end
  rmpath (copies);
  rmdir (copies);
  report (failures, 'gateway_memory');
end
