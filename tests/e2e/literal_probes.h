#pragma once
// Values that try to leave the string literal they stand in, and the checks that they stay
// inside it under one connection setting: through $parm01 (the terminal name) and through
// $parm02 (list values of GETFIR1). Every probe that the tool does not refuse is stored, so
// finding exactly its own row, with its bytes as typed, shows that it stayed a literal.

#include <string>
#include <vector>

#include "harness.h"
#include "stored_values.h"

// A connection setting: the engine's data source lines and what its literals take.
struct LiteralSetting {
  const char* name;
  std::vector<std::string> dsn_extra;
  std::string set_name;  // the character set as the server names it
  // A character of the set; one whose last byte is 0x5C (a backslash) where the set has
  // such characters.
  std::string character;
  // A lead byte, which before a quote or at the end of a value is no text of the set;
  // empty when the tool takes every byte sequence.
  std::string invalid;
  bool escapes;  // whether backslashes escape in the connection's literals
};

void PrintTo(const LiteralSetting& setting, std::ostream* os);

// A database of one engine, reached through the data source "DB" with the setting's lines.
class ProbeDatabase {
 public:
  virtual ~ProbeDatabase() = default;
  virtual const std::string& db_system() const = 0;
  virtual void Exec(const std::string& sql) const = 0;
  // The rows of `sql`, one a line.
  virtual std::string Query(const std::string& sql) const = 0;
  // An SQL expression for the text that `bytes` spell in the setting's character set.
  virtual std::string TextOf(const std::string& bytes) const = 0;
  // An SQL expression for `bytes` as a binary value, which the tool reads unchanged.
  virtual std::string BytesOf(const std::string& bytes) const = 0;
  virtual const char* TextType() const = 0;
  virtual const char* BytesType() const = 0;
};

// Each probe as the terminal name of a run of its own: a probe that is valid text finds
// exactly its own row; one that is not is refused at the open, and the statement never runs.
void CheckTerminalNameProbes(ToolTree& tree, const ProbeDatabase& db,
                             const LiteralSetting& setting);

// All probes as the list values of one run: each valid one finds exactly its own row, each
// other one fails its statement run at the open, and the run goes on.
void CheckListValueProbes(ToolTree& tree, const ProbeDatabase& db, const LiteralSetting& setting);
