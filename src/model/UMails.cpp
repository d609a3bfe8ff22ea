/*
 * Gives the system message record its serialised property table, which extends the base database
 * item's table, and names the message collection.
 */
#include "model/UMails.h"

const TPropertyTable& TMailItem::PropertyTable() {
  using T = TMailItem;
  constexpr TPropKind kDateTime = TPropKind::DateTime;
  // The table is built once, on the first call, as a function-local static; dt and its two bounds
  // are tagged with the date-time kind.
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TMailItem", &TCollectionDBItem::PropertyTable())
          .Add<&T::content>("content")
          .Add<&T::cType>("cType")
          .Add<&T::dt, kDateTime>("dt")
          .Add<&T::dtEnd, kDateTime>("dtEnd")
          .Add<&T::dtStart, kDateTime>("dtStart")
          .Add<&T::FId>("FId")
          .Add<&T::itype>("itype")
          .Add<&T::mailfrom>("mailfrom")
          .Add<&T::mailto>("mailto")
          .Add<&T::remark>("remark")
          .Add<&T::sendok>("sendok")
          .Add<&T::state>("state")
          .Add<&T::subject>("subject")
          .Build();
  return table;
}

TMails::TMails() : TCollectionOf("TMails") {}
