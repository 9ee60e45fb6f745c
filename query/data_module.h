#pragma once
// The data module: the database connection VELMORANT and the query Qry1 bound to it.
// Building it sets both up; nothing connects before the first prepare.

#include "query/database.h"
#include "query/query.h"

class Tdm1 {
 public:
  Tdm1();
  Tdm1(const Tdm1&) = delete;
  Tdm1& operator=(const Tdm1&) = delete;

  Database VELMORANT;
  Query Qry1;
};
