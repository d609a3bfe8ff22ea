#pragma once
// The names of the files the chart writes beside the program: pane and
// chart images, raw data and the data table. The parts come from the
// product list the server sends, so each part is made safe first: no name
// the server chooses can reach outside the application folder.
#include <string>
#include <string_view>

// `part` as one file-name component: path separators, characters no file
// name may hold, control characters, invalid UTF-8 and runs of dots become
// "_"; letters of any script stay. Never empty.
std::string SafeFileNamePart(std::string_view part);

// "<folder>/<name>_<symbol>.BMP" (the current pane) and "..._ALL.BMP" (the
// whole chart).
std::string PaneImagePath(const std::string& folder, std::string_view name,
                          std::string_view symbol);
std::string ChartImagePath(const std::string& folder, std::string_view name,
                           std::string_view symbol);
// "<folder>/<symbol>_<period>.bin", the current pane's raw data.
std::string RawDataPath(const std::string& folder, std::string_view symbol,
                        std::string_view period);
// "<folder>/<symbol>_<period>_<technical name>.txt", the pane's data table.
std::string DataTablePath(const std::string& folder, std::string_view symbol,
                          std::string_view period, std::string_view techName);
