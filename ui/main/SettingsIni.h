#pragma once
// The INI backend, in the user's configuration folder ("Orlambe/Veltrane.conf"); the file is
// replaced whole on every save, so a crash never leaves it half written.
#include <memory>

#include <QString>

#include "SettingsStore.h"

namespace Unit1 {

std::unique_ptr<SettingsStore> createIniSettingsStore();
// Where the INI backend keeps its file.
QString iniSettingsFileName();

} // namespace Unit1
