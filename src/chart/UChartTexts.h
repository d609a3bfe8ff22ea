#pragma once
// The chart's own captions (period names, the information board, the
// crosshair window, its messages) in the language chosen. The window layer
// hands the chart its resource strings; until then the Chinese texts stand.
#include <string>

class TSYSResources;

// The resource strings the chart's captions come from (not owned; null: none).
void SetChartResources(TSYSResources* resources);
// The text of `key` in the scope "Chart"; `chinese` without resource strings.
std::string ChartText(const std::string& key, const std::string& chinese);
// ChartText with `value` in place of its first "%s" (the text never acts as a format).
std::string ChartText(const std::string& key, const std::string& chinese, const std::string& value);
