/*
 * Checks the registration texts in the enum's order and fills a new customer record from them.
 */
#include "ui/account/URegistrationCheck.h"

#include "Public/UStrings.h"
#include "model/UCustomers.h"

TRegistrationField FirstInvalidRegistrationField(const TRegistrationFields& f) {
  if (Trim(f.Name).empty()) return TRegistrationField::Name;
  if (Trim(f.Area).empty()) return TRegistrationField::Area;
  // The identity number is checked after the area, although the form shows it before.
  if (!IsIdCardNo(Trim(f.IdCard))) return TRegistrationField::IdCard;
  if (Trim(f.Email).empty()) return TRegistrationField::Email;
  if (Trim(f.Address).empty()) return TRegistrationField::Address;
  if (!IsPhoneNo(Trim(f.Tel))) return TRegistrationField::Tel;
  if (!IsPhoneNo(Trim(f.Mobile))) return TRegistrationField::Mobile;
  return TRegistrationField::None;
}

void FillRegistrationCustomer(const TRegistrationFields& f, TCustomerItem& c) {
  c.CustId.clear();
  // Only the name is trimmed. The other fields are stored as typed, spaces included.
  c.FirstName = Trim(f.Name);
  c.itype = 0;
  c.IDCard = f.IdCard;
  c.Area = f.Area;
  c.Address = f.Address;
  c.Tel = f.Tel;
  c.Mobile = f.Mobile;
  c.Email = f.Email;
  c.bCanFund = 1;
  c.bCanTrade = 1;
}
