% Prints each failure on standard error and raises an error naming the test
% when there are any; otherwise reports that the test passed.
function report (failures, test)
  for i = 1:numel (failures)
    fprintf (2, '%s\n', failures{i});
  end
  if (! isempty (failures))
    error ('%s: %d failures', test, numel (failures));
  end
  printf ('%s: all passed\n', test);
end
