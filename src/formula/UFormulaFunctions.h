#pragma once
// The built-in names of the formula language in registration order: the
// keywords and series names (no handler), then the functions with their
// handlers. One table feeds the function table and the editor's name list.
#include <vector>

#include "formula/UFunclist.h"

struct TBuiltin {
  const char* Name;         // lower case
  TFormulaHandler Handler;  // null for keywords and series names
  const char* Arguments;    // the argument kinds, for the help ("X,N")
  TDependence Dependence;   // how bar i depends on earlier (or later) bars
};

const std::vector<TBuiltin>& Builtins();
