#pragma once
// The practice-account registration form's rules: which field is wrong
// first, and the customer record a valid form asks the server to create.
#include <string>

class TCustomerItem;

struct TRegistrationFields {
  std::string Name, IdCard, Area, Tel, Mobile, Email, Address;
};

// In the order the form checks them; None when every field passes.
enum class TRegistrationField { None, Name, Area, IdCard, Email, Address, Tel, Mobile };

// Name, area, e-mail and address must not be blank; the identity number is
// 18 digits or letters up to X; both telephone numbers more than 6 digits or
// hyphens (all judged trimmed).
TRegistrationField FirstInvalidRegistrationField(const TRegistrationFields& fields);

// A new practice customer: no account id yet, trading and funds allowed.
void FillRegistrationCustomer(const TRegistrationFields& fields, TCustomerItem& customer);
