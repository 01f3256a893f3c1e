// The persistent web view profile kept in the per-user data folder.
#pragma once

#include <QWebEngineProfile>
#include <memory>

#include "app_context.h"

namespace corvexa::host {

// Creates the named profile with its storage under the data folder and the app:// handler
// installed.
std::unique_ptr<QWebEngineProfile> make_web_profile(const AppContext& context);

}  // namespace corvexa::host
