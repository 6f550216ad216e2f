% The checks of synthgate and analysisgate as MATLAB code meets them: the
% argument counts, the class and shape tests with their exact messages, the
% empty input, the output sizes for bw = 1, 2, 3, and a call with no output
% requested. Each failure is printed; the function errors at the end if any.
function gateway_checks ()
  failures = {};

  count_out = 'Too many output arguments.';
  few_in = 'Not enough input arguments.';
  many_in = 'Too many input arguments.';
  class_msg = 'Input must be a full double array!';
  column_msg = 'Input must be a bandwidth^2 x 1 column vector!';
  square_msg = 'Input must be a 2*bandwidth x 2*bandwidth square matrix!';
  empty_msg = 'Input must not be empty!';

  % {gateway, call, expected message, what}
  cases = {
    'synthgate',    @() two_outputs(@synthgate),               count_out,  'two outputs, one input'
    'synthgate',    @() two_outputs_no_input(@synthgate),      count_out,  'two outputs, no input'
    'synthgate',    @() synthgate(),                           few_in,     'no input'
    'synthgate',    @() synthgate(ones(4, 1), ones(4, 1)),     many_in,    'two inputs'
    'synthgate',    @() synthgate(ones(1, 4)),                 column_msg, '1 x 4 row'
    'synthgate',    @() synthgate(ones(5, 1)),                 column_msg, '5 x 1 column'
    'synthgate',    @() synthgate(ones(15, 1)),                column_msg, '15 x 1 column'
    'synthgate',    @() synthgate(ones(4, 1, 2)),              column_msg, '4 x 1 x 2 array'
    'synthgate',    @() synthgate(ones(4, 2)),                 column_msg, '4 x 2 matrix'
    'synthgate',    @() synthgate([]),                         column_msg, '0 x 0 matrix'
    'synthgate',    @() synthgate(zeros(0, 1)),                empty_msg,  '0 x 1 column'
    'synthgate',    @() synthgate(sparse(ones(4, 1))),         class_msg,  'sparse column'
    'synthgate',    @() synthgate(single(ones(4, 1))),         class_msg,  'single column'
    'synthgate',    @() synthgate(single(ones(4, 1)) * 1i),    class_msg,  'complex single column'
    'synthgate',    @() synthgate(int32(ones(4, 1))),          class_msg,  'int32 column'
    'synthgate',    @() synthgate(true(4, 1)),                 class_msg,  'logical column'
    'synthgate',    @() synthgate(['abcd']'),                  class_msg,  'char column'
    'synthgate',    @() synthgate({1; 2; 3; 4}),               class_msg,  'cell column'
    'synthgate',    @() synthgate(struct('a', {1; 2; 3; 4})),  class_msg,  'struct column'
    'analysisgate', @() two_outputs(@analysisgate),            count_out,  'two outputs, one input'
    'analysisgate', @() two_outputs_no_input(@analysisgate),   count_out,  'two outputs, no input'
    'analysisgate', @() analysisgate(),                        few_in,     'no input'
    'analysisgate', @() analysisgate(ones(4), ones(4)),        many_in,    'two inputs'
    'analysisgate', @() analysisgate(ones(5)),                 square_msg, '5 x 5 matrix'
    'analysisgate', @() analysisgate(ones(4, 6)),              square_msg, '4 x 6 matrix'
    'analysisgate', @() analysisgate(ones(4, 4, 2)),           square_msg, '4 x 4 x 2 array'
    'analysisgate', @() analysisgate(ones(1, 1)),              square_msg, '1 x 1 matrix'
    'analysisgate', @() analysisgate(zeros(0, 0)),             empty_msg,  '0 x 0 matrix'
    'analysisgate', @() analysisgate(sparse(ones(4))),         class_msg,  'sparse matrix'
    'analysisgate', @() analysisgate(single(ones(4))),         class_msg,  'single matrix'
    'analysisgate', @() analysisgate(uint8(ones(4))),          class_msg,  'uint8 matrix'
    'analysisgate', @() analysisgate(true(4)),                 class_msg,  'logical matrix'
    'analysisgate', @() analysisgate(repmat('abcd', 4, 1)),    class_msg,  'char matrix'
    'analysisgate', @() analysisgate(num2cell(ones(4))),       class_msg,  'cell matrix'
  };
  for i = 1:rows (cases)
    [name, f, want, what] = cases{i, :};
    failures = expect_error (failures, name, f, want, what);
  end

  % Output sizes; a real column with nonzero order-1 coefficients gives
  % samples with an imaginary part (the column counts as complex data).
  sizes = {
    'synthgate',    @() synthgate(1),                [2 2]
    'synthgate',    @() synthgate(ones(4, 1)),       [4 4]
    'synthgate',    @() synthgate(ones(9, 1)),       [6 6]
    'analysisgate', @() analysisgate(ones(2)),       [1 1]
    'analysisgate', @() analysisgate(ones(4)),       [4 1]
    'analysisgate', @() analysisgate(ones(6)),       [9 1]
  };
  for i = 1:rows (sizes)
    [name, f, want] = sizes{i, :};
    got = size (f ());
    if (! isequal (got, want))
      failures{end+1} = sprintf ('%s: output size %s, expected %s', name, mat2str (got), ...
                                 mat2str (want));
    end
  end
  if (! iscomplex (synthgate (ones (4, 1))))
    failures{end+1} = 'synthgate(ones(4, 1)): samples have no imaginary part';
  end

  % An Octave diagonal matrix reaches the plug-in as a full double matrix.
  if (! isequal (analysisgate (eye (4)), analysisgate (full (eye (4)))))
    failures{end+1} = 'analysisgate(eye(4)) differs from analysisgate(full(eye(4)))';
  end

  % A call as a statement has nlhs = 0 and still returns its result in ans.
  x = (1:9)' + 1i * (9:-1:1)';
  synthgate (x);
  if (! isequal (ans, synthgate (x)))
    failures{end+1} = 'synthgate called with nlhs = 0: ans is not the samples';
  end
  S = reshape (1:36, 6, 6);
  analysisgate (S);
  if (! isequal (ans, analysisgate (S)))
    failures{end+1} = 'analysisgate called with nlhs = 0: ans is not the coefficients';
  end

  report (failures, 'gateway_checks');
end

function two_outputs (g)
  [a, b] = g (1);
end

function two_outputs_no_input (g)
  [a, b] = g ();
end

% The host prefixes each message with the plug-in's name and ": ".
function failures = expect_error (failures, name, f, want, what)
  try
    f ();
    failures{end+1} = sprintf ('%s, %s: no error, expected "%s"', name, what, want);
  catch err
    prefix = [name ': '];
    if (! strncmp (err.message, prefix, numel (prefix)) ...
        || ! strcmp (err.message(numel (prefix)+1:end), want))
      failures{end+1} = sprintf ('%s, %s: error "%s", expected "%s%s"', name, what, ...
                                 err.message, prefix, want);
    end
  end
end
