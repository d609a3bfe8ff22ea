/*
 * Shows one customer's account number, name and figures in a two-column grid backed by
 * TAccountGridModel. A customer change refills every row through Fill(true), and a tick refills
 * only the figures through Fill(false). Both go through one recursive lock. Titles come from class
 * resources, and the built-in texts are the fallback.
 */
#include "ui/grids/UQvAccountInfoGrid.h"

#include <QHeaderView>
#include <cstdio>

#include "model/UCustomers.h"
#include "ui/UColumnFit.h"

TQvAccountInfoGrid::TQvAccountInfoGrid(QWidget* parent)
    : TQvColGrid(new TAccountGridModel, "TQvAccountInfoGrid", parent),
      rows_(static_cast<TAccountGridModel*>(&Model())) {
  FitColumnsToTexts(*this);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A short window scrolls the figures rather than cutting them off.
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TQvAccountInfoGrid::SetCustomer(TCustomerItem* customer) {
  customer_ = customer;
  // Refresh passes true, so the account number and name are taken along with the figures.
  Refresh();
}

void TQvAccountInfoGrid::Refresh() { Fill(true); }

void TQvAccountInfoGrid::ApplyTick() { Fill(false); }

void TQvAccountInfoGrid::Fill(bool withAccount) {
  // Fills from ticks and from customer changes are serialized. Without a customer nothing is
  // filled, and the cells keep what they showed.
  std::lock_guard gridLock(lock_);
  if (customer_) rows_->Fill(*customer_, withAccount);
}

void TQvAccountInfoGrid::LoadTitles() {
  const auto title = [this](int i, const char* builtIn) {
    char key[64];
    // For a class id "X" and row 3 the key is "X_GridTitle(3)". Index 0 names the header cell, and
    // indexes 1 to 7 are the figure rows' own numbers.
    std::snprintf(key, sizeof key, "%s_GridTitle(%d)", ResClassId().c_str(), i);
    return QString::fromStdString(ClassResText(key, builtIn));
  };
  rows_->SetColTitle(TAccountGridModel::colLabel,
                     title(0, rows_->Column(TAccountGridModel::colLabel).Title));
  for (int row = TAccountGridModel::rowBalance; row < TAccountGridModel::kRowCount; ++row)
    rows_->SetLabel(row, title(row, TAccountGridModel::BuiltInLabel(row)));
}

void TQvAccountInfoGrid::ApplyLook(const TGridLook& look) {
  TGridLook own = look;
  // Only the blue look changes the header height; every other look passes through unchanged.
  if (look.Kind == TGridLook::TKind::Blue) own.HeaderHeight = 22;
  TQvColGrid::ApplyLook(own);
  setSelectionMode(look.Kind == TGridLook::TKind::Blue ? NoSelection : SingleSelection);
  // The bold is applied to whatever header font is in place after the base look has been applied.
  QFont header = horizontalHeader()->font();
  header.setBold(true);
  horizontalHeader()->setFont(header);
}
