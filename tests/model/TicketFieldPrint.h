#pragma once
// Failed expectations on a ticket field name it ("stop", not "4-byte object").
#include <ostream>

#include "model/UTradeRules.h"

inline void PrintTo(TTicketField field, std::ostream* os) {
  switch (field) {
    case TTicketField::None:
      *os << "none";
      return;
    case TTicketField::Quantity:
      *os << "quantity";
      return;
    case TTicketField::OrderPrice:
      *os << "order price";
      return;
    case TTicketField::Stop:
      *os << "stop";
      return;
    case TTicketField::Limit:
      *os << "limit";
      return;
  }
  *os << "field " << static_cast<int>(field);
}
