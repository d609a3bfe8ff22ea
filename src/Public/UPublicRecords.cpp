/*
 * Registers this layer's three record classes with the shared registry, under their property-table
 * class names.
 */
#include "Public/UClientConfig.h"
#include "Public/URecordRegistry.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"

void RegisterPublicRecords() {
  auto& registry = TRecordRegistry::Instance();
  registry.Register<TClientConfig>();
  registry.Register<TSoftDistribution>();
  registry.Register<TResItem>();
}
