#pragma once
// System messages (broadcasts) pushed by the server, kept in arrival order.
#include <cstdint>
#include <string>

#include "Public/USerializer.h"

class TMailItem : public TRecord<TMailItem, TCollectionDBItem> {
 public:
  std::string content;  // the text, several lines
  int32_t cType = 0;
  double dt = 0;  // sending time
  double dtEnd = 0;
  double dtStart = 0;
  int32_t FId = 0;
  int32_t itype = 0;
  std::string mailfrom;
  std::string mailto;
  std::string remark;
  int32_t sendok = 0;
  int32_t state = 0;
  std::string subject;

  static const TPropertyTable& PropertyTable();
};

class TMails : public TCollectionOf<TMailItem, TCollectionDBEx> {
 public:
  TMails();
};
