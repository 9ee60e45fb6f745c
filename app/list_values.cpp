/*
 * Collects the list values for $parm02 and substitutes them one at a time. GetFirValues clears
 * FirCount and FirValues, then runs GETFIR1 and, only when that yields no row, GETFIR2. Each row's
 * first column is stored at position FirCount. SetParm02 then advances FirIndex through those
 * values.
 */
#include "app/list_values.h"

#include "app/get_ini_values.h"
#include "app/query_runner.h"
#include "app/run_state.h"
#include "query/data_module.h"

namespace {

constexpr int kNoListValue = 96;

// Runs the list statement of `section` with `value` for $parm01; a refusal of the
// statement file is passed on.
int CollectFrom(RunState& state, const char* section, std::string_view value) {
  int result = GetIniValues(state, section);
  if (result != 0) return result;
  // A fresh copy of the loaded statement, so that ReadFirst replaces $parm01 in it and not in an
  // earlier substitution.
  state.TempSqlStatement = state.SqlStatement;
  for (RowResult row = ReadFirst(state, value); row == kRowFound; row = ReadNext(state)) {
    ++state.FirCount;
    StoreFirValue(state);
  }
  return 0;
}

}  // namespace

int GetFirValues(RunState& state) {
  state.FirCount = 0;
  state.FirValues.clear();
  int result = CollectFrom(state, "GETFIR1", state.Terminalname);
  if (result != 0) return result;
  if (state.FirCount > 0) return 0;
  result = CollectFrom(state, "GETFIR2", "");
  if (result != 0) return result;
  return state.FirCount > 0 ? 0 : kNoListValue;
}

void StoreFirValue(RunState& state) {
  if (state.FirCount < 1) return;
  const size_t position = static_cast<size_t>(state.FirCount);
  // Grows the list so that index FirCount−1 exists; FirCount 3 with two values stored resizes to
  // three.
  if (state.FirValues.size() < position) state.FirValues.resize(position);
  state.FirValues[position - 1] = state.dm1->Qry1.Fields(0).Text();
}

void SetParm02(RunState& state) {
  ++state.FirIndex;
  state.TempSqlStatement = state.SqlStatement;
  // A FirIndex past the last value, or below 1, substitutes the empty text.
  const std::string& value =
      state.FirIndex >= 1 && static_cast<size_t>(state.FirIndex) <= state.FirValues.size()
          ? state.FirValues[static_cast<size_t>(state.FirIndex) - 1]
          : std::string();
  // SubstituteValue records a refusal only when none is held, so this value's refusal needs an
  // empty field.
  state.value_refusal.clear();
  state.Parm02Used = SubstituteValue(state, "$parm02", value) > 0;
}
