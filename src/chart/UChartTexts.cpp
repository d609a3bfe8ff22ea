/*
 * Keeps one pointer to the resource object that chart captions are looked up in, and returns each
 * caption from its "Chart" scope. While no object is set, the Chinese default is returned.
 */
#include "chart/UChartTexts.h"

#include "Public/USYSResources.h"

namespace {
TSYSResources* chartResources = nullptr;
}  // namespace

void SetChartResources(TSYSResources* resources) {
  chartResources = resources;
}

std::string ChartText(const std::string& key, const std::string& chinese) {
  return chartResources ? chartResources->GetText("Chart", key, chinese) : chinese;
}

std::string ChartText(const std::string& key, const std::string& chinese,
                      const std::string& value) {
  std::string text = ChartText(key, chinese);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}
