// The endpoints of sign-in, registration, sessions and the account record. Sign-in and
// registration go through publicAPI (no token); the rest through corvexaAPI (the personal token,
// built-in servers only).
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::account {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// data: the e-mail address, lower-cased -> {verify_id}
inline constexpr Endpoint kRequestEmailCode{
    HttpMethod::Post, "/auth/v1/login-email/", ClientKind::Public, {"data"}};
// data: the phone number as typed -> {verify_id}
inline constexpr Endpoint kRequestPhoneCode{
    HttpMethod::Post, "/auth/v1/login-phone/", ClientKind::Public, {"data"}};
// -> {access, refresh, enterprise_token}
inline constexpr Endpoint kConfirmEmailCode{
    HttpMethod::Post,
    "/auth/v1/login-email/confirm/",
    ClientKind::Public,
    {"verify_id", "verify_token", "session_name", "device_id", "is_safe_login"}};
inline constexpr Endpoint kConfirmPhoneCode{
    HttpMethod::Post,
    "/auth/v1/login-phone/confirm/",
    ClientKind::Public,
    {"verify_id", "verify_token", "session_name", "device_id", "is_safe_login"}};

// -> {verify_id}
inline constexpr Endpoint kRegister{HttpMethod::Post,
                                    "/auth/v1/register/",
                                    ClientKind::Public,
                                    {"username"},
                                    {"access_code", "main_email", "main_phone"}};
// -> {verify_id} (replaces the old one)
inline constexpr Endpoint kResendRegistrationCode{
    HttpMethod::Post, "/auth/v1/register/resend/", ClientKind::Public, {"verify_id"}};
// The session name goes as "session". -> {access, refresh, enterprise_token}
inline constexpr Endpoint kConfirmRegistration{
    HttpMethod::Post,
    "/auth/v1/register/confirm/",
    ClientKind::Public,
    {"verify_id", "verify_token", "session", "device_id"}};

// Sent by a signed-in device for the device showing the login QR code.
inline constexpr Endpoint kQrSignIn{HttpMethod::Post,
                                    "/auth/v1/login-qr/",
                                    ClientKind::Corvexa,
                                    {"client_id", "session_name", "device_id"}};

// Ends the caller's session at the service.
inline constexpr Endpoint kSignOut{HttpMethod::Delete, "/auth/v1/logout/", ClientKind::Corvexa};

// -> [session record]
inline constexpr Endpoint kListSessions{HttpMethod::Get, "/sessions/v1/all/", ClientKind::Corvexa};
inline constexpr Endpoint kCloseOtherSessions{HttpMethod::Delete, "/sessions/v1/all/clear/",
                                              ClientKind::Corvexa};
inline constexpr Endpoint kCloseSession{HttpMethod::Delete, "/sessions/v1/{session_id}/delete/",
                                        ClientKind::Corvexa};
// name -> {name}
inline constexpr Endpoint kRenameSession{
    HttpMethod::Put, "/sessions/v1/{session_id}/rename/", ClientKind::Corvexa, {"name"}};

// -> account info record
inline constexpr Endpoint kAccountInfo{HttpMethod::Get, "/account/v1/info/", ClientKind::Corvexa};
// -> [{email, id, is_verified, ...}]
inline constexpr Endpoint kExtraEmails{HttpMethod::Get, "/account/v1/extra-emails/",
                                       ClientKind::Corvexa};
// -> [extra phone record]
inline constexpr Endpoint kExtraPhones{HttpMethod::Get, "/account/v1/extra-phones/",
                                       ClientKind::Corvexa};
// Every editable profile field is optional. -> account info record
inline constexpr Endpoint kEditAccountInfo{
    HttpMethod::Patch,
    "/account/v1/info/edit/",
    ClientKind::Corvexa,
    {},
    {"avatar", "timezone", "week_start", "first_name", "last_name", "third_name",
     "showed_onboarding", "is_public_account", "is_allowed_direct_chats"}};

// The main e-mail address and phone number: added by a one-time code, deleted while the other
// one exists. add -> {verify_id, main_email | phone}; confirm and delete -> success only.
inline constexpr Endpoint kAddMainEmail{
    HttpMethod::Post, "/account/v1/add-email/", ClientKind::Corvexa, {"main_email"}};
inline constexpr Endpoint kConfirmMainEmail{HttpMethod::Post,
                                            "/account/v1/add-email/confirm/",
                                            ClientKind::Corvexa,
                                            {"verify_id", "verify_token"}};
inline constexpr Endpoint kDeleteMainEmail{HttpMethod::Delete, "/account/v1/main-email/delete/",
                                           ClientKind::Corvexa};
inline constexpr Endpoint kAddMainPhone{
    HttpMethod::Post, "/account/v1/add-phone/", ClientKind::Corvexa, {"phone"}};
inline constexpr Endpoint kConfirmMainPhone{HttpMethod::Post,
                                            "/account/v1/add-phone/confirm/",
                                            ClientKind::Corvexa,
                                            {"verify_id", "verify_token"}};
inline constexpr Endpoint kDeleteMainPhone{HttpMethod::Delete, "/account/v1/main-phone/delete/",
                                           ClientKind::Corvexa};

// Extra e-mail addresses and phone numbers. add -> the new record with its verify_id; resend
// (phones only) -> {verify_id}; confirm and delete -> success only. An extra e-mail address has no
// resend: a fresh challenge for one added earlier is its deletion and a new add.
inline constexpr Endpoint kAddExtraEmail{
    HttpMethod::Post, "/account/v1/add-extra-email/", ClientKind::Corvexa, {"email"}};
inline constexpr Endpoint kConfirmExtraEmail{HttpMethod::Post,
                                             "/account/v1/add-extra-email/confirm/",
                                             ClientKind::Corvexa,
                                             {"verify_id", "verify_token"}};
inline constexpr Endpoint kDeleteExtraEmail{
    HttpMethod::Post, "/account/v1/extra-email/delete/", ClientKind::Corvexa, {"email"}};
inline constexpr Endpoint kAddExtraPhone{
    HttpMethod::Post, "/account/v1/add-extra-phone/", ClientKind::Corvexa, {"phone"}};
inline constexpr Endpoint kResendExtraPhone{
    HttpMethod::Post, "/account/v1/add-extra-phone/resend/", ClientKind::Corvexa, {"phone"}};
inline constexpr Endpoint kConfirmExtraPhone{HttpMethod::Post,
                                             "/account/v1/add-extra-phone/confirm/",
                                             ClientKind::Corvexa,
                                             {"verify_id", "verify_token"}};
inline constexpr Endpoint kDeleteExtraPhone{
    HttpMethod::Post, "/account/v1/extra-phone/delete/", ClientKind::Corvexa, {"phone"}};

// Deactivates the account (a GET, as the service has it). Success only.
inline constexpr Endpoint kDeactivateAccount{HttpMethod::Get, "/account/v1/deactivate/",
                                             ClientKind::Corvexa};
// -> {points_count, points_json: {action: points}}
inline constexpr Endpoint kAchievements{HttpMethod::Get, "/utils/v1/achievements-info/",
                                        ClientKind::General};
// query filter_by=0, type=0, count=0 -> {data: [purchased background product]}
inline constexpr Endpoint kPurchasedBackgrounds{HttpMethod::Get,
                                                "/digital_market/v1/products/",
                                                ClientKind::Corvexa,
                                                {"filter_by", "type", "count"}};

// Every row above, for the check that the devserver routes each one.
inline constexpr std::array kEndpoints{
    kRequestEmailCode,    kRequestPhoneCode,   kConfirmEmailCode,
    kConfirmPhoneCode,    kRegister,           kResendRegistrationCode,
    kConfirmRegistration, kQrSignIn,           kSignOut,
    kListSessions,        kCloseOtherSessions, kCloseSession,
    kRenameSession,       kAccountInfo,        kExtraEmails,
    kExtraPhones,         kEditAccountInfo,    kAddMainEmail,
    kConfirmMainEmail,    kDeleteMainEmail,    kAddMainPhone,
    kConfirmMainPhone,    kDeleteMainPhone,    kAddExtraEmail,
    kConfirmExtraEmail,   kDeleteExtraEmail,   kAddExtraPhone,
    kResendExtraPhone,    kConfirmExtraPhone,  kDeleteExtraPhone,
    kDeactivateAccount,   kAchievements,       kPurchasedBackgrounds,
};

}  // namespace corvexa::account
