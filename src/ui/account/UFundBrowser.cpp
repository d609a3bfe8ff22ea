/*
 * Finds and loads the fund-page plugin. FundBrowserPluginFolders builds the search list, and
 * LoadFundBrowserFactory tries the first folder that holds the file. FundBrowserFactory keeps that
 * outcome, null included, for the rest of the process.
 */
#include "ui/account/UFundBrowser.h"

#include <QPluginLoader>

#include <filesystem>

#include "Public/UAppFolder.h"
#include "Public/ULog.h"

namespace fs = std::filesystem;

std::vector<std::string> FundBrowserPluginFolders() {
  std::vector<std::string> folders;
  // An unset or empty variable adds no folder.
  if (const QByteArray dir = qgetenv("CORVANTA_PLUGIN_DIR"); !dir.isEmpty())
    folders.push_back(dir.toStdString());
  const fs::path exeFolder = fs::path(GetAppFileName()).parent_path();
  // When the executable's path is unknown, only the environment's folder can be searched.
  if (!exeFolder.empty()) {
    // Where the package puts it, relative to the programs' folder (the build says).
    folders.push_back((exeFolder / CORVANTA_PLUGIN_RELATIVE_DIR).lexically_normal().string());
    folders.push_back(exeFolder.string());
  }
  return folders;
}

TFundBrowserFactory* LoadFundBrowserFactory(const std::vector<std::string>& folders,
                                            std::string* error) {
  for (const std::string& folder : folders) {
    const fs::path file = fs::path(folder) / kFundBrowserPluginFile;
    std::error_code ec;
    // A failed check, for example on an unreadable folder, just skips that folder.
    if (!fs::is_regular_file(file, ec)) continue;
    // Unless unloaded, a plugin stays loaded for the process after its loader is gone.
    QPluginLoader loader(QString::fromStdString(file.string()));
    if (auto* factory = qobject_cast<TFundBrowserFactory*>(loader.instance())) return factory;
    if (error) {
      *error = file.string() + ": " +
               (loader.isLoaded() ? std::string("not a fund page plugin")
                                  : loader.errorString().toStdString());
    }
    // The search ends at the first folder holding the file: if that copy does not load, a copy in
    // a later folder is never tried.
    return nullptr;
  }
  return nullptr;
}

TFundBrowserFactory* FundBrowserFactory() {
  // A static local, initialised once even if first calls come at the same time. A failed load is
  // logged once and never retried.
  static TFundBrowserFactory* const factory = [] {
    std::string error;
    TFundBrowserFactory* found = LoadFundBrowserFactory(FundBrowserPluginFolders(), &error);
    if (!error.empty()) LogFmt("Fund page plugin not loaded: %s", error.c_str());
    return found;
  }();
  return factory;
}
