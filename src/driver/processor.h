// The document processor: options, connection, the processing loop, output
// and check mode.
#ifndef ZARQUEL_DRIVER_PROCESSOR_H_
#define ZARQUEL_DRIVER_PROCESSOR_H_

// Processes the documents named in argv (or standard input); returns the exit
// status: 0 when all went well; 1 after -h or -?, when the expected file of
// -C cannot be read, and with --check when a file would change; the run's
// failure status (1, 2 with --check) after an invalid argument, a skipped
// document, a processor that stopped the run, or a warning under --strict.
// Other errors leave as std::runtime_error, but with --check, where they are
// reported here and give 2. A signal leaves as Interrupted, naming the
// document in progress.
int processor_main(int argc, char** argv);

#endif  // ZARQUEL_DRIVER_PROCESSOR_H_
