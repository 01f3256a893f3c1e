/*
 * Builds what the call screen hands to the meeting frame: a display name string and a JSON object
 * holding roomName, userInfo and a fixed configOverwrite. The configOverwrite comes from helpers
 * in the anonymous namespace: config_overwrite calls video_quality, which takes three per-codec
 * bitrate blocks from codec_bitrates, and adds the constraints, toolbar, prejoin and notification
 * settings. The helpers read no state, so every call rebuilds the same configuration, and only the
 * room, name and email change between calls.
 */
#include "calls/meeting_options.h"

namespace corvexa::calls {
namespace {

using nlohmann::json;

// One codec's block: every codec gets the same four bitrate tiers (5, 8, 10 and 15 million) and
// differs only in scalabilityModeEnabled, which is false for vp8 and true for vp9 and h264.
json codec_bitrates(bool scalability) {
    return {{"maxBitratesVideo",
             {{"low", 5'000'000},
              {"standard", 8'000'000},
              {"high", 10'000'000},
              {"ultra", 15'000'000}}},
            {"scalabilityModeEnabled", scalability}};
}

json video_quality() {
    // VP9 starts from the shared block with scalability on, then gains useSimulcast and useKSVC,
    // keys that the vp8 and h264 blocks lack.
    json vp9 = codec_bitrates(true);
    vp9["useSimulcast"] = true;
    vp9["useKSVC"] = true;
    // The height map uses the tier names of the bitrate blocks: 360, 480 and 720 map to "high"
    // (10'000'000) and 1080 maps to "ultra" (15'000'000). Desktop and mobile use the same codec
    // order.
    return {{"persist", true},
            {"codecPreferenceOrder", {"VP8", "VP9", "H264"}},
            {"mobileCodecPreferenceOrder", {"VP8", "VP9", "H264"}},
            {"minHeightForQualityLvl",
             {{"360", "high"}, {"480", "high"}, {"720", "high"}, {"1080", "ultra"}}},
            {"screenshareCodec", "AV1"},
            {"mobileScreenshareCodec", "VP8"},
            {"vp8", codec_bitrates(false)},
            {"vp9", std::move(vp9)},
            {"h264", codec_bitrates(true)}};
}

// None of these elements is a two-item array, so nlohmann turns the braced list into a JSON array
// of strings, not an object.
json disabled_notifications() {
    return {"connection.CONNFAIL",
            "dialog.cameraConstraintFailedError",
            "dialog.cameraNotSendingData",
            "dialog.kickTitle",
            "dialog.liveStreaming",
            "dialog.lockTitle",
            "dialog.maxUsersLimitReached",
            "dialog.micNotSendingData",
            "dialog.passwordNotSupportedTitle",
            "dialog.recording",
            "dialog.remoteControlTitle",
            "dialog.reservationError",
            "dialog.screenSharingFailedTitle",
            "dialog.serviceUnavailable",
            "dialog.sessTerminated",
            "dialog.sessionRestarted",
            "dialog.tokenAuthFailed",
            "dialog.tokenAuthFailedWithReasons",
            "dialog.transcribing",
            "dialOut.statusMessage",
            "liveStreaming.busy",
            "liveStreaming.failedToStart",
            "liveStreaming.unavailableTitle",
            "lobby.joinRejectedMessage",
            "lobby.notificationTitle",
            "notify.audioUnmuteBlockedTitle",
            "notify.chatMessages",
            "notify.connectedOneMember",
            "notify.connectedThreePlusMembers",
            "notify.connectedTwoMembers",
            "notify.dataChannelClosed",
            "notify.hostAskedUnmute",
            "notify.invitedOneMember",
            "notify.invitedThreePlusMembers",
            "notify.invitedTwoMembers",
            "notify.kickParticipant",
            "notify.leftOneMember",
            "notify.leftThreePlusMembers",
            "notify.leftTwoMembers",
            "notify.linkToSalesforce",
            "notify.localRecordingStarted",
            "notify.localRecordingStopped",
            "notify.moderationInEffectCSTitle",
            "notify.moderationInEffectTitle",
            "notify.moderationInEffectVideoTitle",
            "notify.moderator",
            "notify.mutedRemotelyTitle",
            "notify.mutedTitle",
            "notify.newDeviceAudioTitle",
            "notify.newDeviceCameraTitle",
            "notify.noiseSuppressionFailedTitle",
            "notify.participantWantsToJoin",
            "notify.participantsWantToJoin",
            "notify.passwordRemovedRemotely",
            "notify.passwordSetRemotely",
            "notify.raisedHand",
            "notify.screenShareNoAudio",
            "notify.screenSharingAudioOnlyTitle",
            "notify.selfViewTitle",
            "notify.startSilentTitle",
            "notify.suboptimalExperienceTitle",
            "notify.unmute",
            "notify.videoMutedRemotelyTitle",
            "notify.videoUnmuteBlockedTitle",
            "prejoin.errorDialOut",
            "prejoin.errorDialOutDisconnected",
            "prejoin.errorDialOutFailed",
            "prejoin.errorDialOutStatus",
            "prejoin.errorStatusCode",
            "prejoin.errorValidation",
            "recording.busy",
            "recording.failedToStart",
            "recording.unavailableTitle",
            "toolbar.noAudioSignalTitle",
            "toolbar.noisyAudioInputTitle",
            "toolbar.talkWhileMutedPopup",
            "transcribing.failed"};
}

// The height constraint sets the ideal and the maximum to 1080 and the minimum to 720.
// "notifications" is an explicitly empty array, while the suppression list goes under
// disabledNotifications.
json config_overwrite() {
    return {
        {"constraints", {{"video", {{"height", {{"ideal", 1080}, {"max", 1080}, {"min", 720}}}}}}},
        {"videoQuality", video_quality()},
        {"disableSimulcast", false},
        {"channelLastN", -1},
        {"startWithVideoMuted", true},
        {"startAudioOnly", false},
        {"startWithAudioMuted", false},
        {"disableResponsiveTiles", false},
        {"maxFullResolutionParticipants", 7},
        {"disableInitialGUM", true},
        {"prejoinConfig",
         {{"enabled", false},
          {"hideDisplayName", true},
          {"hideExtraJoinButtons", {"no-audio", "by-phone"}}}},
        {"welcomePage", {{"disabled", true}}},
        {"disableDeepLinking", true},
        {"toolbarConfig", {{"alwaysVisible", true}}},
        {"toolbarButtons",
         {"camera", "closedcaptions", "desktop", "fullscreen", "hangup", "highlight", "invite",
          "microphone", "participants-pane", "raisehand", "recording", "security",
          "select-background", "settings", "shortcuts", "tileview", "toggle-camera", "videoquality",
          "whiteboard"}},
        {"gravatar", {{"disabled", true}}},
        {"readOnlyName", true},
        {"disableProfile", true},
        {"enableClosePage", false},
        {"enableAutomaticUrlCopy", true},
        {"inviteAppName", "corvexa"},
        {"gatherStats", false},
        {"hideConferenceSubject", true},
        {"breakoutRooms", {{"hideAddRoomButton", true}}},
        {"notifications", json::array()},
        {"disabledNotifications", disabled_notifications()},
    };
}

}  // namespace

std::string meeting_display_name(std::string_view username, std::string_view first_name,
                                 std::string_view last_name) {
    // The "@" always comes first, even when the username is empty: ("", "Ann", "Lee") gives "@ Ann
    // Lee".
    std::string name = "@" + std::string(username);
    // Both parts must be non-empty: ("ann", "Ann", "Lee") gives "@ann Ann Lee", but ("ann", "Ann",
    // "") gives just "@ann".
    if (!first_name.empty() && !last_name.empty()) {
        name.append(" ").append(first_name).append(" ").append(last_name);
    }
    return name;
}

json meeting_options(std::string_view room_name, std::string_view display_name,
                     std::string_view email) {
    // The three arguments go in as given, with no check or escaping. No token key is added, and
    // configOverwrite is rebuilt on every call.
    return {{"roomName", room_name},
            {"userInfo", {{"displayName", display_name}, {"email", email}}},
            {"configOverwrite", config_overwrite()}};
}

}  // namespace corvexa::calls
