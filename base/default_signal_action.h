#pragma once
// Ending the process by a signal as if the tool had installed no handler for it: for a
// handler that finds the signal is not its to handle, and for a run that ends as stopped by
// the signal it recorded.

// Puts the default action of `signal_number` back in place, unblocks the signal on the
// calling thread and raises it again. Async-signal-safe. Returns only where the default
// action does not end the process.
void RaiseWithDefaultAction(int signal_number);
