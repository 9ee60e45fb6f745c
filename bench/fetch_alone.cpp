// The fetch on its own: runs a statement through the tool's own query layer (the data
// module, its connection and query), reads every row and every field's text, and
// discards them; no line is built, sorted or written. bench/run.sh sets the tool's time
// beside this one.
//
//   fetch_alone DATA_SOURCE USER PASSWORD STATEMENT

#include <clocale>
#include <cstdio>
#include <string>

#include "query/data_module.h"
#include "query/database_error.h"

namespace {

void SetEntry(Database& database, const std::string& prefix, const std::string& value) {
  for (int i = 0; i < database.ParamCount(); ++i) {
    if (database.Param(i).rfind(prefix, 0) == 0) database.SetParam(i, prefix + value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fetch_alone DATA_SOURCE USER PASSWORD STATEMENT\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  try {
    Tdm1 dm1;
    SetEntry(dm1.VELMORANT, "USER NAME=", argv[2]);
    SetEntry(dm1.VELMORANT, "PASSWORD=", argv[3]);
    dm1.VELMORANT.SetAliasName(argv[1]);
    Query& query = dm1.Qry1;
    query.AddSql(argv[4]);
    query.Prepare();
    query.Open();
    unsigned long long rows = 0;
    unsigned long long bytes = 0;
    for (bool row = query.FindFirst(); row; row = query.FindNext()) {
      ++rows;
      for (int i = 0; i < query.FieldCount(); ++i) bytes += query.Fields(i).Text().size();
    }
    std::printf("%llu rows, %llu bytes of field texts\n", rows, bytes);
  } catch (const EDatabaseError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
