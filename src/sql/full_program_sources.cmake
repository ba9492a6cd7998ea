# The sources, in this folder, that only the full program builds: its choice
# of connection, the PostgreSQL backend and the run-time loader of libpq.
# The top-level build and the fuzz build (which leaves them out) read this
# one list.
set(ZQ_FULL_PROGRAM_SOURCES backend_choice_full.cc pg_database.cc libpq_library.cc)
