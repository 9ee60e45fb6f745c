/*
 * Builds the data module: Qry1 bound to VELMORANT, whose database is "ZRDB".
 */
#include "query/data_module.h"

Tdm1::Tdm1() : Qry1("Qry1", VELMORANT) { VELMORANT.DatabaseName = "ZRDB"; }
