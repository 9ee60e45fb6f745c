int dummy_unit;
