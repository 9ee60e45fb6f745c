#pragma once
// The statement file: beside the executable (or in the directory that the build names for
// the statement files), named like it with the extension replaced by "." + database
// system + ".INI"; each section holds one statement in the keys
// SQL001, SQL002, ... whose values are joined with a blank before each.

#include <string>
#include <string_view>

#include "base/io_status.h"

// The statement file's name for the executable at `executable_path`; a non-empty
// `directory` takes the place of the executable's directory.
std::string StatementFileName(std::string_view executable_path, std::string_view db_sys,
                              std::string_view directory = {});

struct AssembledStatement {
  // A blank before every value and one after the last: " v1 v2 ".
  std::string text;
  // Whether the section has an SQL001 value.
  bool has_first_line = false;
  // Whether the file has the section.
  bool has_section = false;
  // The key whose value holds a NUL byte, where reading stopped: no statement text can carry
  // that byte (the driver would end the statement there), so the statement must not run.
  // Empty when no value read holds one.
  std::string nul_key;
  // Why the file could not be read (profile_file.h); success when it was.
  IoStatus failure;
};

// The statement of `section` in the statement file at `file`, its values whole, of any
// length. Reading stops at the first key without a value, after SQL999, and at a value that
// holds a NUL byte; a missing file or section gives the statement " ".
AssembledStatement AssembleStatement(const std::string& file, std::string_view section);
