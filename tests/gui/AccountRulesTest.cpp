// The rules behind the account dialogs, without windows: the calculator's
// rows and the registration form's checks.
#include <gtest/gtest.h>

#include "model/UCustomers.h"
#include "ui/account/UCalcCFD.h"
#include "ui/account/URegistrationCheck.h"

namespace {

// Row 1 multiplies the value by the rate and row 2 divides by it. Rows 3 and 4 are a further pair,
// each the inverse of the other, so 1000 and 197247.854 map both ways at 6.135. Results come back
// rounded, since row 4 turns 1 into exactly 0.005. A zero rate, even padded with spaces, yields 0
// instead of failing, and a negative value passes through: -2 × 6.135 = -12.27.
TEST(CalcCFD, RowsAtTheWorkedRate) {
  struct Case {
    int Row;
    const char *Rate, *Value;
    double Result;
  } cases[] = {
      {1, "6.135", "1000", 6135},          {2, "6.135", "6135", 1000},
      {3, "6.135", "1000", 197247.854},    {4, "6.135", "197247.854", 1000},
      {2, "0", "100", 0},                  {3, "0", "100", 0},
      {4, " 0 ", "100", 0},                {1, "6.17", "1", 6.17},
      {4, "6.135", "1", 0.005},            {1, "6.135", "-2", -12.27},
  };
  for (const auto& c : cases) {
    // Starts at -1 so a Compute that leaves the output untouched cannot pass a case by accident.
    double result = -1;
    ASSERT_EQ(TCalcCFD::Compute(c.Row, c.Rate, c.Value, result), TCalcCFD::TVerdict::Ok)
        << c.Row << " " << c.Rate;
    EXPECT_DOUBLE_EQ(result, c.Result) << "row " << c.Row << " rate " << c.Rate;
  }
  double r = 0;
  TCalcCFD::Compute(3, "6.135", "1000", r);
  // The figure text has no thousands separator.
  EXPECT_EQ(TCalcCFD::FigureText(r), "197247.854");
}

TEST(CalcCFD, TextsThatAreNotNumbersComputeNothing) {
  // Empty text, letters, a comma as decimal mark, an overflowing exponent, nan and trailing junk
  // are each rejected as a bad rate.
  for (const char* rate : {"", "abc", "6,135", "1e999", "nan", "6.1x"}) {
    double result = 42;
    EXPECT_EQ(TCalcCFD::Compute(1, rate, "1000", result), TCalcCFD::TVerdict::BadRate) << rate;
    // A rejected rate leaves the output as it was.
    EXPECT_EQ(result, 42);
  }
  double result = 0;
  // A bad value is reported apart from a bad rate.
  EXPECT_EQ(TCalcCFD::Compute(1, "6.135", "x", result), TCalcCFD::TVerdict::BadValue);
}

TEST(CalcCFD, RateTextFallsBackToTheDefault) {
  // A zero rate falls back to the default text, and other rates print without trailing zeros.
  EXPECT_EQ(TCalcCFD::RateText(0), "6.135");
  EXPECT_EQ(TCalcCFD::RateText(6.8321), "6.8321");
  EXPECT_EQ(TCalcCFD::RateText(7), "7");
}

TEST(Registration, ChecksInTheFormOrder) {
  const TRegistrationFields good{"张三", "11010519491231002X", "北京", "010-1234567",
                                 "13800138000", "z@example.com", "长安街1号"};
  // ID card: surrounding spaces are ignored and 17 digits with a final X pass, while a final Y or
  // only 17 characters fail. A 6-digit telephone or mobile fails, a 4-hyphen-7 telephone passes,
  // and a telephone containing a letter fails.
  struct Case {
    const char* Name;
    void (*Change)(TRegistrationFields&);
    TRegistrationField Expected;
  } cases[] = {
      {"all good", [](TRegistrationFields&) {}, TRegistrationField::None},
      {"17 digits and an X", [](TRegistrationFields& f) { f.IdCard = " 11010519491231002X "; },
       TRegistrationField::None},
      {"17 digits and a Y", [](TRegistrationFields& f) { f.IdCard = "11010519491231002Y"; },
       TRegistrationField::IdCard},
      {"17 characters", [](TRegistrationFields& f) { f.IdCard = "11010519491231002"; },
       TRegistrationField::IdCard},
      {"telephone of 6 digits", [](TRegistrationFields& f) { f.Tel = "123456"; },
       TRegistrationField::Tel},
      {"telephone 4-hyphen-7", [](TRegistrationFields& f) { f.Tel = "0755-1234567"; },
       TRegistrationField::None},
      {"telephone with a letter", [](TRegistrationFields& f) { f.Tel = "0755-123456a"; },
       TRegistrationField::Tel},
      {"mobile of 6 digits", [](TRegistrationFields& f) { f.Mobile = "138001"; },
       TRegistrationField::Mobile},
      {"blank name first", [](TRegistrationFields& f) { f.Name = "  "; f.Tel = ""; },
       TRegistrationField::Name},
      {"area before identity", [](TRegistrationFields& f) { f.Area = ""; f.IdCard = ""; },
       TRegistrationField::Area},
      {"e-mail before address", [](TRegistrationFields& f) { f.Email = " "; f.Address = ""; },
       TRegistrationField::Email},
      {"address before telephone", [](TRegistrationFields& f) { f.Address = ""; f.Tel = ""; },
       TRegistrationField::Address},
  };
  // Each case starts from the good form and changes one or two fields. Where two fields are
  // broken, the expected field shows the check order: name first, area before identity, e-mail
  // before address, address before telephone.
  for (const auto& c : cases) {
    TRegistrationFields f = good;
    c.Change(f);
    EXPECT_EQ(FirstInvalidRegistrationField(f), c.Expected) << c.Name;
  }
}

TEST(Registration, NewPracticeCustomer) {
  TRegistrationFields f{" 张三 ", "11010519491231002x", "北京", "010-1234567", "13800138000",
                        "z@example.com", "长安街1号"};
  TCustomerItem c;
  c.CustId = "old";
  c.itype = 1;
  // Filling trims the name, clears the account number, resets itype to 0 and sets both the fund
  // and trade flags to 1. The identity number keeps its lower-case x.
  FillRegistrationCustomer(f, c);
  EXPECT_EQ(c.CustId, "");
  EXPECT_EQ(c.FirstName, "张三");
  EXPECT_EQ(c.IDCard, "11010519491231002x");
  EXPECT_EQ(c.itype, 0);
  EXPECT_EQ(c.bCanFund, 1);
  EXPECT_EQ(c.bCanTrade, 1);
  EXPECT_EQ(c.Tel, "010-1234567");
  EXPECT_EQ(c.Email, "z@example.com");
}

}  // namespace
