// The document processor: options, connection, the processing loop, output
// and check mode. Errors leave as std::runtime_error.
#ifndef ZARQUEL_DRIVER_PROCESSOR_H_
#define ZARQUEL_DRIVER_PROCESSOR_H_

// Processes the documents named in argv (or standard input); returns the exit
// status: 0, or 1 after an invalid argument, -h, a skipped document, or an
// unreadable expected file in check mode (2 for these with --check), or the
// failure status of a run that a processor stopped.
int processor_main(int argc, char** argv);

#endif  // ZARQUEL_DRIVER_PROCESSOR_H_
