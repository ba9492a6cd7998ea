// One import run: loads result lines into one SQL table.
#ifndef ZARQUEL_IMPORTER_IMPORT_DATA_H_
#define ZARQUEL_IMPORTER_IMPORT_DATA_H_

class ImportData {
 public:
  // `temporary` is the default for creating TEMPORARY tables.
  explicit ImportData(bool temporary);

  // Runs one import; argv[0] is the name shown in messages.
  int main(int argc, char** argv);

 private:
  bool temporary_table;
};

#endif  // ZARQUEL_IMPORTER_IMPORT_DATA_H_
