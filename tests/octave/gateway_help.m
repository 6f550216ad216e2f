% The help of synthgate and analysisgate as the M-files beside the plug-ins in
% plugin_dir (the build tree or an installed folder) give it: `help` names the
% .mex there and prints the M-file's text, with its call form and index
% formulas, and quoting every message that the plug-in gives for a bad call;
% a call still reaches the plug-in, with the values that the help's example
% and grid describe. Each failure is printed; the function errors at the end
% if any.
function gateway_help (plugin_dir)
  failures = {};
  folder = canonicalize_file_name (plugin_dir);
  bw_limit = 'bw = 1 .. 1817 (SPHTRANS_MAX_BW';
  index_lines = {'m >= 0:  k = m*bw - m*(m-1)/2 + (l - m) + 1', ...
                 'm <  0:  k = (bw-1)*(bw+2)/2 + (bw-1+m)*(bw+m)/2 + l + m + 2'};

  % {plug-in, call form, bad calls whose messages the help must quote}
  gateways = {
    'synthgate', 'S = synthgate(c)', {
      @() two_outputs(@synthgate), @() synthgate(), @() synthgate(1, 1), ...
      @() synthgate(single(1)), @() synthgate(ones(1, 4)), @() synthgate(zeros(0, 1)), ...
      @() synthgate(zeros(1818^2, 1))}
    'analysisgate', 'c = analysisgate(S)', {
      @() two_outputs(@analysisgate), @() analysisgate(), @() analysisgate(1, 1), ...
      @() analysisgate(sparse(ones(2))), @() analysisgate(ones(3)), ...
      @() analysisgate(zeros(0, 0)), @() analysisgate(zeros(2*1818))}
  };
  for g = 1:rows (gateways)
    [name, form, bad_calls] = gateways{g, :};
    mex_file = fullfile (folder, [name '.mex']);
    if (! strcmp (canonicalize_file_name (which (name)), mex_file))
      failures{end+1} = sprintf ('%s resolves to "%s", expected "%s"', name, which (name), ...
                                 mex_file);
    end
    shown = evalc (sprintf ('help %s', name));
    wanted = [{sprintf('from the file %s', mex_file), sprintf('\n%s  ', upper (name)), ...
               form, bw_limit, '"Error in allocating memory"'}, index_lines];
    for i = 1:numel (bad_calls)
      wanted{end+1} = ['"' message_of(bad_calls{i}, name) '"'];
    end
    for i = 1:numel (wanted)
      if (isempty (strfind (shown, wanted{i})))
        failures{end+1} = sprintf ('help %s does not show ''%s''', name, wanted{i});
      end
    end
  end

  % The example: the harmonic of degree 1 and order 1 at bw = 2 (element 3),
  % sampled on the grid as the help states it.
  bw = 2;
  [col, row] = meshgrid (1:2*bw, 1:2*bw);
  theta = (2*col - 1) * pi / (4*bw);
  phi = (row - 1) * pi / bw;
  Y11 = -sqrt (3) / 2 * sin (theta) .* exp (1i * phi) / sqrt (2*pi);
  tol = 16 * eps;  % relative to the largest expected magnitude, at least 1
  % {what, result, expected}
  values = {
    'synthgate(1)',                  synthgate(1),            ones(2) / sqrt(4*pi)
    'synthgate([0; 0; 1; 0])',       synthgate([0; 0; 1; 0]), Y11
    'analysisgate(ones(2))',         analysisgate(ones(2)),   sqrt(4*pi)
    'analysisgate(the harmonic Y11)', analysisgate(Y11),      [0; 0; 1; 0]
  };
  for i = 1:rows (values)
    [what, got, want] = values{i, :};
    if (! isequal (size (got), size (want)) ...
        || max (abs (got(:) - want(:))) > tol * max (1, max (abs (want(:)))))
      failures{end+1} = sprintf ('%s in %s: %s, expected %s', what, folder, ...
                                 mat2str (got, 4), mat2str (want, 4));
    end
  end
  if (! iscomplex (synthgate ([0; 0; 1; 0])))
    failures{end+1} = 'synthgate([0; 0; 1; 0]) is not complex';
  end

  report (failures, 'gateway_help');
end

function two_outputs (g)
  [a, b] = g (1);
end

% The message of a call that must fail, without the host's "name: " prefix.
function text = message_of (f, name)
  text = '(no error)';
  try
    f ();
  catch err
    text = regexprep (err.message, ['^' name ': '], '');
  end
end
