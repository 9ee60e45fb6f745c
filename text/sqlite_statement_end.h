#pragma once
// Where the text of a SQLite statement ends: behind its last token, before the white space,
// comments and semicolons that may follow it. SQLite ends a statement at its first `;` and
// reads `--` to the line end and `/*` to `*/` or to the end of the text as white space, so a
// statement file's `SELECT ...;  -- note` and `SELECT ... /* open` are one statement each.
// Quoted texts and names ('...', "...", `...`, [...]) are passed over whole.

#include <cstddef>
#include <string_view>

// The length of `statement` without what follows its last token.
size_t SqliteStatementEnd(std::string_view statement);
