/*
 * Builds the API client's settings from the build constants in base/build_settings.h, copying each
 * server address into its own string and taking the production flag as it is.
 */
#include "net/api_settings.h"

#include "base/build_settings.h"

namespace corvexa::net {

ApiSettings build_api_settings() {
    return ApiSettings{
        .primary_api_server = std::string(settings::kPrimaryApiServer),
        .secondary_api_server = std::string(settings::kSecondaryApiServer),
        .file_storage_server = std::string(settings::kFileStorageServer),
        .distributed_file_storage_server = std::string(settings::kDistributedFileStorageServer),
        .production_build = settings::kProductionBuild,
        .meeting_server = std::string(settings::kMeetingServer),
        .file_public_server = std::string(settings::kFilePublicServer),
    };
}

}  // namespace corvexa::net
