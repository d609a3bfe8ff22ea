#pragma once
// How the terminal shows an account report: the preview, or the designer
// when the configuration's debug flag asks for it. Both run modally while
// the report's datasets are alive.
#include <string>

#include "client/UAccountReports.h"

class QWidget;
class TSYSResources;

TReportPresenter ReportWindowPresenter(TSYSResources& resources, std::string appPath,
                                       QWidget* parent);
